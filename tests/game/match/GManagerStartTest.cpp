// The match spine on the real scenes: boot → game scene → lobby; play (or --start) spawns the bots and the
// countdown reaches "go"; the tutorial's three bots; hunters by level; the mode gate; the name field rule;
// first-launch defaults and the fallback for bad stored values.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "GManagerTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMesh.h"
#include "game/bots/AiController.h"
#include "game/characters/Movement.h"
#include "game/characters/PlayerState.h"
#include "game/core/DataHolder.h"
#include "game/core/GameState.h"
#include "game/core/MatchTrace.h"
#include "game/match/LoadingScreenIngame.h"
#include "game/screens/LobbyView.h"
#include "game/screens/MatchView.h"
#include "game/stages/StageController.h"
#include "game/stages/StageData.h"

namespace {

using spine_test::SpineTest;

// A missing character or name label gives an empty string, so callers can compare names without
// checking pointers first.
std::string ShownName(const PlayerState* p) { return p && p->playerName ? p->playerName->text : ""; }

// The tests boot the real scenes and take the manager from its static instance. Preferences and
// boot options have to be set before BootToLobby, because the game scene reads them while it
// starts.
class GManagerStartTest : public SpineTest {
 protected:
  /// Boots with the tutorial cleared and play pressed at once.
  GManager* StartRegularMatch() {
    ClearTutorial();
    // The request goes into the boot options before booting, so the game scene finds it on its
    // first load and skips the wait in the lobby.
    Boot().startGame = true;
    // A fatal GoogleTest assertion cannot be used in a function that returns a value, so failure
    // is passed on as null and each caller asserts on it.
    if (!BootToLobby()) return nullptr;
    return GManager::Instance.get();
  }
};

TEST_F(GManagerStartTest, StartFlagPlaysARegularMatchOfTenThatReachesGo) {
  GManager* gm = StartRegularMatch();
  ASSERT_NE(gm, nullptr);
  // If the request stayed set, the next reload would start another match instead of showing the
  // lobby.
  EXPECT_FALSE(DataHolder::Instance->startGameImmediately) << "the start request is used once";
  EXPECT_EQ(gm->tutorialStage, TutorialStage::NotTutorial);
  EXPECT_FLOAT_EQ(gm->playerAmount, 10.0f);

  const auto& bots = gm->SpawnedBots();
  ASSERT_EQ(bots.size(), 9u) << "\"PlayerAmount\" 10: the player and nine bots";
  EXPECT_EQ(GameLogic::currentPlayers.Count(), 10u);
  // In a regular match this equals the registry count; the tutorial differs, because it also
  // counts a boss who has not spawned yet.
  EXPECT_EQ(GameLogic::remainingPlayer, 10);
  PlayerState* local = gm->LocalPlayer();
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(GManager::Player.get(), local);
  EXPECT_FALSE(local->IsBot());

  std::set<std::string> names;
  for (size_t i = 0; i < bots.size(); ++i) {
    PlayerState* bot = bots[i].get();
    ASSERT_NE(bot, nullptr);
    EXPECT_TRUE(bot->IsBot());
    const std::string name = ShownName(bot);
    const auto hash = name.find('#');
    // This has to stop the test: without a '#' the next line would parse from the start of the
    // name, and std::stoi throws when it finds no number there.
    ASSERT_NE(hash, std::string::npos) << name << ": a number suffix after the tutorial";
    const int number = std::stoi(name.substr(hash + 1));
    // The limits are those of GetRandomNumber, which supplies values from 1 to 9998.
    EXPECT_GE(number, 1);
    EXPECT_LE(number, 9998);
    // insert reports false when the name is already in the set, so a repeated name fails here.
    EXPECT_TRUE(names.insert(name).second) << "displayed names are unique: " << name;
    // Colour 0 belongs to the player, so the bot at index 0 wears colour 1 and the ninth bot wears
    // colour 9.
    EXPECT_EQ(bot->PlayerColor(), gm->playerColors.playerColors[i + 1]) << "bot " << i + 1 << " wears colour " << i + 1;
    const float d = glm::distance(bot->transform()->position(), local->transform()->position());
    EXPECT_GE(d, 10.0f) << "bots spawn at least 10 units from the player";
    if (i < 3) {
      EXPECT_EQ(bot->ChosenPlumbo(), PlumboType::Plumbo) << "the first three bots wear the plain skin";
    }
  }
  EXPECT_EQ(local->PlayerColor(), gm->playerColors.playerColors[0]);

  // The match display is up, the lobby gone, the score table keyed by the displayed names.
  EXPECT_FALSE(gm->lobby->shown());
  EXPECT_TRUE(gm->matchCanvas->gameObject()->activeSelf());
  ASSERT_TRUE(gm->gameState && gm->gameState->playerScores);
  EXPECT_EQ(gm->gameState->playerScores->size(), 10u);
  // The table is looked up with the full displayed name, number suffix included, so the suffix
  // must already be final when the entry is made.
  for (const auto& n : names) EXPECT_TRUE(gm->gameState->playerScores->Contains(n)) << n;

  // Nobody moves during the countdown; "go" sets the running flag and starts the bots.
  EXPECT_FALSE(GameLogic::gameRunning);
  ASSERT_TRUE(local->Move());
  EXPECT_FALSE(local->Move()->canMove);
  ASSERT_TRUE(RunUntil([] { return GameLogic::gameRunning; }, 15.0)) << "the countdown reaches \"go\"";
  // Time has passed since the spawn, so a bot may be gone or out by now; those are skipped rather
  // than failed.
  for (const auto& b : bots) {
    if (!b || b->isDisabled) continue;
    ASSERT_NE(b->AiMove(), nullptr);
    EXPECT_TRUE(b->AiMove()->canAttack) << "after the tutorial bots attack";
  }
}

struct SeedCase {
  std::string name;
  uint64_t seed;
};
void PrintTo(const SeedCase& c, std::ostream* os) { *os << c.name; }

class PlainSkinBudgetTest : public SpineTest, public ::testing::WithParamInterface<SeedCase> {
 protected:
  // GoogleTest makes the parameter available before it constructs the fixture, so the seed can
  // already be passed to the base class here.
  PlainSkinBudgetTest() : SpineTest(GetParam().seed) {}
};

TEST_P(PlainSkinBudgetTest, TheFirstThreeToFiveBotsWearThePlainSkin) {
  ClearTutorial();
  Boot().startGame = true;
  ASSERT_TRUE(BootToLobby());
  const auto& bots = GManager::Instance->SpawnedBots();
  ASSERT_EQ(bots.size(), 9u);
  // This counts the unbroken run of plain skins from the first bot. It may exceed the budget,
  // since a draw can also give the plain skin: a budget of 5 followed by one plain draw counts 6.
  // That is why only the lower limit is checked.
  size_t leading = 0;
  while (leading < bots.size() && bots[leading]->ChosenPlumbo() == PlumboType::Plumbo) ++leading;
  EXPECT_GE(leading, 3u) << "the budget is at least 3";
  // Past the budget (at most 5 for a match of 10) every skin comes from the draw; a plain one there is a draw too.
  std::set<PlumboType> drawn;
  for (size_t i = 5; i < bots.size(); ++i) drawn.insert(bots[i]->ChosenPlumbo());
  // The check fails only when all nine bots are plain, the one result that would suggest the
  // budget has no end.
  EXPECT_FALSE(drawn.size() == 1 && *drawn.begin() == PlumboType::Plumbo && leading == bots.size())
      << "not every bot can be plain: the budget ends by the fifth";
}

// Fixed seeds make the random draws repeatable, and several of them exercise different draws.
INSTANTIATE_TEST_SUITE_P(Seeds, PlainSkinBudgetTest,
                         ::testing::Values(SeedCase{"Seed1", 1}, SeedCase{"Seed2", 2}, SeedCase{"Seed3", 3},
                                           SeedCase{"Seed11", 11}),
                         [](const ::testing::TestParamInfo<SeedCase>& info) { return info.param.name; });

TEST_F(GManagerStartTest, TutorialSpawnsThreeBareNamedBotsOnTheTutorialPoints) {
  // First launch: the tutorial has never been played.
  Boot().startGame = true;
  ASSERT_TRUE(BootToLobby());
  GManager* gm = GManager::Instance.get();
  EXPECT_EQ(gm->tutorialStage, TutorialStage::Start);
  // This amount covers the player and the three bots but not the boss, so it is one less than the
  // remaining count checked below.
  EXPECT_FLOAT_EQ(gm->playerAmount, 4.0f);
  const auto& bots = gm->SpawnedBots();
  ASSERT_EQ(bots.size(), 3u);
  EXPECT_EQ(GameLogic::remainingPlayer, 5) << "three bots, the player and the boss who joins later";

  StageReferences* refs = gm->stageController->StageRefs();
  ASSERT_NE(refs, nullptr);
  OBStageRefs* ob = refs->gameObject()->GetComponent<OBStageRefs>();
  ASSERT_NE(ob, nullptr) << "the tutorial stage is spawned";
  // The loop below indexes the spawn points by bot, so there must be at least one for each of the
  // three.
  ASSERT_GE(ob->aiSpawnPoints.size(), 3u);
  for (size_t i = 0; i < bots.size(); ++i) {
    PlayerState* bot = bots[i].get();
    ASSERT_NE(bot, nullptr);
    const std::string name = ShownName(bot);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find('#'), std::string::npos) << name << ": bare names in the tutorial";
    // Two skins are kept out of the tutorial; the other skins are accepted.
    EXPECT_NE(bot->ChosenPlumbo(), PlumboType::Popstar);
    EXPECT_NE(bot->ChosenPlumbo(), PlumboType::President);
    const eng::Vec3 spawn = ob->aiSpawnPoints[i]->position();
    // Only x and z are compared, so a character settling at a different height does not matter.
    // One unit of drift is allowed.
    EXPECT_LT(glm::distance(glm::vec2(bot->transform()->position().x, bot->transform()->position().z),
                            glm::vec2(spawn.x, spawn.z)),
              1.0f)
        << "bot " << i << " stands on tutorial spawn point " << i;
  }
  ASSERT_TRUE(RunUntil([] { return GameLogic::gameRunning; }, 15.0));
  for (const auto& b : bots)
    if (b && b->AiMove()) {
      EXPECT_FALSE(b->AiMove()->canAttack) << "tutorial bots do not attack";
    }
}

