#pragma once
/// The match manager of the game scene: sets the scene up, shows the lobby, starts a match when play is
/// pressed (or at once when the previous scene asked for it), starts the bots at "go" and follows the match to
/// its end. A facade over its parts: the phases (MatchPhases), the spawner (MatchSpawner) and the end cameras
/// (MatchEndCameras); the deaths, placements and end-of-match members live in GManagerDeaths.cpp. It offers the
/// layers below the MatchServices interface.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/render/Sprite.h"
#include "game/core/DebugData.h"
#include "game/core/Enums.h"
#include "game/core/GameEvents.h"
#include "game/core/MatchConfigs.h"
#include "game/core/MatchServices.h"
#include "game/match/MatchEndCameras.h"
#include "game/match/MatchPhases.h"
#include "game/match/MatchSpawner.h"

namespace eng {
class Camera;
class Image;
class AudioSource;
class NavMeshSurface;
class Transform;
}  // namespace eng

class PlayerState;
class GameState;
class LoadingScreenIngame;
class LobbyView;
class StageController;
class OnBoardingController;
class MatchView;
class CameraController;
class PlumboSkins;
class ArenaGameEnd;
class PlayerRankView;
class LeaderboardView;

class GManager;

/// GManager::Instance: the current match manager, a typed view of MatchServices::current (the slot the layers
/// below read), so both always name the same object.
class GManagerInstance {
 public:
  GManager* get() const;
  GManager* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool alive() const { return get() != nullptr; }
  bool operator==(const GManager* o) const { return get() == o; }
  void Reset(GManager* m = nullptr);
  GManagerInstance& operator=(GManager* m) {
    Reset(m);
    return *this;
  }
  GManagerInstance& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }
};

class GManager : public MatchServices {
 public:
  // Scene references (set by the scene builder; any may be empty in a reduced scene).
  eng::Ref<eng::Camera> uiCamera;                   ///< interface camera
  eng::Ref<eng::Camera> mainCamera;                 ///< main camera (given to every guiding arrow)
  eng::Ref<eng::Image> loadingImage;                ///< kept; no behaviour depends on it
  eng::Ref<LoadingScreenIngame> loadingScreenCtrl;  ///< loading overlay of the game scene
  eng::Ref<GameState> gameState;                    ///< score table
  eng::Ref<LobbyView> lobby;                        ///< the lobby
  eng::Ref<StageController> stageController;        ///< stage choice and spawning
  eng::Ref<OnBoardingController> obController;      ///< tutorial controller
  eng::Ref<MatchView> matchCanvas;                  ///< match display and results
  eng::Ref<CameraController> followCam;             ///< follow camera
  float startTime = 6.0f;                           ///< value the start countdown counts down from
  BotNamesConfig botNames;                          ///< bot names
  CountryFlags countryFlags;                        ///< flag sprites
  PlayerColorConfig playerColors;                   ///< character colours (0 player, i the i-th bot, 5 the boss)
  std::shared_ptr<PlumboSkins> plumboSkins;         ///< skin table: PlumboType → PlumboRefs
  PlumboType chosenPlumbo = PlumboType::Plumbo;     ///< the skin the player wears
  std::shared_ptr<DebugData> gameSettings;          ///< the settings asset, published as GameLogic::gameData
  float characterRot = 180.0f;                      ///< yaw in degrees of a spawned player
  float characterRotSkin = 160.0f;                  ///< yaw used by the skin menu
  eng::Prefab pointerTemplate;                      ///< one off-screen arrow per bot
  eng::Ref<eng::GameObject> joyStick;               ///< the on-screen joystick
  eng::Ref<eng::GameObject> fpsCounter;             ///< frame-rate counter
  eng::Prefab playerTemplate;                       ///< the player character
  eng::Prefab aiTemplate;                           ///< the bot character
  eng::Ref<eng::GameObject> finalKill;              ///< the final-kill overlay
  std::shared_ptr<eng::Sprite> playerFlag;          ///< the player's own flag
  eng::Ref<eng::GameObject> blocker;                ///< shown during a match, hidden in the lobby
  eng::Ref<eng::AudioSource> sfxGameOver;           ///< loss sound
  eng::Ref<eng::AudioSource> sfxWin;                ///< win sound
  eng::Ref<PlayerRankView> rankView;                ///< rank widget
  eng::Ref<LeaderboardView> leaderboardView;        ///< placement list

  // OnMissionStart, OnMissionFailed, OnMissionCompleted, OnArenaGameOver and useLightColors are declared by
  // MatchServices, so the layers below subscribe without knowing the manager.
  /// Every guiding arrow subscribes to it; nothing raises it.
  static inline eng::Event<std::vector<PlayerState*>> RefreshGuidingArrows;

