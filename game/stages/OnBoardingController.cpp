/*
 * Drives the tutorial hints from event bus messages. Init asks for the tutorial stage and then
 * waits for the start message; only that message connects the touch, drag, release and clear
 * handlers, which switch the two hint objects. The handlers share one timer handle and one running
 * total of drag time. Clearing is stored under the played key, and from then on Init returns
 * before it publishes or subscribes.
 */
#include "game/stages/OnBoardingController.h"

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/GameEvents.h"
#include "game/core/TutorialProgress.h"

namespace {

const char* const kPlayedKey = TutorialProgress::kPlayedKey;

}  // namespace

bool OnBoardingController::ClearedOB() { return TutorialProgress::Cleared(); }

void OnBoardingController::EnsurePlayedKey() {
  // An existing value is left alone, so a tutorial already stored as cleared is not reset on the
  // next start.
  if (!eng::PlayerPrefs::HasKey(kPlayedKey)) eng::PlayerPrefs::SetString(kPlayedKey, "False");
}

void OnBoardingController::Awake() { EnsurePlayedKey(); }

void OnBoardingController::OnDestroy() {
  startSub_.Dispose();
  hintSubs_.Dispose();
}

void OnBoardingController::Init() {
  if (ClearedOB()) return;
  PlayOnboarding();
  startSub_ = GameEvents::Receive<GameEvents::OnBoarding::Started>().Subscribe(
      [this](const GameEvents::OnBoarding::Started&) { OnStarted(); });
}

void OnBoardingController::PlayOnboarding() { GameEvents::Publish(GameEvents::OnBoarding::LoadStage{}); }

void OnBoardingController::OnStarted() {
  SetShown(moveTutorial, true);
  // Drops the handlers of an earlier start; otherwise a second Started would run each of them
  // twice per event.
  hintSubs_.Dispose();
  hintSubs_.Add(GameEvents::Receive<GameEvents::PlayerInput::Touch>().Subscribe(
      [this](const GameEvents::PlayerInput::Touch&) { OnTouch(); }));
  hintSubs_.Add(GameEvents::Receive<GameEvents::PlayerInput::Release>().Subscribe(
      [this](const GameEvents::PlayerInput::Release&) { OnRelease(); }));
  hintSubs_.Add(GameEvents::Receive<GameEvents::OnBoarding::Cleared>().Subscribe(
      [this](const GameEvents::OnBoarding::Cleared&) { OnCleared(); }));
  hintSubs_.Add(GameEvents::Receive<GameEvents::PlayerInput::Drag>().Subscribe(
      [this](const GameEvents::PlayerInput::Drag&) { OnDrag(eng::Time::deltaTime()); }));
}

void OnBoardingController::OnTouch() {
  StopHintTimer();
  SetShown(moveTutorial, false);
}

void OnBoardingController::OnDrag(float frameTime) {
  walkingTimePassed += frameTime;
  SetShown(moveTutorial, false);
  // Rounding up makes this true as soon as the total passes 1 second: 1.0 stays 1, while 1.1
  // becomes 2.
  if (std::ceil(walkingTimePassed) >= 2.0f) SetShown(liftTutorial, true);
}

void OnBoardingController::OnRelease() {
  StopHintTimer();
  moveTutRoutine = StartRoutine(MoveHintTimer(kMoveHintReturnSeconds));
  SetShown(liftTutorial, false);
  // One release alone reaches the lift hint's threshold, so the next drag step shows that hint at
  // once.
  walkingTimePassed += 2.0f;
}

void OnBoardingController::OnCleared() {
  StopHintTimer();
  SetShown(moveTutorial, false);
  SetShown(liftTutorial, false);
  eng::PlayerPrefs::SetString(kPlayedKey, "True");
}

eng::Routine OnBoardingController::MoveHintTimer(float seconds) {
  co_await eng::WaitForSeconds{seconds};
  SetShown(moveTutorial, true);
}

void OnBoardingController::StopHintTimer() {
  if (moveTutRoutine.running()) StopRoutine(moveTutRoutine);
  moveTutRoutine = eng::RoutineHandle();
}

void OnBoardingController::SetShown(const eng::Ref<eng::GameObject>& obj, bool on) {
  // An empty reference is skipped, so the handlers also run without wired hints.
  if (eng::GameObject* g = obj.get()) g->SetActive(on);
}

eng::GameObject* BuildOnBoardingController(eng::Transform* parent) {
  eng::GameObject* obj = eng::GameObject::Create("OnBoardingController", parent);
  obj->AddComponent<OnBoardingController>();
  return obj;
}