// The row names use the level number the player sees, which is the stored factor plus one:
// "Level6" stores 5.
struct HunterCase {
  std::string name;
  int difficultyFactor;
  int hunters;
};
void PrintTo(const HunterCase& c, std::ostream* os) { *os << c.name; }

class HuntersTest : public SpineTest, public ::testing::WithParamInterface<HunterCase> {};

TEST_P(HuntersTest, BotsHuntThePlayerByLevel) {
  const HunterCase& c = GetParam();
  ClearTutorial();
  // The stored factor is what the manager takes as its number of cleared stages, and the hunters
  // are counted from that.
  eng::PlayerPrefs::SetInt("DifficultyFactor", c.difficultyFactor);
  Boot().startGame = true;
  ASSERT_TRUE(BootToLobby());
  GManager* gm = GManager::Instance.get();
  EXPECT_EQ(gm->stagesCleared, c.difficultyFactor);
  ASSERT_EQ(gm->SpawnedBots().size(), 9u);
  // The bots are started directly instead of waiting for "go", so their first states are read
  // before play can change them.
  gm->StartAi();
  int pursuing = 0;
  size_t index = 0;
  for (const auto& b : gm->SpawnedBots()) {
    ASSERT_NE(b->AiMove(), nullptr);
    const AiState s = b->AiMove()->state;
    if (s == AiState::Pursue) {
      ++pursuing;
      // With two hunters only the indexes 0 and 1 may pursue; the total checked after the loop
      // makes sure that both do.
      EXPECT_LT(index, static_cast<size_t>(c.hunters)) << "the hunters are the first bots in registry order";
    } else {
      EXPECT_EQ(s, AiState::Wander);
    }
    ++index;
  }
  EXPECT_EQ(pursuing, c.hunters);
}

