/*
 * Builds the game scene in one pass and connects its parts. Boot content, the render and event
 * systems, corrected preferences and a DataHolder come first, then the canvas with its screens and
 * the stage, camera and audio objects. The GManager is created after them, because its fields are
 * filled with references to what was just built, and the power-up spawner is added to it last.
 * Helpers check stored preferences, measure the frame rate and add the rank and placement views.
 * Nothing runs until the engine calls the builder that RegisterMatchScene hands it.
 */
#include "game/match/MatchScene.h"

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/analytics/Analytics.h"
#include "game/audio/AudioManager.h"
#include "game/bots/AiTarn.h"
#include "game/bots/BotTemplate.h"
#include "game/camera/CameraController.h"
#include "game/characters/CharacterBuilder.h"
#include "game/characters/PlumboSkins.h"
#include "game/characters/PowerUpSpawner.h"
#include "game/characters/PowerUps.h"
#include "game/core/DataHolder.h"
#include "game/core/DebugData.h"
#include "game/core/GameState.h"
#include "game/core/VariableObject.h"
#include "game/helpers/BootWidgets.h"
#include "game/input/OnscreenJoyStick.h"
#include "game/match/BootScene.h"
#include "game/match/GManager.h"
#include "game/match/LoadingScreenIngame.h"
#include "game/screens/LeaderboardView.h"
#include "game/screens/LobbyView.h"
#include "game/screens/MatchView.h"
#include "game/screens/ReviveView.h"
#include "game/screens/PlayerRankView.h"
#include "game/screens/TopPlayersView.h"
#include "game/screens/UIGuidingArrow.h"
#include "game/screens/UnlockScreen.h"
#include "game/stages/OnBoardingController.h"
#include "game/stages/StageController.h"

namespace {

/// Replaces an int preference outside [lo, hi] by `fallback`; true when it did.
bool SanitizeInt(const std::string& key, int lo, int hi, int fallback) {
  // A key that was never stored stays absent and does not count as replaced; its readers go on
  // using their own defaults.
  if (!eng::PlayerPrefs::HasKey(key)) return false;
  const int v = eng::PlayerPrefs::GetInt(key, fallback);
  // Both bounds are valid values: with the range 1 to 4, a stored 4 is kept, while 0 and 5 are
  // replaced.
  if (v >= lo && v <= hi) return false;
  eng::log::Warn("MatchScene: stored \"{}\" = {} is out of range [{}, {}]; using {}", key, v, lo, hi, fallback);
  eng::PlayerPrefs::SetInt(key, fallback);
  return true;
}

/// The frame-rate counter: frames per second of real time, refreshed twice a second.
class FpsCounter : public eng::Component {
 public:
  eng::Ref<eng::Text> label;
  void Update() override {
    // Unscaled time keeps the reading right while the game runs in slow motion.
    elapsed_ += eng::Time::unscaledDeltaTime();
    ++frames_;
    if (elapsed_ < 0.5f) return;
    // This is the average over the whole window, not the last frame's rate: 30 frames in 0.5 s
    // show "60 FPS". The early return above guarantees a divisor of at least 0.5.
    if (label) label->text = fmt::format("{:.0f} FPS", frames_ / elapsed_);
    elapsed_ = 0.0f;
    frames_ = 0;
  }

 private:
  // Real seconds and frames since the last refresh; both are reset together, or the next average
  // would mix two windows.
  float elapsed_ = 0.0f;
  int frames_ = 0;
};

/// The rank widget in the lobby's menu (hidden with it during a match) and the placement list on the end panel,
/// under the continue control.
void BuildStandingViews(GManager& gm, eng::GameObject* lobbyObj, MatchView* matchView) {
  auto* lobby = lobbyObj ? lobbyObj->GetComponent<LobbyView>() : nullptr;
  eng::Transform* menu = lobby && lobby->mainMenu ? lobby->mainMenu->transform() : nullptr;
  // Without a lobby or its main menu, the rank widget is not built and gm.rankView stays as it
  // was; the placement list below does not depend on it.
  if (menu) gm.rankView = BuildPlayerRankView(menu)->GetComponent<PlayerRankView>();
  eng::GameObject* endPanel = matchView ? matchView->gameEndPanel.get() : nullptr;
  if (!endPanel) return;
  eng::GameObject* board = BuildLeaderboardView(endPanel->transform());
  // The board takes over the button's place in the sibling order. Without a continue button it
  // stays where its builder put it.
  if (eng::Button* cont = matchView->ContinueBtn())
    board->transform()->SetSiblingIndex(cont->transform()->GetSiblingIndex());
  gm.leaderboardView = board->GetComponent<LeaderboardView>();
}

}  // namespace

