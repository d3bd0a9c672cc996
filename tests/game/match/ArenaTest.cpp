// The arena on the real scenes: a dead bot's replacement, the local player's respawn or loss by its growth and
// the clock, the clock ending the match with its podium panel, the ranking by growth and the arena level.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GManagerTestSupport.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"
#include "game/characters/PlayerState.h"
#include "game/characters/PowerUpSpawner.h"
#include "game/core/DataHolder.h"
#include "game/core/GameLogic.h"
#include "game/screens/ArenaPedestal.h"
#include "game/screens/MatchView.h"
#include "game/screens/TopPlayersView.h"
#include "game/screens/UIGuidingArrow.h"

namespace {

using spine_test::SpineTest;

// A null player or one without a name label gives an empty text, so callers can compare names
// without checking first.
std::string NameOf(const PlayerState* p) { return p && p->playerName ? p->playerName->text : ""; }

// Living bots only, in registry order, collected anew on each call. A list taken before a death
// goes stale, because the dead bot leaves the registry and its replacement is another object.
std::vector<PlayerState*> Bots() {
  std::vector<PlayerState*> out;
  for (PlayerState* p : GameLogic::currentPlayers.Players())
    if (p->IsBot() && !p->isDisabled) out.push_back(p);
  return out;
}

// Returns the first match in the registry and does not skip disabled characters. That serves both
// uses: a replacement is found under the dead bot's name, and a bot killed after the match's end
// is still found as itself.
PlayerState* FindByName(const std::string& name) {
  for (PlayerState* p : GameLogic::currentPlayers.Players())
    if (NameOf(p) == name) return p;
  return nullptr;
}

class ArenaTest : public SpineTest {
 protected:
  /// Boots, enters the arena from the lobby and runs until "go". `characters` > 0 fixes the count of the match
  /// (one difficulty range of that many characters).
  GManager* StartArena(int characters = 0, float playTime = 75.0f) {
    ClearTutorial();
    if (!BootToLobby()) return nullptr;
    // Has to run between the boot, which creates the holder, and the mode switch, which starts the
    // match that reads it. Equal minimum and maximum leave no choice of count: 6 gives exactly six
    // characters. With 0 the loaded ranges stay as they are.
    if (characters > 0) {
      DiffRange range;
      range.levelStart = 0;
      range.levelEnd = 1000;
      range.difficultySettings.minPlumboCount = characters;
      range.difficultySettings.maxPlumboCount = characters;
      range.difficultySettings.arenaPlayTime = playTime;
      range.difficultySettings.powerUpsCount = 2;
      range.difficultySettings.powerUpRespawnTime = 5.0f;
      range.difficultySettings.powerUpUsedFast = true;
      // The whole list is replaced, so a stored arena level from 0 to 1000 can only land in this
      // one range.
      DataHolder::Instance->arenaDifficulty.diffRanges = {range};
    }
    GManager::Instance->SwitchGameMode();
    const bool started = RunUntil(
        [] {
          // Fetched again on each poll, because the switch brings up another scene with its own
          // manager and a pointer taken earlier would go stale. The mode check keeps the lobby's
          // regular manager from ending the wait.
          GManager* gm = GManager::Instance.get();
          return gm && gm->gameMode == GameMode::Arena && GameLogic::gameRunning;
        },
        30.0);
    // Null after a failed boot or when "go" does not come within 30 seconds, so each test asserts
    // the result before using it.
    return started ? GManager::Instance.get() : nullptr;
  }