// The rows sit on both sides of each step: 4 gives no hunter and 5 gives one, 19 still gives one
// and 20 gives two.
INSTANTIATE_TEST_SUITE_P(Levels, HuntersTest,
                         ::testing::Values(HunterCase{"Level5", 4, 0}, HunterCase{"Level6", 5, 1},
                                           HunterCase{"Level20", 19, 1}, HunterCase{"Level21", 20, 2}),
                         [](const ::testing::TestParamInfo<HunterCase>& info) { return info.param.name; });

TEST_F(GManagerStartTest, LobbyWaitsForPlayAndThePlayControlStartsTheMatch) {
  ClearTutorial();
  ASSERT_TRUE(BootToLobby());
  GManager* gm = GManager::Instance.get();
  // A second of running shows that the lobby does not start a match by itself.
  engine.RunSeconds(1.0, spine_test::kDt);
  EXPECT_TRUE(gm->SpawnedBots().empty());
  EXPECT_TRUE(gm->lobby->shown());
  EXPECT_FALSE(GameLogic::gameRunning);
  EXPECT_EQ(GameLogic::currentPlayers.Count(), 1u) << "only the player stands on the stage in the lobby";
  ASSERT_NE(gm->mainCamera.get(), nullptr);
  EXPECT_FLOAT_EQ(gm->mainCamera->fieldOfView, GameLogic::gameData->DebugFloatSettings()["LobbyCamFOV MK"]);

  std::vector<std::string> missions;
  // The subscription comes before the press because the mission start is raised while the press is
  // being handled.
  auto sub = GManager::OnMissionStart.Subscribe([&](std::string name, bool usedRevive) {
    missions.push_back(name);
    EXPECT_FALSE(usedRevive);
  });
  ASSERT_TRUE(gm->lobby->levelsBtn);
  // Raising the event stands for a press. No frame runs before the checks below, so the bots must
  // already be spawned when the call returns.
  gm->lobby->levelsBtn->onClick.Raise();
  EXPECT_EQ(GManager::Instance.get(), gm) << "a regular lobby starts without a reload";
  EXPECT_EQ(gm->SpawnedBots().size(), 9u);
  ASSERT_EQ(missions.size(), 1u);
  EXPECT_EQ(missions[0], gm->missionName);
  EXPECT_EQ(gm->missionName, gm->matchCanvas->GetLevelTitle());
  ASSERT_TRUE(RunUntil([] { return GameLogic::gameRunning; }, 15.0));
}

