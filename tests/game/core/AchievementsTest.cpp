// The achievement bookkeeping (set-up of the progress keys, the migration of skins earned under an earlier version,
// the detection and queueing of newly earned skins) and the consecutive-days counter, on a real preference store.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CoreTestSupport.h"
#include "game/core/Achievements.h"
#include "game/core/Prefs.h"

namespace {

using core_test::CoreTest;
using eng::PlayerPrefs;
using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

/// A table in the shape of the shipped one: alternating wins and kills skins, Plumbo without a requirement.
SkinUnlockTable Table() {
  // The starting skin gets an empty condition text and amount 0. The other texts also serve as
  // preference keys, so a change of wording here changes the keys the tests must use.
  SkinUnlockTable t;
  t[PlumboType::Plumbo] = {{"", 0, 0}, UnlockType::LevelsWon};
  const int amounts[] = {2, 10, 5, 25, 10, 50, 15, 100, 20, 200, 30, 300};
  // Type i takes amounts[i - 1]: type 1 is "Win 2 levels", type 2 "Get 10 kills", type 4 "Get 25
  // kills". The twelve amounts cover types 1 to 12, so a longer enum needs more entries here, or
  // the index runs past the array.
  for (int i = 1; i < EnumCount<PlumboType>(); ++i) {
    const bool wins = i % 2 == 1;
    const int n = amounts[i - 1];
    const std::string text = wins ? "Win " + std::to_string(n) + " levels" : "Get " + std::to_string(n) + " kills";
    t[static_cast<PlumboType>(i)] = {{text, n, 0}, wins ? UnlockType::LevelsWon : UnlockType::KillsCount};
  }
  return t;
}

// Gives each test its own DebugData with the unlock-all setting off, so that skins are queued by
// stored progress alone unless a test turns the setting on through `data`.
class AchievementsTest : public CoreTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because it starts the session clean; gameData is assigned to
    // that fresh session afterwards.
    CoreTest::SetUp();
    data = std::make_shared<DebugData>(*DebugData::Asset());
    data->DebugBoolSettings().Set("SkinsUnlocked", false);
    GameLogic::gameData = data;
  }
  std::shared_ptr<DebugData> data;
};

TEST_F(AchievementsTest, InitAchievementsZeroesEveryProgressKeyAndWritesTheFlag) {
  const SkinUnlockTable t = Table();
  // Progress stored beforehand shows that InitAchievements overwrites: the 7 must read 0 below.
  // InitMissingProgressKeys is the variant that keeps it.
  PlayerPrefs::SetInt("Get 10 kills", 7);
  Achievements::InitAchievements(t);
  for (const auto& [type, e] : t) {
    if (type == PlumboType::Plumbo) continue;
    // HasKey and the default of -1 together tell a written 0 from a key that was not written at
    // all.
    EXPECT_TRUE(PlayerPrefs::HasKey(e.unlock.unlockCondition)) << EnumName(type);
    EXPECT_EQ(PlayerPrefs::GetInt(e.unlock.unlockCondition, -1), 0) << EnumName(type);
  }
  EXPECT_FALSE(PlayerPrefs::HasKey("")) << "the starting skin has no progress key";
  ASSERT_TRUE(PlayerPrefs::HasKey("HasAchievements"));
  EXPECT_EQ(PlayerPrefs::GetInt("HasAchievements", -1), 0);
}

TEST_F(AchievementsTest, MissingProgressKeysAreWrittenAndStoredProgressIsKept) {
  const SkinUnlockTable t = Table();
  PlayerPrefs::SetInt("Get 10 kills", 7);
  // Two types are not counted: Plumbo, which has no key, and the "Get 10 kills" skin, whose key
  // already exists. The second call returns 0 because the first one wrote all the rest.
  EXPECT_EQ(Achievements::InitMissingProgressKeys(t), EnumCount<PlumboType>() - 2);
  EXPECT_EQ(PlayerPrefs::GetInt("Get 10 kills", -1), 7);
  EXPECT_EQ(PlayerPrefs::GetInt("Win 30 levels", -1), 0);
  EXPECT_EQ(Achievements::InitMissingProgressKeys(t), 0);
}