  static void Kill(PlayerState* p) { p->DisablePlayer(DeathCause::Trap, TrapTypes::HorizontalSlice); }
};

TEST_F(ArenaTest, ADeadBotIsReplacedInTheSameFrameWithItsIdentityAwayFromThePlayer) {
  GManager* gm = StartArena();
  ASSERT_NE(gm, nullptr);
  ASSERT_TRUE(gm->arenaTimerCoro.running()) << "the clock runs from \"go\"";
  PlayerState* local = gm->LocalPlayer();
  ASSERT_NE(local, nullptr);
  // Both counts are taken once, before the loop. A replacement that adds or loses a character
  // would therefore show up in a later round even if a single round looked right.
  const size_t count = GameLogic::currentPlayers.Count();
  const int remaining = GameLogic::remainingPlayer;

  // Three deaths in a row, each bot with another growth: the replacement keeps half of it.
  for (int growth : {0, 5, 8}) {
    // Collected again in each round, since the previous victim is gone from the registry and must
    // not be picked twice.
    std::vector<PlayerState*> bots = Bots();
    ASSERT_FALSE(bots.empty());
    PlayerState* dead = bots.front();
    dead->timesGrown = growth;
    // The identity is copied before the kill, so the checks compare the replacement with the bot
    // as it was alive. The pointer to the dead bot is used only until the frame at the end of the
    // round.
    const std::string name = NameOf(dead);
    const std::string objectName = dead->gameObject()->name();
    const PlumboType skin = dead->ChosenPlumbo();
    const eng::Color colour = dead->PlayerColor();
    const auto flag = dead->playerFlag->sprite;
    Kill(dead);

    // No frame has run: the replacement is already in the registry and the dead bot is not.
    PlayerState* fresh = FindByName(name);
    ASSERT_NE(fresh, nullptr) << name;
    EXPECT_NE(fresh, dead);
    EXPECT_EQ(GameLogic::currentPlayers.Find(dead->gameObject()), nullptr) << "the dead bot left the registry";
    EXPECT_EQ(GameLogic::currentPlayers.Count(), count) << "one out, one in";
    EXPECT_EQ(GameLogic::remainingPlayer, remaining) << "the arena is not decided by survivors";
    EXPECT_EQ(fresh->gameObject()->name(), objectName);
    EXPECT_EQ(fresh->ChosenPlumbo(), skin);
    EXPECT_EQ(fresh->PlayerColor(), colour);
    EXPECT_EQ(fresh->playerFlag->sprite, flag);
    // Whole-number halving: growths of 0, 5 and 8 leave 0, 2 and 4. The odd 5 pins down that the
    // half is rounded down.
    EXPECT_EQ(fresh->timesGrown, growth / 2) << "smaller than the dead bot";
    EXPECT_FALSE(fresh->isDisabled);
    EXPECT_GE(glm::distance(fresh->transform()->position(), local->transform()->position()), 10.0f);
    ASSERT_NE(fresh->arrow(), nullptr) << "a guiding arrow for the new bot";
    ASSERT_NE(fresh->arrow()->GetComponent<UIGuidingArrow>(), nullptr);
    EXPECT_EQ(fresh->arrow()->GetComponent<UIGuidingArrow>()->Target(), fresh->transform());
    engine.Frame(spine_test::kDt);
  }
  EXPECT_TRUE(GameLogic::gameRunning) << "deaths of bots never end an arena match";
  // Every arrow listens to the ranking notification while the match manager lives, and only then.
  const size_t listening = GManager::RefreshGuidingArrows.count();
  EXPECT_GE(listening, Bots().size());
  // The reference turns empty once the manager is destroyed, which the raw pointer cannot tell.
  // Waiting for that and for the next manager's player makes sure the listeners are counted after
  // the old scene is torn down, not in the middle of it.
  eng::Ref<GManager> old(gm);
  gm->ResetGame(false);
  ASSERT_TRUE(RunUntil([&old] { return !old && GManager::Instance && GManager::Instance->LocalPlayer(); }, 10.0));
  EXPECT_LT(GManager::RefreshGuidingArrows.count(), listening) << "the old scene's arrows let go";
}

// One death of the local player and its expected outcome. The two flags are never both true; both
// false stands for the regular loss, where the game is over first and the match ends later.
struct PlayerDeathCase {
  std::string name;
  int timesGrown;
  float timeLeft;
  bool respawns;
  bool endsAtOnce;
};
void PrintTo(const PlayerDeathCase& c, std::ostream* os) { *os << c.name; }

// Joins the arena start with the table of cases, so each row boots and plays its own match.
class ArenaPlayerDeathTest : public ArenaTest, public ::testing::WithParamInterface<PlayerDeathCase> {};

TEST_P(ArenaPlayerDeathTest, GrowthAndTheClockDecideBetweenRespawnLossAndEnd) {
  const PlayerDeathCase& c = GetParam();
  GManager* gm = StartArena();
  ASSERT_NE(gm, nullptr);
  // The table below is worked out for a threshold of 3 and a factor of one half. If the content
  // changes, these checks fail first and point at the cause instead of at a puzzling outcome.
  ASSERT_EQ(DataHolder::Instance->minimumTimesGrownForRespawn.value, 3);
  ASSERT_FLOAT_EQ(DataHolder::Instance->sizeReductionFactor.value, 0.5f);
  PlayerState* old = gm->LocalPlayer();
  ASSERT_NE(old, nullptr);
  // Kept only as a key for the registry lookup further down; by then the object may be destroyed,
  // so it must not be dereferenced.
  eng::GameObject* oldObject = old->gameObject();  // the old character is destroyed on the way
  old->timesGrown = c.timesGrown;
  old->score.Set(4);
  // Set before the kill, since the choice between a respawn, a loss and an immediate end depends
  // on the time left at the moment of death.
  gm->arenaTimeLeft = c.timeLeft;
  const int levelBefore = eng::PlayerPrefs::GetInt("ArenaLevelReached", 0);
  Kill(old);
  engine.Frame(spine_test::kDt);
  engine.Frame(spine_test::kDt);

  if (c.endsAtOnce) {
    EXPECT_TRUE(gm->matchEnded) << "too small with the end near: the match ends at once";
    EXPECT_FALSE(gm->_win) << "the dead player is not ranked";
    for (PlayerState* p : gm->SortPlayersByGrowth()) EXPECT_NE(p, old);
    EXPECT_EQ(eng::PlayerPrefs::GetInt("ArenaLevelReached", 0), levelBefore);
    return;
  }
  // Growth 2 with 40 seconds left lands here. The order matters: the game is over within two
  // frames, while the match itself ends only after the loss steps, within ten seconds.
  if (!c.respawns) {
    EXPECT_TRUE(gm->gameOver) << "the regular loss steps follow";
    EXPECT_FALSE(gm->matchEnded) << "the loss camera and the offer come first";
    ASSERT_TRUE(RunUntil([gm] { return gm->matchEnded; }, 10.0)) << "the loss ends the arena match";
    EXPECT_FALSE(gm->_win);
    EXPECT_TRUE(gm->matchCanvas->arenaPanel.arenaPedestalAnimCtrl->gameObject()->activeSelf())
        << "the podium is set up on a loss too";
    return;
  }

  // Grown enough: back after a second with half the growth, the kill count kept, and protected for a while.
  EXPECT_FALSE(gm->gameOver);
  ASSERT_TRUE(RunUntil([old] { return GManager::Player.get() && GManager::Player.get() != old; }, 2.0));
  PlayerState* fresh = GManager::Player.get();
  EXPECT_EQ(gm->LocalPlayer(), fresh);
  // The same halving as for bots: 7 gives 3, 4 gives 2 and 3 gives 1.
  EXPECT_EQ(fresh->timesGrown, c.timesGrown / 2);
  EXPECT_EQ(fresh->score.Value(), 4) << "the kill count continues";
  EXPECT_FALSE(fresh->canBeHit);
  EXPECT_TRUE(fresh->isFireProof) << "the respawn protection";
  EXPECT_EQ(GameLogic::currentPlayers.Find(oldObject), nullptr);
  EXPECT_NE(GameLogic::currentPlayers.Find(fresh->gameObject()), nullptr);
  EXPECT_FALSE(gm->matchEnded);
  // A power-up is always offered near the respawned player.
  bool offered = false;
  // Entries can be empty, hence the null check. One power-up within 25 units is enough; which kind
  // it is does not matter.
  for (const auto& g : gm->powerUpSpawner->currentActivePowerUps)
    if (g && glm::distance(g->transform()->position(), fresh->transform()->position()) < 25.0f) offered = true;
  EXPECT_TRUE(offered);
  // The condition is never true, so this simply plays 4.2 seconds, just past the 4 seconds of
  // protection. The cases with 2.0 and 1.5 seconds left run out of time during this wait, the one
  // with 40 does not.
  RunUntil([] { return false; }, 4.2);
  if (c.timeLeft < 4.0f) {
    EXPECT_TRUE(gm->matchEnded) << "the clock still ends the match after the respawn";
    EXPECT_FALSE(GameLogic::gameRunning) << "and the respawn's countdown does not start it again";
    EXPECT_NE(gm->Phase(), MatchPhase::Running);
  } else {
    EXPECT_FALSE(gm->matchEnded);
    EXPECT_TRUE(fresh->canBeHit) << "hits land again 4 s after the respawn";
  }
}

// The growths sit around the threshold of 3: exactly 3 still respawns, 2 does not. For a small
// player the clock then decides, with 40 seconds left leading to the regular loss and 5 ending the
// match at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArenaPlayerDeathTest,
    ::testing::Values(PlayerDeathCase{"GrownEnoughRespawns", 7, 40.0f, true, false},
                      PlayerDeathCase{"GrownEnoughWithTwoSecondsLeftRespawns", 3, 2.0f, true, false},
                      PlayerDeathCase{"GrownEnoughWithTheEndDuringTheRespawnCountdown", 4, 1.5f, true, false},
                      PlayerDeathCase{"SmallWithTimeLeftLoses", 2, 40.0f, false, false},
                      PlayerDeathCase{"SmallWithFiveSecondsLeftEndsAtOnce", 1, 5.0f, false, true}),
    [](const auto& info) { return info.param.name; });

