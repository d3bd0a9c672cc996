// The player's standing at the end of real headless matches: the placement list with its cards, the counted wins
// and the games won, the skins earned at the match end, and the achievement set-up of the game scene.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "game/bots/AiController.h"
#include "game/characters/PlayerState.h"
#include "game/characters/PlumboSkins.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/match/GManager.h"
#include "game/screens/LeaderboardView.h"
#include "tests/game/bots/BotTestSupport.h"

using bots_test::BotTest;

namespace {

/// A card as the player reads it, from the top of the list.
struct Card {
  // Text exactly as shown on the card, so it is compared in the case the list displays.
  std::string name;
  std::string place;
  bool flagShown;
  // True when the name's colour equals kPlayerNameColour, which marks the local player's own row.
  bool yellow;
  // Compares all four fields, which lets a whole list be checked with a single EXPECT_EQ on
  // vectors.
  bool operator==(const Card&) const = default;
};
// Lets a failed comparison print readable cards, such as {YOU, 5, flag, yellow}.
std::ostream& operator<<(std::ostream& os, const Card& c) {
  return os << "{" << c.name << ", " << c.place << (c.flagShown ? ", flag" : "") << (c.yellow ? ", yellow" : "") << "}";
}
// Expected names are upper case although StartMatch creates the characters as "Bot1", "Bot2" and
// so on.
Card Bot(const std::string& name, int place) { return {name, std::to_string(place), true, false}; }
Card You(int place) { return {"YOU", std::to_string(place), true, true}; }

class StandingsTest : public BotTest {
 protected:
  // Builds only what the standings need: a floor, a tagged camera, the manager and the list. The
  // manager's references are assigned by hand here, since no scene file is loaded.
  void SetUp() override {
    BotTest::SetUp();
    BuildFloor();
    eng::GameObject* camObj = eng::GameObject::Create("Main Camera");
    camObj->SetTag("MainCamera");
    camObj->AddComponent<eng::Camera>()->fieldOfView = 60.0f;
    eng::GameObject* m = eng::GameObject::Create("GManager");
    manager = m->AddComponent<GManager>();
    manager->mainCamera = camObj->GetComponent<eng::Camera>();
    manager->plumboSkins = PlumboSkins::Default();
    eng::GameObject* boardObj = BuildLeaderboardView(nullptr);
    board = boardObj->GetComponent<LeaderboardView>();
    manager->leaderboardView = board;
  }
  // The subscription and the two static pointers are dropped before the base fixture tears down,
  // so that no later test starts with a player or manager from this one.
  void TearDown() override {
    deathSub.Dispose();
    GManager::Player = nullptr;
    GManager::Instance = nullptr;
    BotTest::TearDown();
  }

  // Puts the player at the origin and the bots evenly on a circle of radius 8. With 7 bots they
  // stand about 51 degrees apart and Bot1 is at (8, 0, 0). With 0 bots the loop is skipped, so the
  // division by the count is not reached.
  void StartMatch(int bots) {
    player = MakeCharacter("Player", {0, 0, 0}, false);
    GiveFlag(player);
    manager->SetLocalPlayer(player);
    GManager::Player = player;
    for (int i = 0; i < bots; ++i) {
      const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(bots);
      PlayerState* b = MakeBot("Bot" + std::to_string(i + 1), {8 * std::cos(angle), 0, 8 * std::sin(angle)});
      GiveFlag(b);
      // The parameter hides the member of the same name, hence this->. The vector keeps spawn
      // order, so bots[0] is "Bot1".
      this->bots.push_back(b);
    }
    Frames(2);
    GameLogic::gameRunning = true;
    // The player counts too: 7 bots give 8 remaining, which is also the last place in the lists
    // below.
    GameLogic::remainingPlayer = bots + 1;
    manager->tutorialStage = TutorialStage::NotTutorial;
    deathSub = manager->SubscribeDeaths();
    for (PlayerState* b : this->bots) {
      // Bots stand still and cannot attack, so the tests decide who falls and in what order
      // through Kill.
      b->AiMove()->state = AiState::Stand;
      b->AiMove()->canAttack = false;
      b->AiMove()->Init();
    }
  }

  // Gives a character a flag renderer with a plain white sprite. The player and the bots all get
  // one, which is why each expected card has its flag shown.
  static void GiveFlag(PlayerState* p) {
    eng::GameObject* f = eng::GameObject::Create("Flag", p->transform());
    auto* r = f->AddComponent<eng::SpriteRenderer>();
    r->sprite = eng::Sprite::Create(eng::Texture::White());
    p->playerFlag = r;
  }

