/*
 * Keeps skin unlocks and the daily streak in the Prefs key store. The unlock functions share one
 * skin table: two write starting progress values, and two go through MarkUnlocked, which asks
 * UnlockInfo whether a skin is earned and records that in a per-skin flag. Both checks use the
 * same flag, so a skin marked by the legacy check is not queued later as a match reward. The day
 * counter stands apart and compares calendar dates, not elapsed hours.
 */
#include "game/core/Achievements.h"

#include <cstdio>
#include <ctime>

#include "engine/core/Log.h"
#include "game/core/GameLogic.h"
#include "game/core/Prefs.h"

namespace {

const char* const kHasAchievements = "HasAchievements";
const char* const kDaysKey = "ConsecutiveDaysPlayed";
const char* const kLastDayKey = "LastDayPlayed";

/// The skins that take part in the bookkeeping, in declaration order, with their rules; a skin missing from the
/// table is a fault of the table.
template <class Fn>
void ForEachUnlockableSkin(const SkinUnlockTable& table, Fn&& fn) {
  // Walking the enum rather than the map is what reveals a skin without an entry; it is logged and
  // passed over, and the rest are still handled.
  for (int i = 0; i < EnumCount<PlumboType>(); ++i) {
    const auto type = static_cast<PlumboType>(i);
    if (type == PlumboType::Plumbo) continue;
    auto it = table.find(type);
    if (it == table.end()) {
      eng::log::Error("Achievements: the skin table has no entry for \"{}\"", EnumName(type));
      continue;
    }
    fn(type, it->second);
  }
}

/// Flags every unlocked skin not yet announced; returns them in declaration order.
std::vector<PlumboType> MarkUnlocked(const SkinUnlockTable& table, bool checkLegacy) {
  std::vector<PlumboType> added;
  ForEachUnlockableSkin(table, [&](PlumboType type, const SkinUnlockEntry& e) {
    if (!UnlockInfo::IsUnlocked(e.unlock, e.unlockType, checkLegacy)) return;
    const std::string flag = e.unlock.UnlockedKey();
    // The flag makes each skin news once: a second call with the same progress returns nothing.
    if (Prefs::GetInt(flag) == 1) return;
    Prefs::SetInt(flag, 1);
    eng::log::Info("Added: {}", EnumName(type));
    added.push_back(type);
  });
  return added;
}

}  // namespace

namespace Achievements {

// Resets progress that is already stored, unlike InitMissingProgressKeys, so call it only when
// there is nothing to keep.
void InitAchievements(const SkinUnlockTable& table) {
  for (const auto& [type, e] : table) {
    (void)type;
    if (!e.unlock.unlockCondition.empty()) e.unlock.InitValue();
  }
  Prefs::SetBool(kHasAchievements, false);
}

int InitMissingProgressKeys(const SkinUnlockTable& table) {
  int written = 0;
  for (const auto& [type, e] : table) {
    (void)type;
    if (e.unlock.unlockCondition.empty() || Prefs::HasKey(e.unlock.unlockCondition)) continue;
    e.unlock.InitValue();
    ++written;
  }
  if (written > 0) eng::log::Warn("Achievements: {} skin progress keys were missing; written as 0", written);
  return written;
}

std::vector<PlumboType> CheckPrevUnlockedPlumbos(const SkinUnlockTable& table) { return MarkUnlocked(table, true); }

std::vector<PlumboType> MatchWonAchievements(const SkinUnlockTable& table) {
  std::vector<PlumboType> added = MarkUnlocked(table, false);
  // Appended, not assigned, so skins still waiting in the queue from before are kept.
  GameLogic::unlockedSkins.insert(GameLogic::unlockedSkins.end(), added.begin(), added.end());
  return added;
}

CalendarDay LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The tm fields count years from 1900 and months from 0: 126 and 11 become 2026 and 12.
  return CalendarDay{std::chrono::year{local.tm_year + 1900}, std::chrono::month{unsigned(local.tm_mon + 1)},
                     std::chrono::day{unsigned(local.tm_mday)}};
}

std::string DayText(const CalendarDay& day) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u 00:00:00", int(day.year()), unsigned(day.month()),
                unsigned(day.day()));
  return buf;
}

std::optional<CalendarDay> ParseDay(const std::string& text) {
  int y = 0;
  unsigned m = 0, d = 0;
  char tail = 0;
  const int n = std::sscanf(text.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &tail);
  // A bare date gives n = 3 and the stored form n = 4 with a space as tail; "2026-12-251" leaves
  // '1' as tail and is refused.
  if (n < 3 || (n == 4 && tail != ' ')) return std::nullopt;
  const CalendarDay day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
  // The scan alone would let 2026-02-30 through.
  if (!day.ok()) return std::nullopt;
  return day;
}

void GetConsecutiveDays(const CalendarDay& today) {
  const int next = Prefs::HasKey(kDaysKey) ? Prefs::GetInt(kDaysKey) + 1 : 1;
  if (Prefs::HasKey(kLastDayKey)) {
    const std::string stored = Prefs::GetString(kLastDayKey);
    if (std::optional<CalendarDay> last = ParseDay(stored)) {
      const int days = static_cast<int>((std::chrono::sys_days{today} - std::chrono::sys_days{*last}).count());
      // The same day, or a clock set back to before the stored day: nothing counts.
      if (days <= 0) return;
      // With a count of 3 and a last day of 2026-12-25, the 26th stores 4, while the 28th is 3
      // days on and stores 0.
      Prefs::SetInt(kDaysKey, days == 1 ? next : 0);
      Prefs::SetString(kLastDayKey, DayText(today));
      return;
    }
    eng::log::Warn("Achievements: stored \"{}\" = \"{}\" is no day; starting the count again today", kLastDayKey,
                   stored);
  }
  // On a first run only the date is written; a visit the next day finds no counter and stores 1.
  Prefs::SetString(kLastDayKey, DayText(today));
}

void GetConsecutiveDays() { GetConsecutiveDays(LocalToday()); }

}  // namespace Achievements
