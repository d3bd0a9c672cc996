// The thin lobby of the game scene on the real scenes: the arena control by levels cleared and the stored arena
// state, and the level title.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "GManagerTestSupport.h"
#include "game/characters/PlayerState.h"
#include "game/core/DataHolder.h"
#include "game/core/DebugData.h"
#include "game/screens/LobbyView.h"
#include "game/screens/MatchView.h"

namespace {

// One row holds what is stored before the boot and what the lobby must show and store after it.
struct ArenaCase {
  std::string name;
  int levelsCleared;  // stored DifficultyFactor ("LevelsNeededForArena" is 5)
  float storedArena;  // stored "ArenaUnlocked" (-1: absent)
  bool shown;         // the arena control is visible
  bool interactable;  // it can be pressed
  bool glow;          // its glow is visible
  float storedAfter;  // "ArenaUnlocked" after the check
  bool popup;         // the unlocked popup shows
};
// GoogleTest finds this function by argument lookup and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const ArenaCase& c, std::ostream* os) { *os << c.name; }

class LobbyArenaTest : public spine_test::SpineTest, public ::testing::WithParamInterface<ArenaCase> {};

TEST_P(LobbyArenaTest, ArenaControlFollowsLevelsAndStoredState) {
  const ArenaCase& c = GetParam();
  ClearTutorial();
  // The preferences are written before the boot because the lobby checks them while it is being
  // set up.
  eng::PlayerPrefs::SetInt("DifficultyFactor", c.levelsCleared);
  // A negative value leaves the key unwritten, which is how a row describes a device that has
  // never stored an arena state.
  if (c.storedArena >= 0) eng::PlayerPrefs::SetFloat("ArenaUnlocked", c.storedArena);
  ASSERT_TRUE(BootToLobby());
  LobbyView* lobby = GManager::Instance->lobby.get();
  ASSERT_NE(lobby, nullptr);
  ASSERT_TRUE(lobby->arenaBtn && lobby->arenaBtnGlow && lobby->arenaUnlockedPopup);
  EXPECT_EQ(lobby->arenaBtn->gameObject()->activeSelf(), c.shown);
  EXPECT_EQ(lobby->arenaBtn->interactable, c.interactable);
  EXPECT_EQ(lobby->arenaBtnGlow->activeSelf(), c.glow);
  // The read uses -1 as its default, so an expected -1 means that the boot did not create the key.
  EXPECT_FLOAT_EQ(eng::PlayerPrefs::GetFloat("ArenaUnlocked", -1.0f), c.storedAfter < 0 ? -1.0f : c.storedAfter);
  EXPECT_EQ(lobby->arenaUnlockedPopup->activeSelf(), c.popup);
}

// Together the rows pin both sides of the limit: 4 levels with state 0 stay locked, while 5 levels
// turn state 0 into 1 and show the popup. State 1 keeps the glow without repeating the popup, and
// state 2 drops the glow as well.
INSTANTIATE_TEST_SUITE_P(States, LobbyArenaTest,
                         ::testing::Values(ArenaCase{"LockedFirstLaunch", 0, -1, false, false, false, -1, false},
                                           ArenaCase{"JustReachedUnlocks", 5, 0, true, true, true, 1, true},
                                           ArenaCase{"UnlockedNotEntered", 7, 1, true, true, true, 1, false},
                                           ArenaCase{"EnteredBefore", 9, 2, true, true, false, 2, false},
                                           ArenaCase{"OneLevelShort", 4, 0, false, false, false, 0, false}),
                         [](const ::testing::TestParamInfo<ArenaCase>& info) { return info.param.name; });

// One row pairs the stored progress with the title text expected in the lobby.
struct TitleCase {
  std::string name;
  bool tutorialCleared;
  int levelsCleared;
  std::string title;
};
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class LobbyTitleTest : public spine_test::SpineTest, public ::testing::WithParamInterface<TitleCase> {};

// The title shows the cleared levels plus one, so 12 cleared gives "Level 13". Before the tutorial
// is cleared the text is "Level 0", but the label and its badge are both hidden.
TEST_P(LobbyTitleTest, LevelTitleShowsTheNextLevelOnceTheTutorialIsCleared) {
  const TitleCase& c = GetParam();
  if (c.tutorialCleared) ClearTutorial();
  eng::PlayerPrefs::SetInt("DifficultyFactor", c.levelsCleared);
  ASSERT_TRUE(BootToLobby());
  LobbyView* lobby = GManager::Instance->lobby.get();
  ASSERT_TRUE(lobby && lobby->levelTitle);
  EXPECT_EQ(lobby->levelTitle->text, c.title);
  EXPECT_EQ(lobby->levelTitle->gameObject()->activeSelf(), c.tutorialCleared);
  ASSERT_TRUE(lobby->levelBadge);
  EXPECT_EQ(lobby->levelBadge->activeSelf(), c.tutorialCleared) << "the badge goes with its title";
}

INSTANTIATE_TEST_SUITE_P(Levels, LobbyTitleTest,
                         ::testing::Values(TitleCase{"Tutorial", false, 0, "Level 0"},
                                           TitleCase{"FirstLevel", true, 0, "Level 1"},
                                           TitleCase{"Level13", true, 12, "Level 13"}),
                         [](const ::testing::TestParamInfo<TitleCase>& info) { return info.param.name; });

}  // namespace