  std::string missionName;      ///< "Level {0} - {1}" of the current match
  float arenaTimeLeft = 10.0f;  ///< seconds left in an arena match
  float playerAmount = 0.0f;    ///< characters of the current match, the player included
  /// The local player's character (the same object as LocalPlayer()).
  static inline eng::Ref<PlayerState>& Player = GameSession::state.player;
  GameMode gameMode = GameMode::Regular;    ///< mode of this scene's match, copied from DataHolder
  eng::Ref<eng::GameObject> currentPlumbo;  ///< the local player's character object
  eng::Ref<ArenaGameEnd> arenaGameEndView;  ///< kept; the arena results use MatchView's panel
  int stagesCleared = 0;                    ///< copy of DataHolder.DifficultyFactor (levels cleared)
  int rank = 0;                             ///< kept; no behaviour depends on it
  bool _win = false;                        ///< outcome of the match for the local player
  float lastGameFOV = 0.0f;                 ///< field of view to return to after a slow motion or revive
  bool usedRevive = false;                  ///< the revive offer has been made in this match
  eng::Ref<eng::Transform> camTarget;       ///< kept; no behaviour depends on it
  bool doFollow = false;                    ///< the end camera keeps turning towards its target
  int helicopterPUCount = 0;                ///< helicopter power-ups activated this match
  int fastPUCount = 0;                      ///< speed power-ups activated this match
  int ironPUCount = 0;                      ///< iron power-ups activated this match
  eng::RoutineHandle resetCamRoutine;       ///< camera return after a last kill that did not happen
  /// The manager of the current game scene.
  static inline GManagerInstance Instance;
  eng::Quat lastCamRot{1, 0, 0, 0};    ///< camera rotation saved when a last kill is predicted
  bool lastCamRotSaved = false;        ///< lastCamRot holds a rotation saved in this scene
  eng::Vec3 lastCamLocalPos{0, 0, 0};  ///< the same pose relative to the camera rig
  eng::Quat lastCamLocalRot{1, 0, 0, 0};
  eng::Vec3 lastCamPos{0, 0, 0};                             ///< camera position saved with it
  eng::Ref<eng::NavMeshSurface> navMeshSurface;              ///< navigation-mesh builder of the spawned stage
  eng::RoutineHandle arenaTimerCoro;                         ///< the arena clock
  TutorialStage tutorialStage = TutorialStage::NotTutorial;  ///< tutorial state of this match
  GameEvents::PlayerDeath deathEvent;                        ///< copy of the last death message handled
  float debug_TimeBetweenDeaths = 0.2f;                      ///< delay of the debug double kill
  bool gameOver = false;                                     ///< the local player's loss is being shown
  bool matchEnded = false;                                   ///< GameEnd has ended this scene's match
  /// The local player's placement, fixed at its death (the characters still in then, itself included); -1 while
  /// it lives. Bots that outlive it place above it.
  int playerPlacement = -1;
  bool canClickRVButton = true;    ///< the revive control may be used
  bool reviveBtnClicked = false;   ///< a revive video is being shown
  bool sendMissionFailed = false;  ///< the loss has already been reported

  GManager();

  // Lifecycle.
  /// The creation steps of the game scene (instance, event bus, time, settings, lobby wiring, skin, prefs).
  void Awake() override;
  /// The first-frame steps: tutorial and stage controllers, navigation mesh, player, start at once.
  void Start() override;
  /// Ends the death subscription on the first frame with one character left.
  void Update() override;
  /// Losing focus shows the pause screen; regaining it does nothing here.
  void OnApplicationFocus(bool focused) override;
  void OnDestroy() override;

  // Match start.
  /// Starts a match (the lobby's play control; also on the first frame when DataHolder asks for it).
  void StartGame();
  /// The lobby's arena control: switch to the arena and reload.
  void SwitchGameMode();
  /// Reloads the game scene, with or without the loading overlay.
  void ResetGame(bool showLoading) override;
  /// The start countdown has shown "go".
  void LevelStarted() override;
  /// Gives the bots their first state (hunters by level) and starts them.
  void StartAi();
  /// Spawns the local player on a random spawn point and hands it to the camera.
  void SpawnPlayer();
  /// Spawns the bots with names, flags, colours and skins.
  void SpawnAi();
  /// Waits `timer` seconds of scaled time, then lets `player` move.
  eng::Routine EnablePlayerMovement(eng::Ref<PlayerState> player, float timer);
  /// The three power-up counters back to 0.
  void ResetPUCounters();
  /// The name handler of the lobby's name field.
  void OnNameChanged(const std::string& s);
  /// The publishing services' pause notification: true pauses, false resumes.
  void OnVelkPauseMusic(bool pause);

