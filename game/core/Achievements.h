#pragma once
/// The achievement bookkeeping of the match manager: the per-skin progress keys set up on first launch, the
/// migration of skins earned under an earlier version, the detection of skins earned by the last match (queued in
/// GameLogic::unlockedSkins for the reveal), and the consecutive-days counter.
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/core/Enums.h"
#include "game/core/UnlockInfo.h"

/// One skin's unlock rule as the bookkeeping reads it from the skin table.
struct SkinUnlockEntry {
  UnlockInfo unlock;
  UnlockType unlockType = UnlockType::LevelsWon;
};
/// The unlock rule of every skin of the skin table.
using SkinUnlockTable = std::map<PlumboType, SkinUnlockEntry>;

/// The unlock rules of a skin table whose entries carry `unlock` and `unlockType` (the authored looks).
template <class Map>
SkinUnlockTable MakeSkinUnlockTable(const Map& skins) {
  SkinUnlockTable table;
  for (const auto& [type, skin] : skins) table[type] = SkinUnlockEntry{skin.unlock, skin.unlockType};
  return table;
}

/// A local calendar day.
using CalendarDay = std::chrono::year_month_day;

namespace Achievements {

/// Writes 0 under the progress key of every skin of the table (the starting skin, which has no requirement text,
/// takes no part), then "HasAchievements" as false.
void InitAchievements(const SkinUnlockTable& table);
/// Writes 0 under every progress key of the table that is missing (a store whose "HasAchievements" was written
/// without the keys); returns how many were written.
int InitMissingProgressKeys(const SkinUnlockTable& table);
/// Marks every skin already unlocked (legacy kill progress included) with its "…Unlocked" flag and logs it,
/// without queueing a reveal; returns the skins newly marked.
std::vector<PlumboType> CheckPrevUnlockedPlumbos(const SkinUnlockTable& table);
/// Marks every skin the player has now earned and was not yet announced, logs "Added: <skin>", and queues it in
/// GameLogic::unlockedSkins; returns the skins newly queued.
std::vector<PlumboType> MatchWonAchievements(const SkinUnlockTable& table);

/// Today as the local calendar gives it.
CalendarDay LocalToday();
/// The text of a day as stored under "LastDayPlayed" ("2026-12-25 00:00:00": the date at midnight).
std::string DayText(const CalendarDay& day);
/// A stored day text, or none when it is not one.
std::optional<CalendarDay> ParseDay(const std::string& text);
/// The consecutive-days counter for `today`: "ConsecutiveDaysPlayed" grows by one on the day after "LastDayPlayed",
/// falls to 0 after a gap, and nothing changes on the same day or when the stored day lies in the future.
void GetConsecutiveDays(const CalendarDay& today);
/// The same for the local today.
void GetConsecutiveDays();

}  // namespace Achievements