TEST_F(GManagerStartTest, PlayFromTheArenaReloadsIntoARegularMatch) {
  ClearTutorial();
  ASSERT_TRUE(BootToLobby());
  GManager* first = GManager::Instance.get();
  // Only the stored mode is changed and no arena scene is loaded, which is enough to make the play
  // control take the reload path.
  DataHolder::Instance->gameMode = GameMode::Arena;
  first->lobby->levelsBtn->onClick.Raise();
  EXPECT_EQ(DataHolder::Instance->gameMode, GameMode::Regular);
  // The start request has to outlive the reload, because it is what makes the second scene begin a
  // match without another press.
  EXPECT_TRUE(DataHolder::Instance->startGameImmediately);
  EXPECT_TRUE(first->SpawnedBots().empty()) << "the arena lobby reloads instead of starting";
  EXPECT_TRUE(first->loadingScreenCtrl->shown()) << "the reload shows the loading overlay";
  ASSERT_TRUE(RunUntil([first] { return GManager::Instance && GManager::Instance.get() != first; }, 2.0));
  // The new manager is registered before its player exists, so the match is checked only after the
  // player appears.
  ASSERT_TRUE(RunUntil([] { return GManager::Instance->LocalPlayer() != nullptr; }, 2.0));
  GManager* second = GManager::Instance.get();
  EXPECT_EQ(second->gameMode, GameMode::Regular);
  EXPECT_EQ(second->SpawnedBots().size(), 9u) << "the reloaded scene starts at once";
  EXPECT_FALSE(DataHolder::Instance->startGameImmediately);
  EXPECT_FALSE(second->loadingScreenCtrl->shown());
}

TEST_F(GManagerStartTest, ArenaControlStoresTheArenaAsEnteredAndReloads) {
  ClearTutorial();
  // The value 1 means unlocked but not yet entered; pressing the control must raise it to 2.
  eng::PlayerPrefs::SetFloat("ArenaUnlocked", 1.0f);
  ASSERT_TRUE(BootToLobby());
  GManager* first = GManager::Instance.get();
  ASSERT_TRUE(first->lobby->arenaBtn);
  EXPECT_TRUE(first->lobby->arenaBtn->gameObject()->activeSelf()) << "an unlocked arena shows its control";
  first->lobby->arenaBtn->onClick.Raise();
  EXPECT_EQ(DataHolder::Instance->gameMode, GameMode::Arena);
  EXPECT_TRUE(DataHolder::Instance->startGameImmediately);
  EXPECT_FLOAT_EQ(eng::PlayerPrefs::GetFloat("ArenaUnlocked", 0.0f), 2.0f);
  ASSERT_TRUE(RunUntil([first] { return GManager::Instance && GManager::Instance.get() != first; }, 2.0));
  EXPECT_EQ(GManager::Instance->gameMode, GameMode::Arena);
}