int SanitizeMatchPreferences() {
  int replaced = 0;
  // The last valid skin is the enum count minus one, since the stored number is cast to
  // PlumboType; anything else falls back to 0.
  replaced += SanitizeInt("ChosenPlumbo", 0, EnumCount<PlumboType>() - 1, 0);
  replaced += SanitizeInt(PreferenceKeyOf(VarKey::CurrentStage), 0, 100000, 0);
  replaced += SanitizeInt(PreferenceKeyOf(VarKey::Loops), 0, 100000, 0);
  replaced += SanitizeInt(PreferenceKeyOf(VarKey::DifficultyFactor), 0, 10000000, 0);
  // The only range here that starts at 1, so a stored 0 is replaced by 1.
  replaced += SanitizeInt(PreferenceKeyOf(VarKey::LayoutGroupIndex), 1, 4, 1);
  const std::string arenaKey = PreferenceKeyOf(VarKey::ArenaUnlocked);
  if (eng::PlayerPrefs::HasKey(arenaKey)) {
    const float v = eng::PlayerPrefs::GetFloat(arenaKey, 0.0f);
    // This preference is a float, so SanitizeInt cannot check it. The comparison is exact: 0.5 is
    // replaced, and so is NaN, which differs from all three values.
    if (v != 0.0f && v != 1.0f && v != 2.0f) {
      eng::log::Warn("MatchScene: stored \"{}\" = {} is not 0, 1 or 2; using 0", arenaKey, v);
      eng::PlayerPrefs::SetFloat(arenaKey, 0.0f);
      ++replaced;
    }
  }
  return replaced;
}