  // Queries.
  /// "PlayerAmount" truncated in regular mode; the arena's own count in arena mode.
  int GetPlayerTotalForGameMode();
  /// "PlayerAmount" truncated.
  int GetPlayerTotalRegular() const;
  /// The arena's difficulty by "ArenaLevelReached" (stored in DataHolder, clock into arenaTimeLeft) and a count
  /// drawn from its character range, the player included.
  int GetPlayerTotalArena();
  /// Every registered character but a dead local player, most grown first.
  std::vector<PlayerState*> SortPlayersByGrowth() const;
  /// The arena clock: shows the timer, counts arenaTimeLeft down in 0.1 s steps of scaled time, and ends the
  /// match with HandleArenaGameOver at 0.
  eng::Routine ArenaTimer();
  /// The arena results: the podium of the three most grown, the outcome (the player first), GameEnd.
  void HandleArenaGameOver();
  /// Sets the arena results panel from the ranking (the first three).
  void SetArenaPanel(const std::vector<PlayerState*>& allPlayers);
  /// The stage controller's layout index.
  int GetLayoutIndex() const override;
  /// A copy of the spawned stage's power-up spawn points.
  std::vector<eng::Transform*> GetPowerUpSpawnPoints() const;
  TutorialStage GetTutorialStage() const override { return tutorialStage; }
  /// GameLogic::RandomRange(1, 9999): 1 to 9998.
  int GetRandomNumber() const;
  /// True when one character is left.
  static bool OnePlayerRemaining();

  // Accessors.
  PlayerState* LocalPlayer() const override { return localPlayer_.get(); }
  void SetLocalPlayer(PlayerState* p);
  eng::Camera* MainCamera() const override { return mainCamera.get(); }
  CameraController* Cam() const { return followCam.get(); }
  MatchView* MatchCanvas() const { return matchCanvas.get(); }
  float StartTime() const override { return startTime; }
  eng::GameObject* Joystick() const override { return joyStick.get(); }
  PlumboSkins* Skins() const override { return plumboSkins.get(); }
  GameMode CurrentGameMode() const override { return gameMode; }
  bool LossBeingShown() const override { return gameOver; }
  void CountPowerUp(PowerUpType type) override;
  void MarkOneIconDead() override;
  void CountdownEnded() override { phases_.EnterRunning(); }
  void ResultsShown() override { phases_.EnterResults(); }
  /// The phase of this scene's match (lobby, countdown, running, decided, results).
  MatchPhase Phase() const { return phases_.phase(); }
  float CharacterRot() const { return characterRot; }
  float CharacterRotSkin() const { return characterRotSkin; }

  /// The bots spawned by the last SpawnAi, in spawn order (also registered in GameLogic::currentPlayers).
  const std::vector<eng::Ref<PlayerState>>& SpawnedBots() const { return spawner_.SpawnedBots(); }
  /// The characters' kill-count and death subscriptions of this match (disposed with the manager).
  eng::CompositeSubscription& MatchSubscriptions() { return matchSubs_; }

  /// Gives every static notification a handler that does nothing (run once per process, and by tests).
  static void InitStaticEvents();

  /// Draws a random walkable point of the stage for a bot (the navigation-mesh sampler); set by the scene.
  std::function<eng::Vec3()> botSpawnSampler;
  /// Draws the sampler until a point lies at least 10 units from `localPos`.
  eng::Vec3 FindBotSpawnPoint(const eng::Vec3& localPos);
  /// Upper bound of draws for one bot position before the last point is taken (a stage fault, logged).
  static constexpr int kMaxSpawnDraws = 1000;