class ArenaPodiumTest : public ArenaTest, public ::testing::WithParamInterface<int> {};

TEST_P(ArenaPodiumTest, TheClockEndsTheMatchWithThePodiumOfTheMostGrown) {
  const int ranked = GetParam();
  // The match starts with at least four characters, so for two or three ranked ones the surplus is
  // taken out by the loop below.
  GManager* gm = StartArena(std::max(ranked, 4));
  ASSERT_NE(gm, nullptr);
  // Fewer ranked characters than the match started with: the extra bots leave the registry.
  while (static_cast<int>(GameLogic::currentPlayers.Count()) > ranked) {
    PlayerState* bot = Bots().back();
    // Taken out directly instead of killed: a killed bot is replaced at once, so the count would
    // never fall and the loop would not end. Leaving the registry before the destruction makes the
    // count drop immediately.
    GameLogic::currentPlayers.Remove(bot->gameObject());
    eng::Destroy(bot->gameObject());
  }
  engine.Frame(spine_test::kDt);
  int g = 0;
  // Steps of 7 modulo 11 give 0, 7, 3, 10, 6, 2, 9, 5, 1, 8 for ten characters. No value repeats,
  // so the expected places have no ties and do not hang on how the sort treats equals.
  for (PlayerState* p : GameLogic::currentPlayers.Players()) p->timesGrown = (g++ * 7) % 11;
  const std::vector<PlayerState*> expected = gm->SortPlayersByGrowth();
  ASSERT_EQ(static_cast<int>(expected.size()), ranked);
  std::vector<std::string> names;
  // The panel calls the local player "You" and bots by their names; a place nobody holds stays
  // blank.
  for (size_t i = 0; i < 3; ++i)
    names.push_back(i >= expected.size() ? "" : expected[i]->IsBot() ? NameOf(expected[i]) : "You");

  gm->arenaTimeLeft = 1.0f;
  ASSERT_TRUE(RunUntil([gm] { return gm->matchEnded; }, 3.0)) << "the clock ends the match";
  EXPECT_LE(gm->arenaTimeLeft, 0.0f);
  EXPECT_FALSE(gm->arenaTimerCoro.running());
  EXPECT_FALSE(gm->matchCanvas->timerHolder->activeSelf());
  EXPECT_FALSE(gm->topPlayersView->gameObject()->activeSelf()) << "the live board goes at the end";
  const ArenaGameEnd& panel = gm->matchCanvas->arenaPanel;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(panel.winningPlayerNames[i]->text, names[i]) << "place " << i + 1;
    if (i < expected.size()) {
      EXPECT_EQ(panel.winningFlags[i]->sprite, expected[i]->playerFlag->sprite);
    }
  }
  ArenaPedestal* podium = panel.arenaPedestalAnimCtrl.get();
  ASSERT_NE(podium, nullptr);
  EXPECT_TRUE(podium->gameObject()->activeSelf());
  EXPECT_EQ(podium->thirdPlacePlayer.get() != nullptr, ranked >= 3) << "an empty third spot with two ranked";
  // The arena card shows what the podium camera draws (the game scene's build wakes it late).
  auto* podiumCam = podium->gameObject()->GetComponentInChildren<ArenaPedestalCamera>(true);
  ASSERT_NE(podiumCam, nullptr);
  ASSERT_TRUE(podiumCam->texture);
  // Searches inactive children too, and compares the texture object itself, so a picture that
  // merely looks alike does not count.
  bool shown = false;
  for (eng::Image* img : gm->matchCanvas->gameObject()->GetComponentsInChildren<eng::Image>(true))
    if (img->sprite && img->sprite->texture == podiumCam->texture) shown = true;
  EXPECT_TRUE(shown) << "the podium picture is the podium camera's texture";
  EXPECT_EQ(podiumCam->GetComponent<eng::Camera>()->targetTexture, podiumCam->texture);
  EXPECT_EQ(gm->_win, expected.front() == GManager::Player.get());
}