namespace {

struct ArenaLevelCase {
  std::string name;
  int arenaLevel;  // stored "ArenaLevelReached"
};
void PrintTo(const ArenaLevelCase& c, std::ostream* os) { *os << c.name; }

class ArenaMatchSizeTest : public spine_test::SpineTest, public ::testing::WithParamInterface<ArenaLevelCase> {};

// The test goes through a real mode switch from a regular lobby, then compares the new match with
// the difficulty table and checks the live ranking on the spawned characters.
TEST_P(ArenaMatchSizeTest, ArenaMatchTakesItsSizeAndClockFromTheDifficultyRange) {
  const ArenaLevelCase& c = GetParam();
  ClearTutorial();
  eng::PlayerPrefs::SetFloat("ArenaUnlocked", 2.0f);
  eng::PlayerPrefs::SetInt("ArenaLevelReached", c.arenaLevel);
  ASSERT_TRUE(BootToLobby());
  GManager* lobbyScene = GManager::Instance.get();
  lobbyScene->SwitchGameMode();
  // The switch reloads the scene, and a different manager instance marks the end of the reload.
  // The old pointer serves only for this comparison from here on and must not be dereferenced.
  ASSERT_TRUE(RunUntil([lobbyScene] { return GManager::Instance && GManager::Instance.get() != lobbyScene; }, 2.0));
  // The bots may appear later than the new manager, so they get a wait of their own.
  ASSERT_TRUE(RunUntil([] { return !GManager::Instance->SpawnedBots().empty(); }, 2.0));
  GManager* gm = GManager::Instance.get();
  ASSERT_EQ(gm->gameMode, GameMode::Arena);

  // The expected range: the first holding the level, else the last.
  const auto& ranges = DataHolder::Instance->arenaDifficulty.diffRanges;
  ASSERT_FALSE(ranges.empty());
  // Starting from the last range covers a level beyond the table: 100000 matches no range in the
  // loop and keeps this one.
  const DiffRange* expected = &ranges.back();
  for (const DiffRange& r : ranges)
    if (r.levelStart <= c.arenaLevel && c.arenaLevel <= r.levelEnd) {
      expected = &r;
      break;
    }
  const DifficultySettings& d = expected->difficultySettings;
  EXPECT_EQ(DataHolder::Instance->GetCurrentArenaDiffRange(), d);
  EXPECT_FLOAT_EQ(gm->arenaTimeLeft, d.arenaPlayTime);
  // The bots' list leaves out the local player, hence the added one.
  const int count = static_cast<int>(gm->SpawnedBots().size()) + 1;
  // The size only has to lie between the two limits, both included, while playerAmount must equal
  // the count actually spawned.
  EXPECT_GE(count, d.minPlumboCount);
  EXPECT_LE(count, d.maxPlumboCount);
  EXPECT_FLOAT_EQ(gm->playerAmount, static_cast<float>(count));

  // The live ranking: most grown first, a dead player left out.
  gm->SpawnedBots()[0]->timesGrown = 5;
  gm->SpawnedBots()[1]->timesGrown = 3;
  std::vector<PlayerState*> ranked = gm->SortPlayersByGrowth();
  ASSERT_EQ(ranked.size(), static_cast<size_t>(count));
  EXPECT_EQ(ranked[0], gm->SpawnedBots()[0].get());
  EXPECT_EQ(ranked[1], gm->SpawnedBots()[1].get());
  // The flag is set directly, so the ranking is tested without running any death handling, and it
  // is put back before the scene is torn down.
  gm->LocalPlayer()->isDisabled = true;
  ranked = gm->SortPlayersByGrowth();
  EXPECT_EQ(ranked.size(), static_cast<size_t>(count - 1));
  EXPECT_EQ(std::find(ranked.begin(), ranked.end(), gm->LocalPlayer()), ranked.end());
  gm->LocalPlayer()->isDisabled = false;
}

INSTANTIATE_TEST_SUITE_P(Levels, ArenaMatchSizeTest,
                         ::testing::Values(ArenaLevelCase{"FirstArena", 0}, ArenaLevelCase{"Arena3", 3},
                                           ArenaLevelCase{"Arena12", 12}, ArenaLevelCase{"BeyondTheTable", 100000}),
                         [](const ::testing::TestParamInfo<ArenaLevelCase>& info) { return info.param.name; });

}  // namespace

