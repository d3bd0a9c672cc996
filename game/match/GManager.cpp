#include "game/match/GManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Haptics.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/Text.h"
#include "game/bots/AiController.h"
#include "game/bots/AiTarn.h"
#include "game/camera/CameraController.h"
#include "game/characters/Movement.h"
#include "game/characters/PlayerState.h"
#include "game/core/DataHolder.h"
#include "game/core/GameLogic.h"
#include "game/core/GameState.h"
#include "game/core/MatchTrace.h"
#include "game/input/OnscreenJoyStick.h"
#include "game/match/LoadingScreenIngame.h"
#include "game/publishing/VelkWrapper.h"
#include "game/screens/LobbyView.h"
#include "game/screens/MatchView.h"
#include "game/screens/PlumboMatchView.h"
#include "game/screens/SkinSelection.h"
#include "game/stages/OnBoardingController.h"
#include "game/stages/StageController.h"
#include "game/stages/StageData.h"

namespace {

/// Runs the do-nothing handlers' registration once, before any manager exists, and again with every new session.
const bool kStaticEventsReady = (GManager::InitStaticEvents(), true);
const bool kSessionPart = GameSession::AddPart([] { GManager::InitStaticEvents(); });

/// The number of skins a bot may wear.
constexpr int kSkinCount = EnumCount<PlumboType>();

/// The name shown over a character (its name label), or "" when it has none.
std::string DisplayedName(const PlayerState* p) {
  if (!p || !p->playerName) return "";
  return p->playerName->text;
}

void SetDisplayedName(PlayerState* p, const std::string& s) {
  if (p && p->playerName) p->playerName->text = s;
}

}  // namespace

void GManager::InitStaticEvents() {
  OnMissionStart.Clear();
  OnMissionFailed.Clear();
  OnMissionCompleted.Clear();
  OnArenaGameOver.Clear();
  RefreshGuidingArrows.Clear();
  OnMissionStart.Add([](std::string, bool) {});
  OnMissionFailed.Add([](int, std::string, std::string, bool, bool, int, int, int) {});
  OnMissionCompleted.Add([](int, std::string, bool, int, int, int) {});
  OnArenaGameOver.Add([] {});
  RefreshGuidingArrows.Add([](std::vector<PlayerState*>) {});
  useLightColors = false;
}

GManager::GManager() {
  (void)kStaticEventsReady;
  startTime = 6.0f;
  arenaTimeLeft = 10.0f;
  canClickRVButton = true;
  missionName = "";
  botSpawnSampler = [] { return AiTarn::GetValidPointInNavMesh(); };
}

// ---------------------------------------------------------------------------------------------------------------
// Creation of the game scene.