// Fewer than the podium has places, exactly as many, and more.
INSTANTIATE_TEST_SUITE_P(RankedCharacters, ArenaPodiumTest, ::testing::Values(2, 3, 10));

TEST_F(ArenaTest, TheRankingSortsByGrowthAndLeavesOutADeadPlayer) {
  GManager* gm = StartArena(6);
  ASSERT_NE(gm, nullptr);
  std::vector<PlayerState*> all = GameLogic::currentPlayers.Players();
  ASSERT_EQ(all.size(), 6u);
  const int growth[] = {4, 9, 1, 9, 0, 6};  // a tie at the top
  for (size_t i = 0; i < all.size(); ++i) all[i]->timesGrown = growth[i];
  const std::vector<PlayerState*> sorted = gm->SortPlayersByGrowth();
  ASSERT_EQ(sorted.size(), 6u);
  // Only the falling order is checked. Which of the two characters with growth 9 comes first is
  // left open.
  for (size_t i = 1; i < sorted.size(); ++i) EXPECT_GE(sorted[i - 1]->timesGrown, sorted[i]->timesGrown);
  EXPECT_EQ(sorted[0]->timesGrown, 9);
  EXPECT_EQ(sorted[1]->timesGrown, 9);

  PlayerState* local = gm->LocalPlayer();
  // Only the flag is set, without the steps of a real death, so the registry still holds six and
  // the missing entry can only come from the ranking's own filter. The flag is put back before the
  // scene goes on.
  local->isDisabled = true;
  const std::vector<PlayerState*> withoutPlayer = gm->SortPlayersByGrowth();
  EXPECT_EQ(withoutPlayer.size(), 5u);
  EXPECT_EQ(std::find(withoutPlayer.begin(), withoutPlayer.end(), local), withoutPlayer.end());
  local->isDisabled = false;
}

