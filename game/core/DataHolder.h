#pragma once
/// The persistent holder: lives in the boot scene, survives every scene load and carries the game mode, the
/// start-at-once flag, the arena difficulty table and the persisted progression from one match scene to the next.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/core/ArenaDifficulty.h"
#include "game/core/Enums.h"
#include "game/core/GameSession.h"
#include "game/core/VariableObject.h"

/// The arena's unlock after a lobby check: whether the levels needed are reached, the stored state (0 locked, 1
/// unlocked and not yet entered, 2 entered) and whether this check unlocked it.
struct ArenaUnlock {
  bool reached = false;
  float state = 0.0f;
  bool justUnlocked = false;
};

class DataHolder : public eng::Component {
 public:
  // Progress of the regular levels; the authored defaults are level 1 (stage 0 of loop 0, layout group 1).
  IntVar CurrentStage{VarKey::CurrentStage, 0, InRange(0, 100000)};
  IntVar Loops{VarKey::Loops, 0, InRange(0, 100000)};
  IntVar DifficultyFactor{VarKey::DifficultyFactor, 0, InRange(0, 10000000)};
  IntVar LayoutGroupIndex{VarKey::LayoutGroupIndex, 1, InRange(1, 4)};
  // Arena tuning; never loaded or saved, so these keep their authored values.
  IntVar minimumTimesGrownForRespawn{VarKey::MinimumArenaRespawnSize, 3};
  FloatVar sizeReductionFactor{VarKey::SizeReductionFactor, 0.5f};
  FloatVar arenaTime{VarKey::ArenaTimeLeft, 90.0f};
  /// 0 locked, 1 unlocked and not yet entered, 2 entered at least once.
  FloatVar arenaUnlocked{VarKey::ArenaUnlocked, 0.0f,
                         [](const float& v) { return v == 0.0f || v == 1.0f || v == 2.0f; }};
  GameMode gameMode = GameMode::Regular;
  bool startGameImmediately = false;
  ArenaDifficulty arenaDifficulty;
  std::string ArenaKey;
  std::string PlayerKillsCount;
  std::string TotalGamesWonKey;
  /// The first holder created.
  static inline eng::Ref<DataHolder>& Instance = GameSession::state.dataHolder;
  DifficultySettings currentDiffSetting;

  DataHolder();

  /// Becomes Instance when there is none, loads the persisted progress and survives scene loads.
  void Awake() override;

  void SetGameMode(GameMode mode) { gameMode = mode; }
  GameMode GetGameMode() const { return gameMode; }

  /// The arena unlock rule: with `levelsCleared` >= `levelsNeeded` ("LevelsNeededForArena") a locked arena
  /// ("ArenaUnlocked" 0) becomes unlocked (1), saved through the holder when there is one, else straight to the
  /// preference store.
  static ArenaUnlock CheckArenaUnlock(float levelsNeeded, int levelsCleared);
  /// One more arena match won: "ArenaLevelReached" + 1.
  void OnArenaCompleted();
  /// Arena matches won so far (0 when absent).
  int GetArenaLevel() const;
  /// Adds `value` to the lifetime kills.
  void SetTotalPlayerKills(int value);
  int GetTotalPlayerKills() const;
  /// Stores the number of matches won (under "TotalMatchesPlayed").
  void SetTotalGamesWon(int value);
  int GetTotalGamesWon() const;

  void SetCurrentArenaDifficultySetting(const DifficultySettings& settings) { currentDiffSetting = settings; }
  DifficultySettings GetCurrentArenaDiffRange() const { return currentDiffSetting; }

 private:
  /// A counter the game only ever raises from 0: a negative stored value becomes 0 (logged).
  static int ReadCounter(const std::string& key);
};