namespace {

struct FpsCase {
  std::string name;
  bool active;
};
void PrintTo(const FpsCase& c, std::ostream* os) { *os << c.name; }

// The debug switch lives in an asset shared by the whole process, so this fixture unloads it after
// each case.
class FpsCounterTest : public spine_test::SpineTest, public ::testing::WithParamInterface<FpsCase> {
 protected:
  void TearDown() override {
    DebugData::UnloadAsset();  // the switch below lasts for the process otherwise
    SpineTest::TearDown();
  }
};

TEST_P(FpsCounterTest, CounterShowsExactlyWhenSwitchedOn) {
  const FpsCase& c = GetParam();
  // The switch is set before the boot, since the scene decides on the counter while it loads.
  DebugData::Asset()->DebugBoolSettings().Set("ActiveFPSCounter", c.active);
  ASSERT_TRUE(BootToLobby());
  GManager* gm = GManager::Instance.get();
  ASSERT_TRUE(gm->fpsCounter);
  EXPECT_EQ(gm->fpsCounter->activeSelf(), c.active);
  // This does not depend on the switch; it is checked in both cases because the boot is already
  // paid for.
  EXPECT_NE(gm->Skins(), nullptr) << "the skin table is handed to the manager";
}

INSTANTIATE_TEST_SUITE_P(Switch, FpsCounterTest, ::testing::Values(FpsCase{"On", true}, FpsCase{"Off", false}),
                         [](const ::testing::TestParamInfo<FpsCase>& info) { return info.param.name; });

}  // namespace

namespace {

class ArenaClockTest : public spine_test::SpineTest {};

// The test covers the clock's whole life: it starts with the match, counts down and shows its
// value, then ends the match when it runs out.
TEST_F(ArenaClockTest, ClockRunsFromGoAndEndsTheMatchAtZero) {
  ClearTutorial();
  eng::PlayerPrefs::SetFloat("ArenaUnlocked", 2.0f);
  ASSERT_TRUE(BootToLobby());
  GManager* lobbyScene = GManager::Instance.get();
  lobbyScene->SwitchGameMode();
  // The manager is replaced by the reload, so it is fetched again once the countdown is over.
  ASSERT_TRUE(RunUntil([lobbyScene] { return GManager::Instance && GManager::Instance.get() != lobbyScene; }, 2.0));
  ASSERT_TRUE(RunUntil([] { return GameLogic::gameRunning; }, 15.0)) << "the arena countdown reaches \"go\"";
  GManager* gm = GManager::Instance.get();
  ASSERT_TRUE(gm->arenaTimerCoro.running());
  ASSERT_TRUE(gm->matchCanvas->timerHolder && gm->matchCanvas->timer);
  EXPECT_TRUE(gm->matchCanvas->timerHolder->activeSelf());
  const float before = gm->arenaTimeLeft;
  engine.RunSeconds(1.0, spine_test::kDt);
  // The tolerance of 0.15 allows for the clock moving in whole frames, which need not add up to
  // exactly one second.
  EXPECT_NEAR(gm->arenaTimeLeft, before - 1.0f, 0.15f) << "the clock counts in scaled seconds";
  // The display has no decimals, so a remaining time of 58.97 would read "59".
  EXPECT_EQ(gm->matchCanvas->timer->text, fmt::format("{:.0f}", gm->arenaTimeLeft));

  int overs = 0;
  auto sub = GManager::OnArenaGameOver.Subscribe([&] { ++overs; });
  // The ranking decides the outcome: make a bot the most grown.
  PlayerState* leader = gm->SpawnedBots()[0].get();
  // The growth is raised before the clock runs out because the ranking is read at that moment; 50
  // puts this bot clear of the player.
  leader->timesGrown = 50;
  // The clock is cut to 0.3 seconds so that the end comes within the 2 seconds allowed below.
  gm->arenaTimeLeft = 0.3f;
  ASSERT_TRUE(RunUntil([&] { return overs > 0; }, 2.0));
  // The wait stops at the first notification, so this also catches two being raised in the same
  // step.
  EXPECT_EQ(overs, 1);
  EXPECT_FALSE(GameLogic::gameRunning) << "the match has ended";
  EXPECT_FALSE(gm->_win) << "a bot is the most grown";
  EXPECT_FALSE(gm->matchCanvas->timerHolder->activeSelf());
  EXPECT_FALSE(gm->arenaTimerCoro.running());
  EXPECT_FALSE(gm->joyStick->activeSelf());
}

}  // namespace