TEST_F(ArenaTest, OnlyAWinRaisesTheArenaLevel) {
  GManager* gm = StartArena(5);
  ASSERT_NE(gm, nullptr);
  const int before = eng::PlayerPrefs::GetInt("ArenaLevelReached", 0);
  // A loss: a bot has grown most.
  Bots().front()->timesGrown = 20;
  gm->arenaTimeLeft = 0.5f;
  ASSERT_TRUE(RunUntil([gm] { return gm->matchEnded; }, 3.0));
  EXPECT_FALSE(gm->_win);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("ArenaLevelReached", 0), before);
  gm->HandleArenaGameOver();  // a second end (a declined revive after the clock) changes nothing
  EXPECT_EQ(eng::PlayerPrefs::GetInt("ArenaLevelReached", 0), before);
  // Deaths behind the results bring nobody back and start no loss.
  const size_t count = GameLogic::currentPlayers.Count();
  PlayerState* late = Bots().front();
  const std::string lateName = NameOf(late);
  Kill(late);
  Kill(gm->LocalPlayer());
  RunUntil([] { return false; }, 1.5);
  EXPECT_EQ(GameLogic::currentPlayers.Count(), count);
  EXPECT_EQ(FindByName(lateName), late) << "no replacement after the end";
  EXPECT_FALSE(gm->gameOver) << "no loss sequence after the end";

  // The next arena match, won.
  gm->SwitchGameMode();
  // The finished match was an arena match as well, so the mode alone proves nothing here; the wait
  // relies on the game having stopped at the end and running again at the next "go". The manager
  // is fetched anew afterwards.
  ASSERT_TRUE(RunUntil(
      [] { return GManager::Instance && GManager::Instance->gameMode == GameMode::Arena && GameLogic::gameRunning; },
      30.0));
  gm = GManager::Instance.get();
  gm->LocalPlayer()->timesGrown = 20;
  gm->arenaTimeLeft = 0.5f;
  ASSERT_TRUE(RunUntil([gm] { return gm->matchEnded; }, 3.0));
  EXPECT_TRUE(gm->_win);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("ArenaLevelReached", 0), before + 1);
}

