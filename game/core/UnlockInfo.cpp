/*
 * Decides whether a skin is unlocked and how far its progress has come. Totals come from the live
 * DataHolder when there is one and from the preference store otherwise. IsUnlocked tries the
 * totals first, then the skin's own stored progress, and last the debug switch.
 */
#include "game/core/UnlockInfo.h"

#include "engine/core/Log.h"
#include "game/core/DataHolder.h"
#include "game/core/DebugData.h"
#include "game/core/GameLogic.h"
#include "game/core/Prefs.h"
#include "game/core/StoredCounter.h"
#include "game/core/TutorialProgress.h"

namespace {

const char* const kKillsKey = "PlayerKillsCount";
const char* const kWinsKey = "TotalMatchesPlayed";

bool SkinsUnlockedSetting() {
  // The lookup is strict: a settings asset without "SkinsUnlocked" throws MissingSettingError
  // instead of counting as off.
  std::shared_ptr<DebugData> data = GameLogic::gameData ? GameLogic::gameData : DebugData::Asset();
  return data->DebugBoolSettings()["SkinsUnlocked"];
}

/// The progress of `type`: kills for a kill skin, completed levels otherwise.
int ProgressOf(UnlockType type) {
  return type == UnlockType::KillsCount ? UnlockInfo::GetKillsCount() : UnlockInfo::CompletedLevelsCount();
}

}  // namespace

void UnlockInfo::InitValue() const { Prefs::SetInt(unlockCondition, 0); }

int UnlockInfo::CompletedLevelsCount() {
  if (!TutorialProgress::Cleared()) return 0;
  if (DataHolder* holder = DataHolder::Instance.get()) return holder->GetTotalGamesWon();
  return StoredCounter::Read(kWinsKey);
}

int UnlockInfo::GetKillsCount() {
  if (DataHolder* holder = DataHolder::Instance.get()) return holder->GetTotalPlayerKills();
  return StoredCounter::Read(kKillsKey);
}

bool UnlockInfo::IsUnlocked(const UnlockInfo& u, UnlockType type, bool checkLegacy) {
  const int wins = CompletedLevelsCount();
  int kills = GetKillsCount();
  // With 30 stored under the condition and 12 as the stored lifetime kills, the lifetime entry is
  // raised to 30. The comparison keeps a smaller old value from lowering it.
  if (checkLegacy && type == UnlockType::KillsCount && Prefs::HasKey(u.unlockCondition)) {
    kills = StoredCounter::Read(u.unlockCondition);
    if (kills > StoredCounter::Read(kKillsKey)) {
      eng::log::Info("UnlockInfo: kill progress {} of an earlier version under \"{}\" becomes the lifetime kills",
                     kills, u.unlockCondition);
      Prefs::SetInt(kKillsKey, kills);
    }
  }
  if (type == UnlockType::LevelsWon && wins >= u.unlockAmount) return true;
  if (type == UnlockType::KillsCount && kills >= u.unlockAmount) return true;
  // An absent entry reads as 0, so an `unlockAmount` of 0 or less passes here for whatever kind.
  if (StoredCounter::Read(u.unlockCondition) >= u.unlockAmount) return true;
  return SkinsUnlockedSetting();
}

std::string UnlockInfo::GetUnlockProgress(UnlockInfo& u, UnlockType type) {
  u.currentAmount = ProgressOf(type);
  return std::to_string(u.currentAmount);
}

float UnlockInfo::UnlockPercentage(const UnlockInfo& u, UnlockType type) {
  if (type != UnlockType::KillsCount && type != UnlockType::LevelsWon) return 0.0f;
  // A rule that needs nothing is met (and a division by zero would give no number).
  if (u.unlockAmount <= 0) return 1.0f;
  // 5 of 20 gives 0.25 and 30 of 20 gives 1.5, so a progress bar has to limit the value itself.
  return static_cast<float>(ProgressOf(type)) / static_cast<float>(u.unlockAmount);
}