// Nothing is stored about the arena and no levels are cleared, so this is the state right after
// the tutorial.
TEST_F(GManagerStartTest, ArenaControlIsHiddenWhileTheArenaIsLocked) {
  ClearTutorial();
  ASSERT_TRUE(BootToLobby());
  ASSERT_TRUE(GManager::Instance->lobby->arenaBtn);
  EXPECT_FALSE(GManager::Instance->lobby->arenaBtn->gameObject()->activeSelf());
}

TEST_F(GManagerStartTest, NameFieldRenamesThePlayerUntilTheNameIsLongerThanFour) {
  ClearTutorial();
  ASSERT_TRUE(BootToLobby());
  GManager* gm = GManager::Instance.get();
  PlayerState* local = gm->LocalPlayer();
  ASSERT_NE(local, nullptr);
  ASSERT_TRUE(local->playerName);
  ASSERT_TRUE(gm->lobby->nameField);
  // The rule looks at the length of the current name, so the test needs a starting name of at most
  // four characters for the first entry to be accepted.
  ASSERT_LE(ShownName(local).size(), 4u);
  struct Step {
    std::string typed;
    std::string shown;
  };
  // The steps build on each other and their order matters. "Bobby" is accepted because the name it
  // replaces, "Bob", has three letters; once "Bobby" is in place, with five, later entries are
  // ignored, however short they are.
  const Step steps[] = {{"Bob", "Bob"}, {"Bobby", "Bobby"}, {"Al", "Bobby"}, {"Zed", "Bobby"}};
  for (const Step& s : steps) {
    gm->lobby->nameField->SetText(s.typed);
    EXPECT_EQ(ShownName(local), s.shown) << "after typing " << s.typed;
  }
}

TEST_F(GManagerStartTest, FirstLaunchWritesItsDefaults) {
  // The test only means something on an empty store, so a leftover value stops it here.
  ASSERT_FALSE(eng::PlayerPrefs::HasKey("ChosenPlumbo"));
  ASSERT_TRUE(BootToLobby());
  GManager* gm = GManager::Instance.get();
  // The default of -1 differs from the expected 0, so a key that was never written fails the
  // check.
  EXPECT_EQ(eng::PlayerPrefs::GetInt("ChosenPlumbo", -1), 0);
  EXPECT_EQ(gm->chosenPlumbo, PlumboType::Plumbo);
  EXPECT_TRUE(eng::PlayerPrefs::HasKey("FirstKill"));
  EXPECT_EQ(eng::PlayerPrefs::GetInt("FirstKill", -1), 0);
  EXPECT_TRUE(eng::PlayerPrefs::HasKey("HasAchievements"));
  EXPECT_EQ(gm->gameMode, GameMode::Regular);
  EXPECT_EQ(GameLogic::gameManager.get(), gm);
  EXPECT_EQ(GameLogic::gameData, gm->gameSettings);
  EXPECT_TRUE(GManager::useLightColors);
  EXPECT_EQ(eng::Time::timeScale(), 1.0f);
  // This is a target handed to the engine, not a speed the test measures.
  EXPECT_EQ(eng::Time::targetFrameRate(), 300);
  EXPECT_FALSE(gm->loadingScreenCtrl->shown());
  EXPECT_EQ(gm->LocalPlayer()->ChosenPlumbo(), PlumboType::Plumbo);
}

TEST_F(GManagerStartTest, StoredSkinIsWornAndFirstKillKeepsItsValue) {
  // Sharky is worn once it is unlocked (two wins after the tutorial).
  ClearTutorial();
  eng::PlayerPrefs::SetInt("TotalMatchesPlayed", 2);
  eng::PlayerPrefs::SetInt("ChosenPlumbo", static_cast<int>(PlumboType::Sharky));
  // The first launch would store 0, so a stored 1 shows whether a later boot overwrites it.
  eng::PlayerPrefs::SetInt("FirstKill", 1);
  ASSERT_TRUE(BootToLobby());
  EXPECT_EQ(GManager::Instance->chosenPlumbo, PlumboType::Sharky);
  EXPECT_EQ(GManager::Instance->LocalPlayer()->ChosenPlumbo(), PlumboType::Sharky);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("FirstKill", 0), 1);
}