  // The attacker is written before the player is disabled, so it is in place when the death is
  // handled. A null killer also clears an earlier attacker. The two frames keep successive deaths
  // apart, which matters because places follow the order of falling.
  void Kill(PlayerState* p, PlayerState* killer = nullptr) {
    p->attacker = killer;
    p->DisablePlayer(DeathCause::Fall, nullptr, KillEffect::fall, nullptr);
    Frames(2);
  }

  /// The cards from the top of the list.
  std::vector<Card> Cards() const {
    // Follows the order of the container's children, which is the order of the list. Children
    // without a card component are skipped.
    std::vector<Card> out;
    for (eng::Transform* t : board->cointainer->children()) {
      auto* c = t->gameObject()->GetComponent<LeaderboardCardView>();
      if (!c) continue;
      out.push_back({c->playerName->text, c->placement->text, c->flag->gameObject()->activeSelf(),
                     c->playerName->color == kPlayerNameColour});
    }
    return out;
  }
  bool BoardShown() const { return board->gameObject()->activeSelf(); }

  GManager* manager = nullptr;
  LeaderboardView* board = nullptr;
  PlayerState* player = nullptr;
  std::vector<PlayerState*> bots;
  eng::Subscription deathSub;
};

// With 8 in the match, Bot1 to Bot3 fall first and take places 8, 7 and 6. The player falls fourth
// and gets 5. The four survivors fill 1 to 4, with the latest spawned bot on top.
TEST_F(StandingsTest, ALossAfterThreeBotsReadsTheSurvivorsThenThePlayerThenTheFallen) {
  StartMatch(7);
  Kill(bots[0]);
  Kill(bots[1]);
  Kill(bots[2]);
  Kill(player, bots[5]);
  Seconds(1.0);
  EXPECT_FALSE(BoardShown()) << "the list comes 2 s after the end";
  Seconds(4.0);
  EXPECT_TRUE(BoardShown());
  EXPECT_EQ(Cards(), (std::vector<Card>{Bot("BOT7", 1), Bot("BOT6", 2), Bot("BOT5", 3), Bot("BOT4", 4), You(5),
                                        Bot("BOT3", 6), Bot("BOT2", 7), Bot("BOT1", 8)}));
}

TEST_F(StandingsTest, AWinPutsThePlayerFirstOverTheBotsInTheOrderTheyFell) {
  StartMatch(7);
  // These are indices, so 3 is Bot4, which falls first and ends in place 8, and 4 is Bot5, which
  // falls last and ends in place 2.
  for (int i : {3, 0, 6, 1, 5, 2, 4}) Kill(bots[static_cast<size_t>(i)], player);
  Seconds(6.0);
  ASSERT_TRUE(manager->_win);
  EXPECT_TRUE(BoardShown());
  EXPECT_EQ(Cards(), (std::vector<Card>{You(1), Bot("BOT5", 2), Bot("BOT3", 3), Bot("BOT6", 4), Bot("BOT2", 5),
                                        Bot("BOT7", 6), Bot("BOT1", 7), Bot("BOT4", 8)}));
}

TEST_F(StandingsTest, TheTutorialAndTheArenaKeepTheListHidden) {
  // Each pair has a single reason to hide the list: the first is a regular match in a tutorial
  // stage, the second an arena match outside the tutorial.
  for (auto [mode, stage] : {std::pair{GameMode::Regular, TutorialStage::BossStage},
                             std::pair{GameMode::Arena, TutorialStage::NotTutorial}}) {
    manager->gameMode = mode;
    manager->tutorialStage = stage;
    manager->ShowLeaderboard();
    EXPECT_FALSE(BoardShown()) << EnumName(mode) << " " << EnumName(stage);
  }
  // The counter-check: with both reasons gone, the same call does show the list, so the passes
  // above did not fail for want of a working board.
  manager->gameMode = GameMode::Regular;
  manager->tutorialStage = TutorialStage::NotTutorial;
  manager->ShowLeaderboard();
  EXPECT_TRUE(BoardShown());
}

TEST_F(StandingsTest, AWinCountsTowardsTheRankOnlyAfterTheTutorialButAlwaysAmongTheGamesWon) {
  struct Case {
    bool cleared;
    bool win;
    // Expected values of the stored "MatchesPlayed" and "TotalMatchesPlayed". A loss leaves both
    // at 0, so the second one counts wins despite its key.
    int matchesPlayed;
    int totalWon;
  };
  for (Case c : {Case{true, true, 1, 1}, Case{false, true, 0, 1}, Case{true, false, 0, 0}}) {
    // Emptying the store makes the expected numbers those of one match instead of running totals.
    // gameRunning is set again so that each GameEnd call starts from a running match.
    eng::PlayerPrefs::DeleteAll();
    eng::PlayerPrefs::SetString("PlayedOB", c.cleared ? "True" : "False");
    GameLogic::gameRunning = true;
    manager->GameEnd(c.win);
    SCOPED_TRACE(std::string(c.cleared ? "cleared" : "tutorial") + (c.win ? " win" : " loss"));
    EXPECT_EQ(eng::PlayerPrefs::GetInt("MatchesPlayed", 0), c.matchesPlayed);
    EXPECT_EQ(eng::PlayerPrefs::GetInt("TotalMatchesPlayed", 0), c.totalWon);
  }
}

TEST_F(StandingsTest, AKillSkinEarnedInALostMatchIsQueuedAtItsEnd) {
  eng::PlayerPrefs::SetString("PlayedOB", "True");
  // Starts two short of the goal, so the second kill reaches it. The player is then killed while
  // Bot3 still stands, which makes the match a loss.
  eng::PlayerPrefs::SetInt("PlayerKillsCount", 8);
  StartMatch(3);
  Kill(bots[0], player);
  Kill(bots[1], player);  // 10 kills in all: "Get 10 kills"
  Kill(player, bots[2]);
  Seconds(4.0);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("PlayerKillsCount", 0), 10);
  EXPECT_EQ(GameLogic::unlockedSkins, std::vector<PlumboType>{PlumboType::Banana});
  // The flag's key is the unlock condition with "Unlocked" appended directly, without a space.
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Get 10 killsUnlocked", 0), 1);
}