void BuildMatchScene(eng::Scene&) {
  eng::Engine& engine = eng::Engine::Get();
  LoadBootContent();
  // Added only when the engine has none, so building the scene again does not add a second render
  // system.
  if (!engine.GetSystem<eng::RenderSystem>()) engine.AddOwnedSystem(std::make_unique<eng::RenderSystem>());
  eng::EventSystem::Install(engine);
  // Runs before any object of the scene is created, so builders and components that read these
  // preferences meet the corrected values.
  SanitizeMatchPreferences();

  // A game scene opened without the boot scene (tools, tests) still gets its persistent holder.
  if (!DataHolder::Instance) {
    eng::log::Warn("MatchScene: no DataHolder from the boot scene; creating one");
    eng::GameObject::Create("DataHolder")->AddComponent<DataHolder>();
  }

  // The canvas every screen hangs under.
  eng::GameObject* canvasObj = eng::GameObject::Create("MatchCanvas");
  canvasObj->AddComponent<eng::RectTransform>();
  auto* canvas = canvasObj->AddComponent<eng::Canvas>();
  canvas->referenceResolution = eng::Vec2(720, 1280);
  canvas->matchWidthOrHeight = 0.5f;
  // The canvas spans the whole screen, so backgrounds and dimmers reach under a notch; each screen fits its own
  // content to the safe area (the match display and the lobby by their safe-area panels).
  canvas->fitSafeArea = false;
  eng::Transform* canvasT = canvasObj->transform();

  eng::GameObject* stateObj = eng::GameObject::Create("GameState");
  auto* state = stateObj->AddComponent<GameState>();

  eng::GameObject* camRig = BuildCameraRig(nullptr);
  eng::GameObject* stageObj = BuildStageController(nullptr);
  eng::GameObject* obObj = BuildOnBoardingController(nullptr);
  eng::GameObject* matchViewObj = BuildMatchView(canvasT);
  eng::GameObject* joystickObj = BuildJoystick(canvasT);
  eng::GameObject* lobbyObj = BuildLobbyView(canvasT);
  ReviveView* reviveView = BuildReviveView(canvasT);
  eng::GameObject* unlockObj = BuildUnlockScreen(canvasT);
  eng::GameObject* fpsObj =
      widgets::Rect("FpsCounter", canvasT, eng::Vec2(1, 1), eng::Vec2(-90, -30), eng::Vec2(160, 40));
  fpsObj->AddComponent<FpsCounter>()->label = widgets::AddText(fpsObj, "", 26, eng::Color(1, 1, 1, 0.8f));
  eng::GameObject* loadingObj = BuildLoadingScreenIngame(canvasT);
  BuildAudioManager(nullptr);
  BuildAnalytics(nullptr);

  // The tutorial's hints are the match display's.
  auto* ob = obObj ? obObj->GetComponent<OnBoardingController>() : nullptr;
  auto* matchView = matchViewObj ? matchViewObj->GetComponent<MatchView>() : nullptr;
  // The hints belong to the match display, so the tutorial controller can be linked only when both
  // exist.
  if (ob && matchView) {
    ob->moveTutorial = matchView->moveTutorial;
    ob->liftTutorial = FindLiftTutorial(matchViewObj);
  }

  eng::GameObject* gmObj = eng::GameObject::Create("GManager");
  auto* gm = gmObj->AddComponent<GManager>();
  CameraController* cam = camRig ? camRig->GetComponentInChildren<CameraController>(true) : nullptr;
  gm->followCam = cam;
  gm->mainCamera = camRig ? camRig->GetComponentInChildren<eng::Camera>(true) : nullptr;
  // The interface shares the main camera, so this must follow the assignment above.
  gm->uiCamera = gm->mainCamera;
  gm->gameState = state;
  gm->lobby = lobbyObj->GetComponent<LobbyView>();
  // The lobby gets the manager's rotation values so that both turn characters alike; RevivePlayer
  // uses characterRot as degrees around the vertical axis.
  if (LobbyView* lobby = gm->lobby.get()) {
    lobby->cam = cam;
    lobby->unlockScreen = unlockObj->GetComponent<UnlockScreen>();
    lobby->characterRot = gm->characterRot;
    lobby->characterRotSkin = gm->characterRotSkin;
  }
  gm->stageController = stageObj ? stageObj->GetComponent<StageController>() : nullptr;
  gm->obController = ob;
  gm->matchCanvas = matchView;
  gm->reviveView = reviveView;
  gm->joyStick = joystickObj;
  gm->fpsCounter = fpsObj;
  gm->loadingScreenCtrl = loadingObj->GetComponent<LoadingScreenIngame>();
  gm->gameSettings = DebugData::Asset();
  gm->botNames = BotNamesConfig::Load();
  gm->countryFlags = CountryFlags::Load();
  gm->playerColors = PlayerColorConfig::Load();
  // The first flag is the player's default. With an empty list playerFlag stays unset, and a
  // revived character then keeps the flag its template gave it.
  if (!gm->countryFlags.flags.empty()) gm->playerFlag = gm->countryFlags.flags.front();
  gm->plumboSkins = PlumboSkins::Default();
  // RevivePlayer instantiates this template and gives up with a warning when it is missing.
  gm->playerTemplate = PlayerTemplate();
  gm->aiTemplate = BotTemplate(PlumboType::Plumbo);
  BuildStandingViews(*gm, lobbyObj, matchView);
  gm->pointerTemplate = GuidingArrowTemplate();

  // The arena's live board (under the match display, over its arrows) and the power-up spawner.
  if (matchViewObj) gm->topPlayersView = BuildTopPlayersView(matchViewObj->transform())->GetComponent<TopPlayersView>();
  // The spawner sits on the manager's own object; the raw gm pointer captured below relies on the
  // two living together.
  auto* spawner = gmObj->AddComponent<PowerUpSpawner>();
  // Each type is paired with a template built for that type's own duration. A new power-up type
  // must be added to this list to get an entry here.
  for (const PowerUpType type : {PowerUpType::Helicopter, PowerUpType::FastWurst, PowerUpType::IronWeeny})
    spawner->powerUpPrefabs.push_back({type, PowerUpTemplate(type, PowerUpDuration(type))});
  spawner->fireTrail = FireTrailTemplate();
  // The points are looked up when the spawner asks, not now, so they come from the manager's state
  // at that moment.
  spawner->stageSpawnPoints = [gm] { return gm->GetPowerUpSpawnPoints(); };
  spawner->meshPointSampler = [](float distance) { return AiTarn::GetValidPointInNavMesh(distance); };
  spawner->radiusSampler = [](eng::Vec3 origin, float radius) { return AiTarn::GetRandomPosInRadius(origin, radius); };
  gm->powerUpSpawner = spawner;
  // Reads the mode through DataHolder::Instance, one reason why a holder is created above when the
  // boot scene left none.
  eng::log::Info("MatchScene: built (mode {})", EnumName(DataHolder::Instance->gameMode));
}

void RegisterMatchScene(eng::Engine& engine) {
  // Only stores the builder under the scene's index and name; the objects are created when the
  // engine runs it.
  engine.RegisterScene(kMatchSceneIndex, kMatchSceneName, [](eng::Scene& s) { BuildMatchScene(s); });
}