// One row stores a value outside the valid range under one key and names the value the boot must
// replace it with.
struct BadPrefCase {
  std::string name;
  std::string key;
  int stored;
  int fallback;
};
void PrintTo(const BadPrefCase& c, std::ostream* os) { *os << c.name; }

class BadPreferenceTest : public SpineTest, public ::testing::WithParamInterface<BadPrefCase> {};

TEST_P(BadPreferenceTest, FallsBackToASaneValueAndSaysSo) {
  const BadPrefCase& c = GetParam();
  ClearTutorial();
  eng::PlayerPrefs::SetInt(c.key, c.stored);
  // The capture starts just before the boot, so the message it finds comes from this boot.
  spine_test::LogCapture log;
  ASSERT_TRUE(BootToLobby()) << "a bad stored value must not stop the game scene";
  // No row expects -999, so a key that was removed instead of repaired also fails.
  EXPECT_EQ(eng::PlayerPrefs::GetInt(c.key, -999), c.fallback);
  // The key is searched for together with its quotation marks, so a longer key that merely
  // contains it does not match.
  EXPECT_TRUE(log.Contains("\"" + c.key + "\"")) << "the fallback is logged";
  EXPECT_TRUE(GManager::Instance->LocalPlayer() != nullptr);
}

// The rows cover values above the range and below it. The layout group falls back to 1, unlike the
// others, which fall back to 0.
INSTANTIATE_TEST_SUITE_P(Values, BadPreferenceTest,
                         ::testing::Values(BadPrefCase{"SkinTooLarge", "ChosenPlumbo", 99, 0},
                                           BadPrefCase{"SkinNegative", "ChosenPlumbo", -1, 0},
                                           BadPrefCase{"StageNegative", "CurrentStage", -3, 0},
                                           BadPrefCase{"LayoutGroupTooLarge", "LayoutGroupIndex", 9, 1},
                                           BadPrefCase{"LoopsNegative", "Loops", -2, 0}),
                         [](const ::testing::TestParamInfo<BadPrefCase>& info) { return info.param.name; });

TEST_F(GManagerStartTest, LosingFocusDuringAMatchPausesIt) {
  GManager* gm = StartRegularMatch();
  ASSERT_NE(gm, nullptr);
  // The match has to be running first, since the test is about losing focus during play and not
  // during the countdown.
  ASSERT_TRUE(RunUntil([] { return GameLogic::gameRunning; }, 15.0));
  engine.SendApplicationFocus(false);
  EXPECT_EQ(eng::Time::timeScale(), 0.0f);
  ASSERT_TRUE(gm->matchCanvas->pausePanel);
  EXPECT_TRUE(gm->matchCanvas->pausePanel->activeSelf());
  engine.SendApplicationFocus(true);
  EXPECT_EQ(eng::Time::timeScale(), 0.0f) << "regaining focus leaves the pause screen up";
}

// The event carries the wanted state: true stops time and false sets the scale back to 1.
TEST_F(GManagerStartTest, PublishingPauseNotificationStopsAndResumesTime) {
  GManager* gm = StartRegularMatch();
  ASSERT_NE(gm, nullptr);
  VelkWrapper::PauseGameMusicEvent.Raise(true);
  EXPECT_EQ(eng::Time::timeScale(), 0.0f);
  VelkWrapper::PauseGameMusicEvent.Raise(false);
  EXPECT_EQ(eng::Time::timeScale(), 1.0f);
}

