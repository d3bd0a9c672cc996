/*
 * Reads and writes the player's lasting progress in the preference store. Awake loads the stage,
 * loop, layout and arena-unlock variables into memory, while the arena level, kills and wins are
 * read afresh on each call. Kills and arena level are raised by a read, a capped add and a write
 * back.
 */
#include "game/core/DataHolder.h"

#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"

namespace {
// Adds in 64 bits, then clamps: a counter at 2147483647 plus 1 stays there instead of wrapping to
// a negative number, which ReadCounter would turn into 0.
int SaturatingAdd(int a, int b) {
  long long sum = static_cast<long long>(a) + b;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}
}  // namespace

DataHolder::DataHolder()
    : ArenaKey("ArenaLevelReached"), PlayerKillsCount("PlayerKillsCount"), TotalGamesWonKey("TotalMatchesPlayed") {}

void DataHolder::Awake() {
  if (!Instance) Instance = this;
  CurrentStage.Load();
  Loops.Load();
  DifficultyFactor.Load();
  LayoutGroupIndex.Load();
  arenaUnlocked.Load();
  eng::DontDestroyOnLoad(gameObject());
}

int DataHolder::ReadCounter(const std::string& key) {
  int v = eng::PlayerPrefs::GetInt(key, 0);
  if (v < 0) {
    eng::log::Warn("DataHolder: stored \"{}\" = {} is negative; using 0", key, v);
    return 0;
  }
  return v;
}

ArenaUnlock DataHolder::CheckArenaUnlock(float levelsNeeded, int levelsCleared) {
  ArenaUnlock result;
  result.reached = levelsNeeded <= static_cast<float>(levelsCleared);
  result.state = eng::PlayerPrefs::GetFloat(PreferenceKeyOf(VarKey::ArenaUnlocked), 0.0f);
  // Only state 0 moves on, so an arena already entered (2) never falls back to 1, and a later
  // check that reads 1 leaves justUnlocked false.
  if (result.reached && result.state == 0.0f) {
    result.state = 1.0f;
    result.justUnlocked = true;
    // Writing through the holder keeps its in-memory value in step with the stored one.
    if (Instance) {
      Instance->arenaUnlocked.value = 1.0f;
      Instance->arenaUnlocked.Save(true);
    } else {
      eng::PlayerPrefs::SetFloat(PreferenceKeyOf(VarKey::ArenaUnlocked), 1.0f);
      eng::PlayerPrefs::Save();
    }
  }
  return result;
}

void DataHolder::OnArenaCompleted() { eng::PlayerPrefs::SetInt(ArenaKey, SaturatingAdd(GetArenaLevel(), 1)); }

int DataHolder::GetArenaLevel() const { return ReadCounter(ArenaKey); }

void DataHolder::SetTotalPlayerKills(int value) {
  eng::PlayerPrefs::SetInt(PlayerKillsCount, SaturatingAdd(GetTotalPlayerKills(), value));
}

int DataHolder::GetTotalPlayerKills() const { return ReadCounter(PlayerKillsCount); }

void DataHolder::SetTotalGamesWon(int value) { eng::PlayerPrefs::SetInt(TotalGamesWonKey, value); }

int DataHolder::GetTotalGamesWon() const { return ReadCounter(TotalGamesWonKey); }
