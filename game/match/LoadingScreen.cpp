/*
 * Runs the boot screen and the hand-over to the game scene. Start begins the service setup and the
 * bar tween, then hands the load routine to the engine, while Update only blinks the text. The
 * routine waits for the experiments, stores the game mode, loads the scene and at last cancels the
 * tween. The two static times record how far it got and go back to -1 with each new session.
 */
#include "game/match/LoadingScreen.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/analytics/ABTestController.h"
#include "game/core/DataHolder.h"
#include "game/core/GameLogic.h"
#include "game/core/GameSession.h"
#include "game/publishing/VelkWrapper.h"

namespace {

/// A new session forgets the loading times of the last run.
const bool kSessionPart = GameSession::AddPart([] { LoadingScreen::ResetTimes(); });

double RealNow() { return eng::Engine::Get().time().realtimeSinceStartup; }

bool ExperimentsReady() { return ABTestController::Instance && ABTestController::Instance->isABTestInitialized; }

}  // namespace

void LoadingScreen::ResetTimes() {
  experimentsReadyAt_ = -1;
  sceneLoadStartedAt_ = -1;
}

void LoadingScreen::Start() {
  eng::log::Info("kerrow:LoadingScreen::Start");
  eng::Time::SetTimeScale(1.0f);

  // The services come up in parallel with everything else.
  VelkWrapper* velk = VelkWrapper::Instance();
  // The load routine doesn't wait for this setup; it only checks IsVelkReady once the scene is
  // loaded.
  if (velk && !velk->IsVelkReady) {
    eng::log::Info("kerrow:LoadingScreen::Start:velk is not ready");
    velk->Setup().Then([](const bool&) {
      eng::log::Info("kerrow:LoadingScreen::Start:velk setup done");
      if (VelkWrapper::Exists()) VelkWrapper::Instance()->ToggleBanners(true);
      eng::log::Warn("Velk is ready");
    });
  }

  loadScene = true;
  if (loadingBarFill) {
    eng::Ref<eng::RectTransform> bar = loadingBarFill->gameObject()->GetComponent<eng::RectTransform>();
    barTween_ = eng::Tweens().Value(loadingBarFill->gameObject(), 0.0f, kBarWidth, kBarSeconds, [bar](float v) {
      if (bar) bar->sizeDelta.x = v;
    });
  }
  // The load outlives this scene (the switch destroys the loading screen), so it runs on the engine.
  GameLogic::Run(LoadNewScene(scene, barTween_), nullptr);
}

void LoadingScreen::Update() {
  if (!loadScene || !loadingText) return;
  // Alpha follows a ping-pong of the running time: one second fading in, one fading out.
  const double t = std::fmod(RealNow(), 2.0);
  // At 7.25 seconds t is 1.25, so alpha is 0.75 and falling.
  const float alpha = static_cast<float>(t <= 1.0 ? t : 2.0 - t);
  eng::Color c = loadingText->color;
  c.a = alpha;
  loadingText->color = c;
}

// Static, with the scene index and tween handle passed in, because the component may be destroyed
// while the routine is suspended.
eng::Routine LoadingScreen::LoadNewScene(int scene, eng::TweenHandle barTween) {
  eng::log::Info("kerrow:LoadingScreen::LoadNewScene");
  co_await eng::WaitUntil{[] { return ExperimentsReady(); }};
  experimentsReadyAt_ = RealNow();
  eng::log::Info("kerrow:LoadingScreen::LoadNewScene:abtest is initialized");
  co_await eng::WaitForSecondsRealtime{kPauseAfterExperiments};

  const bool arena = AbNewArena::Exists() && AbNewArena::Instance->IsArenaActive();
  // Stored before the load starts, so the mode is already set when the new scene comes up.
  if (DataHolder::Instance) DataHolder::Instance->gameMode = arena ? GameMode::Arena : GameMode::Regular;
  sceneLoadStartedAt_ = RealNow();
  std::shared_ptr<eng::AsyncOperation> op = eng::Engine::Get().LoadSceneAsync(scene);
  while (!op->isDone) co_await eng::NextFrame{};

  eng::log::Info("kerrow:LoadingScreen::LoadNewScene:check if velk is ready");
  // Exists is asked first, so Instance is not called when there is no wrapper.
  if (!VelkWrapper::Exists() || !VelkWrapper::Instance()->IsVelkReady) {
    eng::log::Info("kerrow:LoadingScreen::LoadNewScene:sent appisready");
    VelkWrapper::AppIsReady();
  }
  co_await eng::WaitForSecondsRealtime{1.0f};
  eng::log::Info("kerrow:LoadingScreen::LoadNewScene:cancel gameobject");
  barTween.Cancel();
}