TEST_F(GManagerStartTest, ResetGameReloadsTheSceneWithAFreshRegistry) {
  GManager* gm = StartRegularMatch();
  ASSERT_NE(gm, nullptr);
  // A scale other than 1 is set first, so the check below shows that the reset restores it.
  eng::Time::SetTimeScale(0.5f);
  gm->ResetGame(true);
  EXPECT_EQ(eng::Time::timeScale(), 1.0f);
  // These checks run in the old scene, before any frame passes: the reset itself empties the
  // registry and the scores, so the next scene does not inherit dead entries.
  EXPECT_TRUE(GameLogic::currentPlayers.Empty());
  EXPECT_TRUE(gm->gameState->playerScores->size() == 0);
  EXPECT_TRUE(gm->loadingScreenCtrl->shown());
  EXPECT_FALSE(gm->matchCanvas->gameObject()->activeSelf());
  ASSERT_TRUE(RunUntil([gm] { return GManager::Instance && GManager::Instance.get() != gm; }, 2.0));
  ASSERT_TRUE(RunUntil([] { return GManager::Instance->LocalPlayer() != nullptr; }, 2.0));
  // The first match used up the start request, so nothing is left to skip the lobby.
  EXPECT_TRUE(GManager::Instance->lobby->shown()) << "after a reload without a start request: the lobby";
  EXPECT_EQ(GameLogic::currentPlayers.Count(), 1u);
}

TEST_F(GManagerStartTest, EnablePlayerMovementWaitsInScaledTime) {
  ClearTutorial();
  ASSERT_TRUE(BootToLobby());
  GManager* gm = GManager::Instance.get();
  PlayerState* local = gm->LocalPlayer();
  ASSERT_TRUE(local && local->Move());
  local->Move()->canMove = false;
  // The wait of 0.5 seconds is checked at 0.3 and at 0.6, which leaves room on both sides for
  // frame rounding.
  gm->StartRoutine(gm->EnablePlayerMovement(local, 0.5f));
  engine.RunSeconds(0.3, spine_test::kDt);
  EXPECT_FALSE(local->Move()->canMove);
  engine.RunSeconds(0.3, spine_test::kDt);
  EXPECT_TRUE(local->Move()->canMove);
}

TEST_F(GManagerStartTest, SmallQueriesAndStaticNotificationsAreSafe) {
  // Raising the notifications needs no listener.
  GManager::OnMissionStart.Raise("Level 1 - Kitchen", false);
  GManager::OnMissionFailed.Raise(0, "m", "Fall", false, false, 0, 0, 0);
  GManager::OnMissionCompleted.Raise(1, "m", false, 0, 0, 0);
  GManager::OnArenaGameOver.Raise();
  GManager::RefreshGuidingArrows.Raise({});
  ClearTutorial();
  ASSERT_TRUE(BootToLobby());
  GManager* gm = GManager::Instance.get();
  // The number is random, so many draws are checked against both limits instead of a single value.
  for (int i = 0; i < 200; ++i) {
    const int n = gm->GetRandomNumber();
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 9998);
  }
  // The counters get different values, so a reset that misses one leaves a sum other than zero:
  // forgetting the last would leave 4.
  gm->helicopterPUCount = 2;
  gm->fastPUCount = 3;
  gm->ironPUCount = 4;
  gm->ResetPUCounters();
  EXPECT_EQ(gm->helicopterPUCount + gm->fastPUCount + gm->ironPUCount, 0);
  EXPECT_EQ(gm->GetLayoutIndex(), gm->stageController->layoutIndex);
  EXPECT_EQ(gm->GetPowerUpSpawnPoints().size(), gm->stageController->StageRefs()->puSpawnPoints.size());
  EXPECT_EQ(gm->GetPlayerTotalRegular(), 10);
  EXPECT_EQ(gm->GetTutorialStage(), TutorialStage::NotTutorial);
  EXPECT_EQ(gm->Cam(), gm->followCam.get());
  EXPECT_EQ(gm->MatchCanvas(), gm->matchCanvas.get());
  EXPECT_FLOAT_EQ(gm->StartTime(), 6.0f);
}

TEST_F(GManagerStartTest, APlayerKilledDuringTheCountdownLosesOnceTheMatchStarts) {
  GManager* gm = StartRegularMatch();
  ASSERT_NE(gm, nullptr);
  // The case depends on the death coming before "go", so the test stops if the match is already
  // running.
  ASSERT_FALSE(GameLogic::gameRunning) << "still counting down";
  PlayerState* local = gm->LocalPlayer();
  ASSERT_NE(local, nullptr);
  // The player is out before the match runs, so no loss can be handled yet. It has to be picked up
  // when the running flag is set, or the match would go on without a player.
  local->DisablePlayer(DeathCause::Trap, TrapTypes::Smash);
  ASSERT_TRUE(RunUntil([] { return GameLogic::gameRunning; }, 20.0)) << "the countdown still ends";
  ASSERT_TRUE(RunUntil([&] { return gm->matchEnded; }, 10.0)) << "the loss ends the match";
  EXPECT_FALSE(gm->_win);
  EXPECT_FALSE(GameLogic::gameRunning);
}