void GManager::Awake() {
  // 1. The manager of this scene; the mode chosen for it.
  GManager* current = Instance.get();
  if (!current || current->gameObject()->destroyed()) Instance = this;
  if (DataHolder::Instance) {
    gameMode = DataHolder::Instance->gameMode;
  } else {
    eng::log::Warn("GManager: no DataHolder in this run; the match is a regular one");
    gameMode = GameMode::Regular;
  }
  useLightColors = true;

  // 2. The overlay is up while the scene loads; the new scene hides it.
  if (loadingScreenCtrl) loadingScreenCtrl->ToggleLoadingScreen(false);

  // 3. A fresh event bus for this match.
  GameEvents::Init();

  // 4. Time runs; one finger steers; the game asks for 300 frames a second.
  eng::Time::SetTimeScale(1.0f);
  eng::Time::SetTargetFrameRate(300);

  // 5. The overlay is hidden once more after half a second; the unlock reveal comes 0.15 s after creation.
  pendingTimers_.push_back(StartRoutine(GameLogic::StartTimer(0.5f, [this] {
    if (loadingScreenCtrl) loadingScreenCtrl->ToggleLoadingScreen(false);
  })));
  pendingTimers_.push_back(StartRoutine(GameLogic::StartTimer(0.15f, [this] {
    if (lobby) lobby->RevealUnlocks();
  })));

  // 6. Haptics.
  eng::Haptics::Init();

  // 7. Publish the manager and the settings.
  GameLogic::gameManager = this;
  if (!gameSettings) gameSettings = DebugData::Asset();
  GameLogic::gameData = gameSettings;

  // 8. Frame-rate counter and the lobby's field of view.
  if (fpsCounter) fpsCounter->SetActive(gameSettings->DebugBoolSettings()["ActiveFPSCounter"]);
  if (mainCamera) mainCamera->fieldOfView = gameSettings->DebugFloatSettings()["LobbyCamFOV MK"];

  // 9. The lobby's controls and its vibration switch.
  if (lobby) {
    lobby->InitSettings();
    if (lobby->nameField) lobby->nameField->onValueChanged.Add([this](const std::string& s) { OnNameChanged(s); });
    if (lobby->levelsBtn) lobby->levelsBtn->onClick.Add([this] { StartGame(); });
    if (lobby->arenaBtn) lobby->arenaBtn->onClick.Add([this] { SwitchGameMode(); });
  }

  // 10. Nothing of the match shows in the lobby; the registry starts empty.
  if (matchCanvas) matchCanvas->gameObject()->SetActive(false);
  if (blocker) blocker->SetActive(false);
  GameLogic::currentPlayers.Clear();

  // 11. The worn skin; a stored value that is no skin falls back to the plain one.
  if (eng::PlayerPrefs::HasKey("ChosenPlumbo")) {
    const int stored = eng::PlayerPrefs::GetInt("ChosenPlumbo", 0);
    if (stored < 0 || stored >= kSkinCount) {
      eng::log::Warn("GManager: \"ChosenPlumbo\" = {} is no skin; using Plumbo (0) instead", stored);
      eng::PlayerPrefs::SetInt("ChosenPlumbo", 0);
      chosenPlumbo = PlumboType::Plumbo;
    } else {
      chosenPlumbo = static_cast<PlumboType>(stored);
    }
    // A skin that is still locked is not worn either (the skin menu's own rule).
    if (plumboSkins && SkinSelection::StoredChosenSkin(*plumboSkins) != chosenPlumbo) {
      chosenPlumbo = PlumboType::Plumbo;
      eng::PlayerPrefs::SetInt("ChosenPlumbo", 0);
    }
  } else {
    chosenPlumbo = PlumboType::Plumbo;
    eng::PlayerPrefs::SetInt("ChosenPlumbo", 0);
  }

  // 12. The days played in a row.
  GetConsecutiveDays();

  // 13. "FirstKill" is written back with its stored value.
  const int firstKill = eng::PlayerPrefs::GetInt("FirstKill", 0) != 0 ? 1 : 0;
  eng::PlayerPrefs::SetInt("FirstKill", firstKill);

  // 14. The per-skin progress keys of the achievement bookkeeping.
  SetUpStandingOnCreation();
}

// ---------------------------------------------------------------------------------------------------------------
// First frame of the game scene.

void GManager::Start() {
  // 1. The tutorial controller, then the stage.
  if (obController) obController->Init();
  if (stageController) stageController->Init();

  // 2. The stage's navigation mesh, built now.
  if (stageController) {
    if (StageReferences* refs = stageController->StageRefs()) {
      navMeshSurface = refs->navMeshSurface;
      if (navMeshSurface && !navMeshSurface->BuildNavMesh())
        eng::log::Warn("GManager: the stage '{}' has no walkable navigation mesh", refs->gameObject()->name());
      eng::log::Info("GManager: stage '{}' spawned ({} spawn points)", refs->gameObject()->name(),
                     refs->spawnPoints.size());
    } else {
      eng::log::Warn("GManager: no stage was spawned");
    }
  }

  // 3. The local player.
  SpawnPlayer();

  // 4. Skins earned under an earlier version.
  CheckLegacyStandingOnStart();

  // 5. Levels cleared so far.
  if (DataHolder::Instance) stagesCleared = DataHolder::Instance->DifficultyFactor.value;

  // 6. The previous scene asked to start at once.
  if (DataHolder::Instance && DataHolder::Instance->startGameImmediately) {
    StartGame();
    if (DataHolder::Instance) DataHolder::Instance->startGameImmediately = false;
  }
}

void GManager::Update() {
  // The death subscription ends on the first frame on which one character is left.
  if (deathSubActive_ && OnePlayerRemaining()) {
    deathSub_.Dispose();
    deathSubActive_ = false;
  }
}