TEST_F(AchievementsTest, AKillSkinIsQueuedOnceWhenTheKillsReachItsAmount) {
  const SkinUnlockTable t = Table();
  PlayerPrefs::SetString("PlayedOB", "True");
  Achievements::InitAchievements(t);
  // One short of the smallest kill amount, 10, so nothing may be returned or queued yet; the next
  // kill tips it.
  PlayerPrefs::SetInt("PlayerKillsCount", 9);
  EXPECT_TRUE(Achievements::MatchWonAchievements(t).empty());
  EXPECT_TRUE(GameLogic::unlockedSkins.empty());

  PlayerPrefs::SetInt("PlayerKillsCount", 10);  // a lost match brought the total to the amount
  EXPECT_EQ(Achievements::MatchWonAchievements(t), std::vector<PlumboType>{PlumboType::Banana});
  EXPECT_EQ(GameLogic::unlockedSkins, std::vector<PlumboType>{PlumboType::Banana});
  // The flag's key is the condition text with "Unlocked" appended, apart from the progress key. It
  // is set by the same call that queues the skin, and this is what keeps the next call from
  // queueing it again.
  EXPECT_EQ(PlayerPrefs::GetInt("Get 10 killsUnlocked", 0), 1);

  EXPECT_TRUE(Achievements::MatchWonAchievements(t).empty()) << "a flagged skin is never queued again";
  EXPECT_EQ(GameLogic::unlockedSkins.size(), 1u);
}

TEST_F(AchievementsTest, WinsSkinsCountTheTutorialWinOnlyOnceItIsCleared) {
  const SkinUnlockTable t = Table();
  Achievements::InitAchievements(t);
  // The stored total stays at 2 throughout, and only PlayedOB changes. Without it the total falls
  // short of the 2 wins that the first wins skin needs; with "True" the same total is enough.
  PlayerPrefs::SetInt("TotalMatchesPlayed", 2);
  EXPECT_TRUE(Achievements::MatchWonAchievements(t).empty());
  PlayerPrefs::SetString("PlayedOB", "True");
  EXPECT_EQ(Achievements::MatchWonAchievements(t), std::vector<PlumboType>{PlumboType::Sharky});
}

TEST_F(AchievementsTest, SkinsSharingAConditionShareTheirFlagSoOnlyTheFirstIsQueued) {
  SkinUnlockTable t = Table();
  // Both skins now need 10 kills and share the flag key "Get 10 killsUnlocked". Banana comes first
  // in the enum and sets the flag, so Crafter, reached later in the same pass, already counts as
  // unlocked.
  t[PlumboType::Crafter].unlock = t[PlumboType::Banana].unlock;  // both "Get 10 kills"
  PlayerPrefs::SetInt("PlayerKillsCount", 10);
  EXPECT_EQ(Achievements::MatchWonAchievements(t), std::vector<PlumboType>{PlumboType::Banana});
}

TEST_F(AchievementsTest, TheDebugSettingQueuesEverySkinInDeclarationOrder) {
  // No wins or kills are stored in this test, so every queued skin comes from the setting alone.
  data->DebugBoolSettings().Set("SkinsUnlocked", true);
  const std::vector<PlumboType> added = Achievements::MatchWonAchievements(Table());
  // One fewer than the enum's count, as Plumbo is left out. For the same reason element i of the
  // result is type i + 1 below.
  ASSERT_EQ(added.size(), static_cast<size_t>(EnumCount<PlumboType>() - 1));
  for (size_t i = 0; i < added.size(); ++i) EXPECT_EQ(added[i], static_cast<PlumboType>(i + 1));
  EXPECT_EQ(GameLogic::unlockedSkins, added);
}

TEST_F(AchievementsTest, PreviouslyEarnedSkinsAreFlaggedWithoutAReveal) {
  const SkinUnlockTable t = Table();
  // An earlier version kept kill progress under the condition texts and no lifetime total.
  PlayerPrefs::SetInt("Get 25 kills", 60);
  // 60 reaches the 25 of Crafter and 55 the 50 of Baller. "Get 10 kills" has no stored progress,
  // so Banana is not found by this migration although 60 kills would cover it.
  PlayerPrefs::SetInt("Get 50 kills", 55);
  const std::vector<PlumboType> found = Achievements::CheckPrevUnlockedPlumbos(t);
  EXPECT_EQ(found, (std::vector<PlumboType>{PlumboType::Crafter, PlumboType::Baller}));
  // The migration reports its finds only through the return value and the flags. Queueing them
  // would announce skins the player already had.
  EXPECT_TRUE(GameLogic::unlockedSkins.empty());
  EXPECT_EQ(PlayerPrefs::GetInt("Get 25 killsUnlocked", 0), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("Get 50 killsUnlocked", 0), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("PlayerKillsCount", -1), 60) << "the highest legacy progress becomes the total";
  // The lifetime total now also unlocks the smaller kill skin, which the next match end announces.
  EXPECT_EQ(Achievements::MatchWonAchievements(t), std::vector<PlumboType>{PlumboType::Banana});
}

CalendarDay Day(int y, unsigned m, unsigned d) { return CalendarDay{year{y}, month{m}, day{d}}; }