TEST_F(ArenaTest, TheLiveBoardFollowsDeathsAndTheSpawnerRuns) {
  GManager* gm = StartArena(6);
  ASSERT_NE(gm, nullptr);
  TopPlayersView* board = gm->topPlayersView.get();
  ASSERT_NE(board, nullptr);
  EXPECT_TRUE(board->gameObject()->activeSelf());
  ASSERT_EQ(board->entries.size(), 3u);
  ASSERT_NE(gm->powerUpSpawner.get(), nullptr);
  EXPECT_TRUE(gm->powerUpSpawner->shouldSpawn) << "power-ups spawn in an arena match";

  std::vector<PlayerState*> bots = Bots();
  bots[0]->timesGrown = 12;
  // The victim is not the most grown bot, because that one has to stay alive to take first place.
  Kill(bots[1]);  // any death refreshes the board
  EXPECT_EQ(board->topPlayer.get(), bots[0]);
  // The entries run from the last place to the first, so index 2 holds the leader. The board
  // writes names in capitals; the character goes through an unsigned type because toupper is
  // undefined for negative values.
  EXPECT_EQ(board->entries[2]->playerName->text, [&] {
    std::string s = NameOf(bots[0]);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return s;
  }());
  EXPECT_EQ(board->entries[2]->placement->text, "1");
}

TEST_F(ArenaTest, ThePlayersPickUpsAreCountedForTheMissionEventsBotsAreNot) {
  GManager* gm = StartArena(5);
  ASSERT_NE(gm, nullptr);
  gm->powerUpSpawner->shouldSpawn = false;  // only the power-ups placed here
  PlayerState* local = gm->LocalPlayer();
  PlayerState* bot = Bots().front();
  const int before = gm->fastPUCount;
  gm->powerUpSpawner->CreatePowerUp(PowerUpType::FastWurst, local->transform()->position() + eng::Vec3(0, 0.75f, 0));
  // The bot gets another kind than the player, so each counter can be blamed on one pick-up: the
  // fast one must rise by one and the iron one must stay at zero.
  gm->powerUpSpawner->CreatePowerUp(PowerUpType::IronWeeny, bot->transform()->position() + eng::Vec3(0, 0.75f, 0));
  // The result is left unchecked on purpose of the two expectations below, which tell which of the
  // pick-ups did not happen.
  RunUntil([&] { return local->powerUpState.isFast && bot->powerUpState.isIron; }, 1.0);
  EXPECT_TRUE(local->powerUpState.isFast);
  EXPECT_TRUE(bot->powerUpState.isIron);
  EXPECT_EQ(gm->fastPUCount, before + 1);
  EXPECT_EQ(gm->ironPUCount, 0) << "a bot's pick-up is not the player's";
}

}  // namespace