void GManager::OnApplicationFocus(bool focused) {
  if (!focused && matchCanvas) matchCanvas->ActivatePauseScreen();
}

void GManager::OnDestroy() {
  matchSubs_.Dispose();
  deathSub_.Dispose();
  deathSubActive_ = false;
  lastKillSub_.Dispose();
  pauseSub_.Dispose();
  killsTxtSub_.Dispose();
  if (Instance.get() == this) Instance = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Last-kill slow motion and end cameras (MatchEndCameras.cpp).

void GManager::OnLastKillAboutToHappen(GameEvents::LastKillAboutToHappen evnt) {
  endCameras_.OnLastKillAboutToHappen(std::move(evnt));
}
eng::Routine GManager::PreKillSlowdown(eng::Ref<PlayerState> target, float travelTime) {
  return endCameras_.PreKillSlowdown(std::move(target), travelTime);
}
eng::Routine GManager::ResetCamPos() { return endCameras_.ResetCamPos(); }
eng::Routine GManager::CameraFollow(eng::Ref<PlayerState> player) {
  return endCameras_.CameraFollow(std::move(player));
}
eng::Routine GManager::RotateCamInZ(float time, float z) { return endCameras_.RotateCamInZ(time, z); }
eng::Routine GManager::WinCameraEndSequence(eng::Ref<PlayerState> player, DeathCause deathCause) {
  return endCameras_.WinCameraEndSequence(std::move(player), deathCause);
}
eng::Routine GManager::LoseCameraSequence(DeathCause deathCause) { return endCameras_.LoseCameraSequence(deathCause); }

// ---------------------------------------------------------------------------------------------------------------
// Spawning (MatchSpawner.cpp).

void GManager::SpawnPlayer() { spawner_.SpawnPlayer(); }
int GManager::GetPlayerTotalForGameMode() { return spawner_.PlayerTotalForGameMode(); }
void GManager::SpawnAi() { spawner_.SpawnAi(); }
eng::Vec3 GManager::FindBotSpawnPoint(const eng::Vec3& localPos) { return spawner_.FindBotSpawnPoint(localPos); }
int GManager::GetPlayerTotalArena() { return spawner_.PlayerTotalArena(); }
int GManager::GetPlayerTotalRegular() const { return spawner_.PlayerTotalRegular(); }

void GManager::TraceMatchStart() {
  if (!MatchTrace::enabled()) return;
  nlohmann::json chars = nlohmann::json::array();
  for (PlayerState* p : GameLogic::currentPlayers.Players()) {
    const eng::Vec3 pos = p->transform()->position();
    int colour = -1;
    for (size_t c = 0; c < playerColors.playerColors.size(); ++c)
      if (playerColors.playerColors[c] == p->PlayerColor()) {
        colour = static_cast<int>(c);
        break;
      }
    chars.push_back({{"name", p->IsBot() ? p->gameObject()->name() : GameLogic::localPlayer},
                     {"displayed_name", DisplayedName(p)},
                     {"skin", std::string(EnumName(p->ChosenPlumbo()))},
                     {"colour_index", colour},
                     {"is_bot", p->IsBot()},
                     {"position", {pos.x, pos.y, pos.z}}});
  }
  const StageInformation& info = StageController::SelStageData;
  MatchTrace::Emit("match_start", {{"mode", std::string(EnumName(gameMode))},
                                   {"level", MatchView::LevelNumber()},
                                   {"theme", MatchView::ThemeName()},
                                   {"stage", info.stageName},
                                   {"tutorial_stage", std::string(EnumName(tutorialStage))},
                                   {"player_count", static_cast<int>(playerAmount)},
                                   {"characters", chars}});
}

// ---------------------------------------------------------------------------------------------------------------
// Match start.

void GManager::StartGame() {
  DataHolder* holder = DataHolder::Instance.get();
  // 1. The play control always plays a regular match; coming from the arena it reloads first.
  if (holder && !holder->startGameImmediately && holder->gameMode != GameMode::Regular) {
    holder->gameMode = GameMode::Regular;
    holder->startGameImmediately = true;
    ResetGame(true);
    return;
  }

  // 2. Tutorial or not.
  const bool cleared = OnBoardingController::ClearedOB();
  tutorialStage = cleared ? TutorialStage::NotTutorial : TutorialStage::Start;

  // 3. The publishing services may pause the game.
  pauseSub_ = VelkWrapper::PauseGameMusicEvent.Subscribe([this](bool pause) { OnVelkPauseMusic(pause); });

  // 4. The mission.
  missionName = matchCanvas ? matchCanvas->GetLevelTitle() : "";
  ResetPUCounters();
  OnMissionStart.Raise(missionName, usedRevive);
  sendMissionFailed = false;

  // 5. From the lobby to the match display.
  if (lobby) lobby->Show(false);
  if (matchCanvas) matchCanvas->gameObject()->SetActive(true);
  if (blocker) blocker->SetActive(true);

  // 6. The player joins the match; the skin menu's camera moves stop.
  if (PlayerState* p = LocalPlayer()) p->StartGame();
  if (followCam) followCam->StopSkinCoroutines();

  // 7. The arena's power-ups.
  StartArenaPowerUps();

  // 8. Not lost yet.
  gameOver = false;

  // 9. The match's field of view.
  if (followCam && gameSettings) {
    const float target = gameMode == GameMode::Arena ? gameSettings->DebugArenaSettings()["MatchCamFOV"]
                                                     : gameSettings->DebugFloatSettings()["MatchCamFOV MK"];
    eng::Camera* cam = mainCamera ? mainCamera.get() : eng::Camera::main();
    const float current = cam ? cam->fieldOfView : target;
    followCam->StartRoutine(GameLogic::LerpFieldOfView(current, target, cleared ? 2.0f : 1.0f));
  }

  // 10. The predicted last kill runs the slow motion.
  lastKillSub_ = GameEvents::Receive<GameEvents::LastKillAboutToHappen>().Subscribe(
      [this](const GameEvents::LastKillAboutToHappen& e) { OnLastKillAboutToHappen(e); });

  // 11. The bots.
  SpawnAi();

  // 12. The start countdown.
  phases_.EnterCountdown();
  if (matchCanvas) matchCanvas->StartRoutine(matchCanvas->StartCountdownTime());

  // 13–14. The score table.
  if (gameState && gameState->playerScores) gameState->playerScores->Clear();
  if (matchCanvas) matchCanvas->Init();
  SubscribeScores();

  // 15. Characters in the match.
  int alive = 0;
  for (PlayerState* p : GameLogic::currentPlayers.Players())
    if (!p->isDisabled) ++alive;
  GameLogic::remainingPlayer = alive;

  // 16. Deaths are handled until one character is left (tested once per frame in Update).
  deathSub_ = SubscribeDeaths();
  deathSubActive_ = true;

  // 17. The tutorial's boss joins later.
  if (!cleared) {
    GameLogic::remainingPlayer += 1;
    tutorialStage = TutorialStage::Start;
  }

  // 18. The arena's live board.
  StartArenaMatch();
  eng::log::Info("GManager: match started ({} characters, mode {})", GameLogic::remainingPlayer, EnumName(gameMode));
}

void GManager::SubscribeScores() {
  matchSubs_.Dispose();
  if (!gameState || !gameState->playerScores) return;
  std::shared_ptr<GameState::Scores> scores = gameState->playerScores;
  for (PlayerState* p : GameLogic::currentPlayers.Players()) {
    const std::string name = DisplayedName(p);
    scores->Set(name, 0);
    matchSubs_.Add(p->score.Changes().Subscribe([scores, name](const int& kills) { scores->Set(name, kills); }));
  }
}

void GManager::LevelStarted() {
  MatchTrace::Emit("go", {{"remaining", GameLogic::remainingPlayer}});
  StartAi();
  if (DataHolder::Instance && DataHolder::Instance->gameMode == GameMode::Arena && OnBoardingController::ClearedOB())
    arenaTimerCoro = StartRoutine(ArenaTimer());
  eng::log::Info("GManager: go - {} bots started, game running {}", SpawnedBots().size(), GameLogic::gameRunning);
}

void GManager::StartAi() {
  const bool cleared = OnBoardingController::ClearedOB();
  int hunters = stagesCleared > 4 ? stagesCleared / 20 + 1 : 0;
  for (PlayerState* p : GameLogic::currentPlayers.Players()) {
    if (!p->IsBot()) continue;
    AiController* ai = p->AiMove();
    if (!ai) continue;
    // A bot lost during the countdown takes no hunter's slot.
    if (hunters > 0 && !p->isDisabled) {
      ai->state = AiState::Pursue;
      --hunters;
    } else {
      ai->state = cleared ? AiState::Wander : AiState::OnBoarding;
    }
    ai->canAttack = cleared;
    ai->Init();
  }
}

eng::Routine GManager::EnablePlayerMovement(eng::Ref<PlayerState> player, float timer) {
  co_await eng::WaitForSeconds{timer};
  if (PlayerState* p = player.get()) {
    if (Movement* move = p->Move()) {
      move->canMove = true;
      move->Init();
    }
  }
}

void GManager::SwitchGameMode() {
  DataHolder* holder = DataHolder::Instance.get();
  if (!holder) {
    eng::log::Warn("GManager: no DataHolder; the arena cannot be entered");
    return;
  }
  holder->gameMode = GameMode::Arena;
  holder->startGameImmediately = true;
  holder->arenaUnlocked.value = 2.0f;
  holder->arenaUnlocked.Save(true);
  ResetGame(true);
}

void GManager::ResetGame(bool showLoading) {
  // 1. Nothing of this match keeps running.
  StopAllRoutines();
  if (followCam) followCam->StopAllRoutines();
  eng::Time::SetTimeScale(1.0f);
  // 2. The overlay over the reload.
  if (matchCanvas) matchCanvas->gameObject()->SetActive(false);
  if (loadingScreenCtrl) loadingScreenCtrl->ToggleLoadingScreen(showLoading);
  // 3. A clean registry and score table.
  GameLogic::currentPlayers.Clear();
  if (gameState && gameState->playerScores) gameState->playerScores->Clear();
  // 4. The game scene again, from its creation step.
  eng::Engine::Get().LoadScene(1);
}

void GManager::OnNameChanged(const std::string& s) {
  PlayerState* p = LocalPlayer();
  if (!p) return;
  if (DisplayedName(p).size() <= 4) SetDisplayedName(p, s);
}

// ---------------------------------------------------------------------------------------------------------------
// Small queries.

void GManager::SetLocalPlayer(PlayerState* p) { localPlayer_.Reset(p); }

int GManager::GetRandomNumber() const { return GameLogic::RandomRange(1, 9999); }

bool GManager::OnePlayerRemaining() { return GameLogic::remainingPlayer == 1; }

GManager* GManagerInstance::get() const { return dynamic_cast<GManager*>(MatchServices::current.get()); }
void GManagerInstance::Reset(GManager* m) { MatchServices::current.Reset(m); }

void GManager::CountPowerUp(PowerUpType type) {
  switch (type) {
    case PowerUpType::Helicopter:
      ++helicopterPUCount;
      break;
    case PowerUpType::FastWurst:
      ++fastPUCount;
      break;
    case PowerUpType::IronWeeny:
      ++ironPUCount;
      break;
  }
}

void GManager::MarkOneIconDead() {
  MatchView* view = MatchCanvas();
  if (!view) return;
  eng::GameObject* panel = view->PlayersPanel();
  if (!panel) return;
  std::vector<PlumboMatchView*> alive;
  for (PlumboMatchView* icon : panel->GetComponentsInChildren<PlumboMatchView>(true))
    if (!icon->currentValue) alive.push_back(icon);
  if (alive.empty()) return;
  alive[static_cast<size_t>(GameLogic::RandomRange(0, static_cast<int>(alive.size())))]->SetStateSprite(true);
}

void GManager::ResetPUCounters() {
  helicopterPUCount = 0;
  fastPUCount = 0;
  ironPUCount = 0;
}

void GManager::OnVelkPauseMusic(bool pause) { eng::Time::SetTimeScale(pause ? 0.0f : 1.0f); }

int GManager::GetLayoutIndex() const { return stageController ? stageController->layoutIndex : 1; }

std::vector<eng::Transform*> GManager::GetPowerUpSpawnPoints() const {
  std::vector<eng::Transform*> out;
  StageReferences* refs = stageController ? stageController->StageRefs() : nullptr;
  if (!refs) return out;
  for (const auto& t : refs->puSpawnPoints)
    if (t) out.push_back(t.get());
  return out;
}