class ConsecutiveDaysTest : public CoreTest {
 protected:
  // Returns -1 for an absent key, so that a counter not yet written differs from one restarted at
  // 0.
  int Counter() const {
    return PlayerPrefs::HasKey("ConsecutiveDaysPlayed") ? PlayerPrefs::GetInt("ConsecutiveDaysPlayed", -9) : -1;
  }
  std::string Last() const { return PlayerPrefs::GetString("LastDayPlayed", "(none)"); }
};

TEST_F(ConsecutiveDaysTest, CountsPlayedDaysInARowAndRestartsAfterAGap) {
  struct Step {
    CalendarDay today;
    int counter;  // -1: not written
  };
  // Day 1 writes no counter, days 2 and 3 count, day 4 is skipped, day 5 starts again; a second run on a day
  // changes nothing.
  for (Step s : {Step{Day(2026, 3, 1), -1}, Step{Day(2026, 3, 2), 1}, Step{Day(2026, 3, 2), 1},
                 Step{Day(2026, 3, 3), 2}, Step{Day(2026, 3, 5), 0}, Step{Day(2026, 3, 6), 1}}) {
    // The steps share one store, so each count depends on the day the previous step left there.
    // From 3 to 5 March is two days, which writes 0; 6 March is one day further and gives 1.
    Achievements::GetConsecutiveDays(s.today);
    EXPECT_EQ(Counter(), s.counter) << Achievements::DayText(s.today);
    EXPECT_EQ(Last(), Achievements::DayText(s.today));
  }
}

TEST_F(ConsecutiveDaysTest, AMonthAndAYearBoundaryAreOneDay) {
  for (auto [from, to] : {std::pair{Day(2026, 1, 31), Day(2026, 2, 1)}, std::pair{Day(2028, 2, 28), Day(2028, 2, 29)},
                          std::pair{Day(2026, 12, 31), Day(2027, 1, 1)}}) {
    // Each pair needs an empty store: the first call then only records the day, and the second
    // must see a distance of exactly one day to write 1.
    PlayerPrefs::DeleteAll();
    Achievements::GetConsecutiveDays(from);
    Achievements::GetConsecutiveDays(to);
    EXPECT_EQ(Counter(), 1) << Achievements::DayText(from) << " to " << Achievements::DayText(to);
  }
  PlayerPrefs::DeleteAll();
  Achievements::GetConsecutiveDays(Day(2027, 2, 28));
  Achievements::GetConsecutiveDays(Day(2027, 3, 1));
  EXPECT_EQ(Counter(), 1) << "2027 has no 29 February";
}

TEST_F(ConsecutiveDaysTest, AClockSetBackChangesNothingAndCountsNoDayTwice) {
  Achievements::GetConsecutiveDays(Day(2026, 5, 10));
  Achievements::GetConsecutiveDays(Day(2026, 5, 11));
  ASSERT_EQ(Counter(), 1);
  // An earlier day must leave LastDayPlayed at 11 May. If 3 May were stored instead, the return to
  // 11 May would look like a gap of eight days and restart the counter.
  Achievements::GetConsecutiveDays(Day(2026, 5, 3));  // the clock went back a week
  EXPECT_EQ(Counter(), 1);
  EXPECT_EQ(Last(), "2026-05-11 00:00:00");
  Achievements::GetConsecutiveDays(Day(2026, 5, 11));  // back to the real day
  EXPECT_EQ(Counter(), 1) << "the stored day is not counted again";
  Achievements::GetConsecutiveDays(Day(2026, 5, 12));
  EXPECT_EQ(Counter(), 2);
}

TEST_F(ConsecutiveDaysTest, AStoredTextThatIsNoDayStartsTheCountAgain) {
  PlayerPrefs::SetInt("ConsecutiveDaysPlayed", 4);
  // The texts cover no date at all, a month 13, a 30 February and an empty text. The last two
  // well-shaped ones fail only because the calendar has no such day.
  for (const char* bad : {"yesterday", "2026-13-01 00:00:00", "2026-02-30", ""}) {
    PlayerPrefs::SetString("LastDayPlayed", bad);
    Achievements::GetConsecutiveDays(Day(2026, 6, 1));
    EXPECT_EQ(Last(), "2026-06-01 00:00:00") << bad;
    // An unreadable day is handled like a missing one: today is stored and the counter is not
    // written, so the 4 set above remains through all the rounds.
    EXPECT_EQ(Counter(), 4) << bad;
  }
  EXPECT_EQ(Achievements::ParseDay("2026-06-01 00:00:00"), Day(2026, 6, 1));
  // The time part is optional when reading, although the stored form carries it.
  EXPECT_EQ(Achievements::ParseDay("2026-06-01"), Day(2026, 6, 1));
}

}  // namespace