TEST_F(StandingsTest, TheFirstGameSceneSetsUpEverySkinsProgressAndTheDayCounter) {
  // The manager of the fixture was created on an empty store.
  for (const auto& [type, look] : PlumboSkins::Default()->looks) {
    if (type == PlumboType::Plumbo) continue;
    // The default of -1 separates a stored 0 from a key that was never written.
    EXPECT_EQ(eng::PlayerPrefs::GetInt(look.unlock.unlockCondition, -1), 0) << EnumName(type);
  }
  EXPECT_EQ(eng::PlayerPrefs::GetInt("HasAchievements", -1), 0);
  EXPECT_TRUE(eng::PlayerPrefs::HasKey("LastDayPlayed"));
  EXPECT_FALSE(eng::PlayerPrefs::HasKey("ConsecutiveDaysPlayed")) << "the first day writes no counter";
}

TEST_F(StandingsTest, AStoreWithTheFlagButNotTheKeysGetsTheMissingOnesAndKeepsItsProgress) {
  eng::PlayerPrefs::DeleteAll();
  eng::PlayerPrefs::SetInt("HasAchievements", 0);  // written alone by an earlier build
  eng::PlayerPrefs::SetInt("Get 10 kills", 7);
  // The fixture's manager did its set-up before the store was changed, so a second one is created
  // to run it again. It must fill in "Win 30 levels" with 0 and leave the 7 alone.
  auto* second = eng::GameObject::Create("GManager2")->AddComponent<GManager>();
  (void)second;
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Get 10 kills", -1), 7);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Win 30 levels", -1), 0);
}

TEST_F(StandingsTest, SkinsOfAnEarlierVersionAreFlaggedAtTheStartWithoutAReveal) {
  eng::PlayerPrefs::DeleteAll();
  eng::PlayerPrefs::SetInt("HasAchievements", 0);
  // 30 is past the goal of 25, so the skin is flagged and 30 becomes the lifetime total. The queue
  // of reveals stays empty.
  eng::PlayerPrefs::SetInt("Get 25 kills", 30);  // kill progress kept by an earlier version, no lifetime total
  manager->CheckLegacyStandingOnStart();
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Get 25 killsUnlocked", 0), 1);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("PlayerKillsCount", 0), 30);
  EXPECT_TRUE(GameLogic::unlockedSkins.empty());
  // The first call has stored "PlayerKillsCount", so the second one must leave this skin unflagged
  // even though 80 is past 50.
  eng::PlayerPrefs::SetInt("Get 50 kills", 80);
  manager->CheckLegacyStandingOnStart();
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Get 50 killsUnlocked", 0), 0) << "only a store without the lifetime total";
}

}  // namespace
