// The preference wrapper and the unlock rule of a skin, on a real preference store.
#include <gtest/gtest.h>

#include <memory>

#include "CoreTestSupport.h"
#include "game/core/Prefs.h"
#include "game/core/UnlockInfo.h"

namespace {

using core_test::CoreTest;
using eng::PlayerPrefs;

// Marks the tutorial as cleared. The mark is the text "True", not an integer flag, so
// Prefs::SetBool would not write the same thing.
void ClearTutorial() { PlayerPrefs::SetString("PlayedOB", "True"); }

/// A skin as the rule sees it: its record and its kind.
struct TestSkin {
  UnlockInfo unlock;
  UnlockType unlockType;
};

// Condition is both the text shown for the skin and the preference key of its stored progress, so
// two skins with the same text would share their progress.
TestSkin Skin(UnlockType type, const char* condition, int amount) { return TestSkin{{condition, amount, 0}, type}; }

class PrefsTest : public CoreTest {};

// Any integer other than 1 reads as false, unlike a C++ conversion, where 2 and -1 would be true.
// The field stored tells an absent key from a stored 0, and the key is deleted before each case so
// that no value carries over.
TEST_F(PrefsTest, GetBoolIsTrueOnlyForExactlyOne) {
  struct Case {
    bool stored;
    int value;
    bool expected;
  };
  for (Case c : {Case{false, 0, false}, Case{true, 0, false}, Case{true, 1, true}, Case{true, 2, false},
                 Case{true, -1, false}}) {
    PlayerPrefs::DeleteKey("Flag");
    if (c.stored) PlayerPrefs::SetInt("Flag", c.value);
    EXPECT_EQ(Prefs::GetBool("Flag"), c.expected) << "stored " << c.stored << " value " << c.value;
  }
  PlayerPrefs::SetString("Flag", "1");
  EXPECT_FALSE(Prefs::GetBool("Flag")) << "a text \"1\" is no integer 1";
}

TEST_F(PrefsTest, SetBoolStoresTheIntegersOneAndZero) {
  Prefs::SetBool("On", true);
  Prefs::SetBool("Off", false);
  // The default of -1 is a value SetBool does not write, so an absent key cannot pass for a stored
  // 0.
  EXPECT_EQ(PlayerPrefs::GetInt("On", -1), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("Off", -1), 0);
  EXPECT_TRUE(Prefs::HasKey("Off")) << "false is written, not deleted";
}

TEST_F(PrefsTest, AbsentKeysReadZeroAndEmptyAndValuesPassThroughUnchanged) {
  EXPECT_EQ(Prefs::GetInt("Missing"), 0);
  EXPECT_EQ(Prefs::GetFloat("Missing"), 0.0f);
  EXPECT_EQ(Prefs::GetString("Missing"), "");
  Prefs::SetInt("I", -7);
  Prefs::SetFloat("F", 2.5f);
  Prefs::SetString("S", "Win 2 levels");
  EXPECT_EQ(Prefs::GetInt("I"), -7);
  EXPECT_EQ(Prefs::GetFloat("F"), 2.5f);
  EXPECT_EQ(Prefs::GetString("S"), "Win 2 levels");
  // HoldsNonInt is true for a key that exists with a text or a float. An absent key gives false,
  // so false alone does not prove that an integer is there.
  EXPECT_TRUE(Prefs::HoldsNonInt("S"));
  EXPECT_TRUE(Prefs::HoldsNonInt("F"));
  EXPECT_FALSE(Prefs::HoldsNonInt("I"));
  EXPECT_FALSE(Prefs::HoldsNonInt("Missing"));
  Prefs::DeleteKey("I");
  EXPECT_FALSE(Prefs::HasKey("I"));
  Prefs::DeleteAll();
  EXPECT_FALSE(Prefs::HasKey("S"));
}

class UnlockInfoTest : public CoreTest {};

// Nine wins are stored from the start, yet the count reads 0 until the tutorial mark is set. After
// that the limit is inclusive: for an amount of 5, four wins stay locked and five unlock.
TEST_F(UnlockInfoTest, WinsCountOnlyOnceTheTutorialIsCleared) {
  const TestSkin skin = Skin(UnlockType::LevelsWon, "Win 5 levels", 5);
  PlayerPrefs::SetInt("TotalMatchesPlayed", 9);
  EXPECT_EQ(UnlockInfo::CompletedLevelsCount(), 0);
  EXPECT_FALSE(UnlockInfo::IsUnlocked(skin, false)) << "locked while the tutorial is not cleared";

  ClearTutorial();
  struct Case {
    int wins;
    bool unlocked;
  };
  for (Case c : {Case{4, false}, Case{5, true}, Case{6, true}}) {
    PlayerPrefs::SetInt("TotalMatchesPlayed", c.wins);
    EXPECT_EQ(UnlockInfo::CompletedLevelsCount(), c.wins);
    EXPECT_EQ(UnlockInfo::IsUnlocked(skin, false), c.unlocked) << c.wins << " wins";
  }
}

// The kills rule needs no tutorial mark, and its limit is inclusive as well: 9 of 10 is locked, 10
// is unlocked.
TEST_F(UnlockInfoTest, KillsAndStoredProgressUnlock) {
  const TestSkin kills = Skin(UnlockType::KillsCount, "Get 10 kills", 10);
  PlayerPrefs::SetInt("PlayerKillsCount", 9);
  EXPECT_FALSE(UnlockInfo::IsUnlocked(kills, false));
  PlayerPrefs::SetInt("PlayerKillsCount", 10);
  EXPECT_TRUE(UnlockInfo::IsUnlocked(kills, false));

  // Progress stored under the condition text unlocks whatever the kind, without the tutorial.
  const TestSkin wins = Skin(UnlockType::LevelsWon, "Win 2 levels", 2);
  // Locked, as neither wins nor a tutorial mark exist. The stored 2 under the condition text then
  // meets the amount of 2 by itself.
  EXPECT_FALSE(UnlockInfo::IsUnlocked(wins, false));
  PlayerPrefs::SetInt("Win 2 levels", 2);
  EXPECT_TRUE(UnlockInfo::IsUnlocked(wins, false));
}

// The second argument of IsUnlocked turns on the reading of legacy progress. It makes the call
// write as well as read: with a total of 5 and a legacy value of 20 the skin stays locked, because
// 20 is below 25, but the total is raised to 20.
TEST_F(UnlockInfoTest, LegacyKillProgressReplacesTheKillsAndRaisesTheLifetimeTotal) {
  const TestSkin skin = Skin(UnlockType::KillsCount, "Get 25 kills", 25);
  // Progress of an earlier version above the lifetime total: it becomes the total.
  PlayerPrefs::SetInt("PlayerKillsCount", 5);
  PlayerPrefs::SetInt("Get 25 kills", 20);
  EXPECT_FALSE(UnlockInfo::IsUnlocked(skin, true));
  EXPECT_EQ(PlayerPrefs::GetInt("PlayerKillsCount", -1), 20);
  PlayerPrefs::SetInt("Get 25 kills", 26);
  EXPECT_TRUE(UnlockInfo::IsUnlocked(skin, true));
  EXPECT_EQ(PlayerPrefs::GetInt("PlayerKillsCount", -1), 26);

  // The legacy value stands for the kills even when lower; the total is never lowered.
  PlayerPrefs::SetInt("PlayerKillsCount", 30);
  PlayerPrefs::SetInt("Get 25 kills", 3);
  // The same stored numbers give two answers. With legacy reading the 3 is used and misses 25;
  // without it the total of 30 is used and passes.
  EXPECT_FALSE(UnlockInfo::IsUnlocked(skin, true));
  EXPECT_TRUE(UnlockInfo::IsUnlocked(skin, false));
  EXPECT_EQ(PlayerPrefs::GetInt("PlayerKillsCount", -1), 30);

  // A wins skin never reads legacy progress as kills.
  PlayerPrefs::SetInt("PlayerKillsCount", 0);
  PlayerPrefs::SetInt("Win 30 levels", 1);
  // The kind is checked before the legacy value is used: the stored 1 must not end up in the kills
  // total, which stays at 0.
  EXPECT_FALSE(UnlockInfo::IsUnlocked(Skin(UnlockType::LevelsWon, "Win 30 levels", 30), true));
  EXPECT_EQ(PlayerPrefs::GetInt("PlayerKillsCount", -1), 0);
}

TEST_F(UnlockInfoTest, TheDebugSettingUnlocksEverySkin) {
  // A copy of the asset, so the switch does not leak into the shared object. The test keeps the
  // pointer it publishes, so what it sets through data is what the rule reads.
  auto data = std::make_shared<DebugData>(*DebugData::Asset());
  GameLogic::gameData = data;
  const TestSkin skin = Skin(UnlockType::KillsCount, "Get 300 kills", 300);
  data->DebugBoolSettings().Set("SkinsUnlocked", false);
  // No kills are stored against an amount of 300, so the switch alone can account for the change
  // that follows.
  EXPECT_FALSE(UnlockInfo::IsUnlocked(skin, false));
  data->DebugBoolSettings().Set("SkinsUnlocked", true);
  EXPECT_TRUE(UnlockInfo::IsUnlocked(skin, false));
}

// GetUnlockProgress returns the count as text and also writes it to currentAmount, which is why
// these skins are not const. The percentage is a fraction without an upper limit: 30 of 10 kills
// gives 3.0, and 3 of 5 wins gives 0.6.
TEST_F(UnlockInfoTest, ProgressAndPercentageFollowTheKindAndAreNotClamped) {
  ClearTutorial();
  PlayerPrefs::SetInt("PlayerKillsCount", 30);
  PlayerPrefs::SetInt("TotalMatchesPlayed", 3);
  TestSkin kills = Skin(UnlockType::KillsCount, "Get 10 kills", 10);
  TestSkin wins = Skin(UnlockType::LevelsWon, "Win 5 levels", 5);
  EXPECT_EQ(UnlockInfo::GetUnlockProgress(kills), "30");
  EXPECT_EQ(kills.unlock.currentAmount, 30);
  EXPECT_EQ(UnlockInfo::GetUnlockProgress(wins), "3");
  EXPECT_EQ(wins.unlock.currentAmount, 3);
  EXPECT_FLOAT_EQ(UnlockInfo::UnlockPercentage(kills), 3.0f);
  EXPECT_FLOAT_EQ(UnlockInfo::UnlockPercentage(wins), 0.6f);
  EXPECT_EQ(UnlockInfo::UnlockPercentage(kills.unlock, static_cast<UnlockType>(7)), 0.0f);
}

// InitValue overwrites what is there: the stored 12 becomes 0, so calling it on a skin in progress
// loses that progress. The unlocked key is the condition with "Unlocked" joined on without a
// space.
TEST_F(UnlockInfoTest, InitValueWritesZeroUnderTheCondition) {
  const UnlockInfo u{"Get 50 kills", 50, 0};
  PlayerPrefs::SetInt("Get 50 kills", 12);
  u.InitValue();
  EXPECT_EQ(PlayerPrefs::GetInt("Get 50 kills", -1), 0);
  EXPECT_EQ(u.UnlockCondition(), "Get 50 kills");
  EXPECT_EQ(u.UnlockAmount(), 50);
  EXPECT_EQ(u.UnlockedKey(), "Get 50 killsUnlocked");
}

// The tutorial is cleared first, so a count of 0 can come from the unusable text and not from the
// tutorial rule. A negative count is raised to 0, and the text "10" does not count as ten kills,
// even with legacy reading on.
TEST_F(UnlockInfoTest, StoredTextsAndNegativeCountsReadAsZero) {
  ClearTutorial();
  PlayerPrefs::SetString("TotalMatchesPlayed", "many");
  PlayerPrefs::SetInt("PlayerKillsCount", -40);
  EXPECT_EQ(UnlockInfo::CompletedLevelsCount(), 0);
  EXPECT_EQ(UnlockInfo::GetKillsCount(), 0);
  PlayerPrefs::SetString("Get 10 kills", "10");
  EXPECT_FALSE(UnlockInfo::IsUnlocked(Skin(UnlockType::KillsCount, "Get 10 kills", 10), true));
}

}  // namespace