  // Deaths, last kill and end of match (GManagerDeaths.cpp).
  /// Handler of the bus message PlayerDeath: starts OnPlayerDeathHelper (its first step runs at once).
  void OnPlayerDeath(GameEvents::PlayerDeath evnt);
  /// Bookkeeping of one death: hunter hand-over, placement, last-two prediction, field of view, boss, win.
  eng::Routine OnPlayerDeathHelper(GameEvents::PlayerDeath evnt);
  /// The local player died: pause the bots, show the loss.
  void HandlePlayerDeath(GameEvents::PlayerDeath deathEvent);
  /// The loss camera, then the loss report and the choice between the revive offer and the end.
  eng::Routine LoseCameraEndSequence(DeathCause deathCause);
  /// The end of a lost match unless a revive video runs.
  void ContinueToGameEnd(bool win, DeathCause deathCause);
  /// The end of a match (both modes); runs at most once per match.
  void GameEnd(bool win, DeathCause deathCause = DeathCause::Fall);
  /// Stops the local player's character at the end of a match (win pose when won).
  void StopPlayer(bool win);
  /// 2 s after the end: the continue control, the final placements, the bus disposed, the leaderboard.
  eng::Routine DelayEndScreen(bool win);
  /// Two left in the tutorial: the boss enters.
  void HandleFinalTutorialStage();
  /// The boss entrance: light down, half speed, the boss knocked forward, the player back in control.
  eng::Routine HandleBossTutorialAnimation();
  /// Creates the tutorial boss at the tutorial stage's final spawn point.
  PlayerState* SpawnFinalTutorialAI();
  /// Debug double kill: the local player, then the first live bot.
  void KillPlayerAndThenBot();
  /// Debug double kill: the first live bot, then the local player.
  void KillBotAndThenPlayer();
  /// Kills `first` by a trap, waits `time` s, kills `second` by a trap.
  eng::Routine KillInOrderInTime(eng::Ref<PlayerState> first, eng::Ref<PlayerState> second, float time);
  /// Subscribes OnPlayerDeath to the bus; the subscription is held in the returned object.
  eng::Subscription SubscribeDeaths();
  /// The current field of view of the main camera (60 without one).
  float CurrentFieldOfView() const;
  /// The entry for the leaderboard of `player` with `placement` (forwarded to the leaderboard view, traced).
  void AddPlacement(PlayerState* player, int placement, bool isPlayer);

  // Standing and achievements (GManagerProgress.cpp).
  /// Writes 0 under every skin's progress key, then "HasAchievements" (first launch).
  void InitAchievements();
  /// Flags the skins earned under an earlier version (legacy kill progress included) without a reveal.
  void CheckPrevUnlockedPlumbos();
  /// Flags the skins earned by now and queues them in GameLogic::unlockedSkins for the reveal.
  void MatchWonAchievements();
  /// The consecutive-days counter ("ConsecutiveDaysPlayed", "LastDayPlayed").
  void GetConsecutiveDays();
  /// The creation step of the achievement bookkeeping: every per-skin progress key on first launch ("HasAchievements"
  /// absent), and any key missing later.
  void SetUpStandingOnCreation();
  /// The first-frame step: a store without "PlayerKillsCount" gets its earlier skins flagged.
  void CheckLegacyStandingOnStart();
  /// A won match: the counted win towards the next rank (once the tutorial is cleared) and the games won.
  void CountWonMatch();
  /// Every match end once the tutorial is cleared: the skins now earned.
  void RecordAchievementsAtMatchEnd();
  /// The card of `player` at `placement` on the placement list.
  void AddLeaderboardCard(PlayerState* player, int placement, bool isPlayer);
  /// The placement list, shown after a regular match outside the tutorial.
  void ShowLeaderboard();

  // Last-kill slow motion and end-of-match cameras: each delegates to the MatchEndCameras part of the same
  // name, whose header says what it does. The routines run on the match manager, so they stop with it.
  void OnLastKillAboutToHappen(GameEvents::LastKillAboutToHappen evnt);
  eng::Routine PreKillSlowdown(eng::Ref<PlayerState> target, float travelTime);
  eng::Routine ResetCamPos();
  eng::Routine CameraFollow(eng::Ref<PlayerState> player);
  eng::Routine RotateCamInZ(float time, float z);
  eng::Routine WinCameraEndSequence(eng::Ref<PlayerState> player, DeathCause deathCause);
  /// Awaited by LoseCameraEndSequence.
  eng::Routine LoseCameraSequence(DeathCause deathCause);

 private:
  /// Emits the "match_start" trace event with every character of the match.
  void TraceMatchStart();
  /// Writes the match's kill counts into the score table.
  void SubscribeScores();

  friend class MatchSpawner;
  friend class MatchEndCameras;
  MatchPhases phases_;
  MatchSpawner spawner_{*this};
  MatchEndCameras endCameras_{*this};
  eng::Ref<PlayerState> localPlayer_;
  eng::CompositeSubscription matchSubs_;
  eng::Subscription deathSub_;
  bool deathSubActive_ = false;
  eng::Subscription lastKillSub_;
  eng::Subscription pauseSub_;
  eng::Subscription killsTxtSub_;
  std::vector<eng::RoutineHandle> pendingTimers_;
};