TEST_F(GManagerStartTest, BotSpawnPointIsTenUnitsAwayOrTheFarthestDrawnOnASmallStage) {
  ClearTutorial();
  ASSERT_TRUE(BootToLobby());
  GManager* gm = GManager::Instance.get();
  const eng::Vec3 player(0, 0, 0);
  // A stage with room: the first point 10 units away is taken at once.
  std::vector<eng::Vec3> draws = {{3, 0, 0}, {0, 0, 10.5f}, {20, 0, 0}};
  size_t next = 0;
  gm->botSpawnSampler = [&] { return draws[std::min(next++, draws.size() - 1)]; };
  // The first draw is only 3 units away and is passed over; the second, at 10.5, is accepted.
  EXPECT_EQ(gm->FindBotSpawnPoint(player), eng::Vec3(0, 0, 10.5f));
  // Two draws were made, so the third point was never asked for although it lies farther away.
  EXPECT_EQ(next, 2u);
  // A small round stage: nothing is 10 units away, so the farthest of the draws is used.
  next = 0;
  int k = 0;
  gm->botSpawnSampler = [&] {
    ++k;
    // Only the 37th draw is 9 units away and the rest are at 2, so the result shows that the best
    // draw is remembered and not simply the last one.
    return eng::Vec3(k == 37 ? 9.0f : 2.0f, 0, 0);
  };
  EXPECT_EQ(gm->FindBotSpawnPoint(player), eng::Vec3(9, 0, 0));
  // The search cannot stop at the best draw, because it does not know that nothing farther will
  // follow.
  EXPECT_GT(k, 37) << "it kept drawing before giving up";
}

TEST_F(GManagerStartTest, MatchStartIsTracedWithEveryCharacter) {
  // The trace is opened before the match starts, since the event is written during the boot that
  // StartRegularMatch runs.
  ASSERT_TRUE(MatchTrace::Open(dir.File("trace.jsonl")));
  MatchTrace::SetKeepInMemory(true);
  GManager* gm = StartRegularMatch();
  MatchTrace::Close();
  const std::string lines = MatchTrace::memory();
  // The lines are copied and the memory trace is switched off before the first assertion after the
  // boot, so a failure there does not leave it on for other tests.
  MatchTrace::SetKeepInMemory(false);
  ASSERT_NE(gm, nullptr);
  nlohmann::json start;
  size_t pos = 0;
  while (pos < lines.size()) {
    const size_t end = lines.find('\n', pos);
    // The last argument turns exceptions off, so a line that is not valid JSON comes back as
    // discarded and is skipped.
    auto j = nlohmann::json::parse(lines.substr(pos, end - pos), nullptr, false);
    if (!j.is_discarded() && j.value("event", "") == "match_start") start = j;
    // A last line without a newline is still parsed, because substr cuts the length to what is
    // left; only then does the loop end.
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  // A default json value is null, so this fails when no line matched the event.
  ASSERT_FALSE(start.is_null()) << "a match_start event is written";
  EXPECT_EQ(start["mode"], "Regular");
  EXPECT_EQ(start["tutorial_stage"], "NotTutorial");
  EXPECT_EQ(start["player_count"], 10);
  EXPECT_EQ(start["level"], MatchView::LevelNumber());
  EXPECT_EQ(start["stage"], StageController::SelStageData.stageName);
  ASSERT_EQ(start["characters"].size(), 10u);
  int bots = 0;
  for (const auto& c : start["characters"]) {
    // Counting the bots this way means that the tenth entry has to be the player.
    bots += c["is_bot"].get<bool>() ? 1 : 0;
    EXPECT_TRUE(c.contains("displayed_name"));
    EXPECT_TRUE(c.contains("skin"));
    EXPECT_EQ(c["position"].size(), 3u);
  }
  EXPECT_EQ(bots, 9);
  // The entries start with the player, so index 1 is the first bot, which wears colour 1.
  EXPECT_EQ(start["characters"][1]["colour_index"], 1);
}

}  // namespace
