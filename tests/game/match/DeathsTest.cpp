// The match manager's death handling in a real headless scene: placements in death order, the last-two
// prediction, the hunter hand-over, the field-of-view step, a regular loss and the single end of a match.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "game/bots/AiController.h"
#include "game/bots/BotTemplate.h"
#include "game/characters/PlayerState.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/match/GManager.h"
#include "tests/game/bots/BotTestSupport.h"

using bots_test::BotTest;

namespace {

using Placement = std::pair<std::string, int>;

// Each test builds a bare manager and camera, starts a match by hand with StartMatch, removes
// characters through Kill and lets time pass with Frames or Seconds. The results are then read
// from the trace, from the manager's flags and from the counters that the two mission listeners
// fill.
class DeathsTest : public BotTest {
 protected:
  void SetUp() override {
    BotTest::SetUp();
    BuildFloor();
    eng::GameObject* camObj = eng::GameObject::Create("Main Camera");
    camObj->SetTag("MainCamera");
    cam = camObj->AddComponent<eng::Camera>();
    // The camera starts at the match value, which is the baseline the field-of-view test compares
    // against.
    cam->fieldOfView = GameLogic::Data().DebugFloatSettings()["MatchCamFOV MK"];
    eng::GameObject* m = eng::GameObject::Create("GManager");
    manager = m->AddComponent<GManager>();
    manager->mainCamera = cam;
    // The listeners capture this fixture while the events are static, so both ids are kept and
    // removed in TearDown. Left in place, they would run on a destroyed fixture in a later test.
    missionCompleted = GManager::OnMissionCompleted.Add([this](int, std::string, bool, int, int, int) { ++wins; });
    missionFailed = GManager::OnMissionFailed.Add(
        [this](int, std::string, std::string cause, bool, bool, int, int, int) { failCauses.push_back(cause); });
  }
  void TearDown() override {
    GManager::OnMissionCompleted.Remove(missionCompleted);
    GManager::OnMissionFailed.Remove(missionFailed);
    // The death subscription and the static pointers are dropped before the base class takes the
    // scene down, so neither carries over into the next test.
    deathSub.Dispose();
    GManager::Player = nullptr;
    GManager::Instance = nullptr;
    BotTest::TearDown();
  }

  /// The local player and `bots` bots on the floor, the match running, deaths handled by the manager.
  void StartMatch(int bots, std::vector<AiState> states = {}) {
    player = MakeCharacter("Player", {0, 0, 0}, false);
    manager->SetLocalPlayer(player);
    GManager::Player = player;
    for (int i = 0; i < bots; ++i) {
      // The bots are spread evenly on a circle of radius 8 around the player at the origin: with 4
      // bots the first stands at (8, 0, 0) and the second a quarter turn on, near (0, 0, 8). With
      // no bots the loop never runs, so there is no division by zero.
      const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(bots);
      this->bots.push_back(MakeBot("Bot" + std::to_string(i + 1), {8 * std::cos(angle), 0, 8 * std::sin(angle)}));
    }
    Frames(2);
    // No countdown runs here, so the running flag is set by hand.
    GameLogic::gameRunning = true;
    // The count includes the local player: 4 bots give 5.
    GameLogic::remainingPlayer = bots + 1;
    manager->tutorialStage = TutorialStage::NotTutorial;
    deathSub = manager->SubscribeDeaths();
    for (size_t i = 0; i < this->bots.size(); ++i) {
      AiController* ai = this->bots[i]->AiMove();
      // A list shorter than the number of bots is allowed; the bots beyond its end stand still.
      ai->state = i < states.size() ? states[i] : AiState::Stand;
      // With attacks off, the deaths come from the test's own calls to Kill, in the order it
      // chooses.
      ai->canAttack = false;
      ai->Init();
    }
  }

  // The killer is set before the player is disabled because the death handling takes it from the
  // attacker field; a null killer ends up as null in the trace. The two frames let the manager
  // handle the death before the caller checks anything.
  void Kill(PlayerState* p, PlayerState* killer = nullptr) {
    p->attacker = killer;
    p->DisablePlayer(DeathCause::Fall, nullptr, KillEffect::fall, nullptr);
    Frames(2);
  }

  // The entries keep the order in which they were traced, so comparing the whole list checks the
  // order of the placements as well as their values.
  std::vector<Placement> Placements() const {
    std::vector<Placement> out;
    for (const auto& j : Trace("placement")) out.emplace_back(j["name"], j["place"]);
    return out;
  }

  eng::Camera* cam = nullptr;
  GManager* manager = nullptr;
  PlayerState* player = nullptr;
  std::vector<PlayerState*> bots;
  eng::Subscription deathSub;
  eng::Event<int, std::string, bool, int, int, int>::Id missionCompleted = 0;
  eng::Event<int, std::string, std::string, bool, bool, int, int, int>::Id missionFailed = 0;
  int wins = 0;
  std::vector<std::string> failCauses;
};

TEST_F(DeathsTest, BotsArePlacedInDeathOrderAndTheWinnerIsFirst) {
  StartMatch(4);
  for (int i = 0; i < 4; ++i) {
    // The odd turns, Bot2 and Bot4, are the player's kills, which gives the score of 2 expected at
    // the end.
    Kill(bots[static_cast<size_t>(i)], i % 2 ? player : nullptr);
    EXPECT_EQ(GameLogic::remainingPlayer, 4 - i);
  }
  Seconds(8.0);
  EXPECT_TRUE(manager->_win);
  // A place is the number still in at the moment of death, the victim included: Bot1 falls with
  // five in and is fifth, Bot4 falls with two in and is second.
  EXPECT_EQ(Placements(), (std::vector<Placement>{{"Bot1", 5}, {"Bot2", 4}, {"Bot3", 3}, {"Bot4", 2}, {"Player", 1}}));
  const auto ends = Trace("match_end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]["win"], true);
  EXPECT_EQ(ends[0]["score"], 2);
  EXPECT_EQ(wins, 1);
  EXPECT_TRUE(player->isInvincible);
  EXPECT_FALSE(GameEvents::IsInitialized()) << "the bus is disposed 2 s after the end";

  const auto deathLines = Trace("death");
  ASSERT_EQ(deathLines.size(), 4u);
  EXPECT_EQ(deathLines[1]["killer"], "Player");
  EXPECT_TRUE(deathLines[0]["killer"].is_null());
  EXPECT_EQ(deathLines[3]["remaining"], 1);
}

// Four characters start. The first death leaves three and changes nothing; the second leaves the
// player and Bot3, and only then is the flag set.
TEST_F(DeathsTest, TwoLeftMakesTheBotsPredictKills) {
  StartMatch(3);
  Kill(bots[0]);
  EXPECT_FALSE(bots[2]->AiMove()->reportAboutToDie);
  Kill(bots[1]);
  EXPECT_EQ(GameLogic::remainingPlayer, 2);
  EXPECT_TRUE(bots[2]->AiMove()->reportAboutToDie);
}

TEST_F(DeathsTest, APursuingBotsDeathHandsTheHuntToTheNextBot) {
  StartMatch(5, {AiState::Pursue, AiState::Pursue, AiState::Wander, AiState::Wander, AiState::Stand});
  // The states are read afresh on each call and dead bots keep their index, so the indexes below
  // stay valid after every kill.
  auto states = [this] {
    std::vector<AiState> out;
    for (PlayerState* b : bots) out.push_back(b->AiMove()->GetState());
    return out;
  };
  Kill(bots[0]);  // a hunter: the first bot not hunting takes over
  EXPECT_EQ(states()[2], AiState::Pursue);
  EXPECT_EQ(states()[3], AiState::Wander);
  Kill(bots[3]);  // not a hunter: nothing changes
  EXPECT_EQ(states()[4], AiState::Stand);
  Kill(bots[1]);  // a hunter again: the last one left
  // Bot3 already hunts and Bot4 is dead, so Bot5 is the only bot that can take over.
  EXPECT_EQ(states()[4], AiState::Pursue);
}

TEST_F(DeathsTest, FieldOfViewWidensOnlyForThePlayersKillsWhileTwoRemain) {
  StartMatch(3);
  const float inc = GameLogic::Data().DebugFloatSettings()["FOVIncrement"];
  const float matchFov = GameLogic::Data().DebugFloatSettings()["MatchCamFOV MK"];
  // The widened value must fit below the maximum, or a cap could make the expected sum below
  // wrong.
  ASSERT_LT(matchFov + inc, GameLogic::Data().DebugFloatSettings()["MaxFOV"]);
  Kill(bots[0], bots[1]);  // a bot's kill
  // A second of running gives a change, if there is one, time to settle before the exact
  // comparison.
  Seconds(1.0);
  EXPECT_FLOAT_EQ(cam->fieldOfView, matchFov);
  Kill(bots[1], player);  // leaves two: widens
  Seconds(1.0);
  EXPECT_FLOAT_EQ(cam->fieldOfView, matchFov + inc);
  Kill(bots[2], player);  // the final kill does not
  Seconds(0.6);
  EXPECT_TRUE(manager->_win);
}

TEST_F(DeathsTest, RegularLossPlacesThePlayerAndTheSurvivors) {
  StartMatch(7);
  for (int i = 0; i < 4; ++i) Kill(bots[static_cast<size_t>(i)]);
  EXPECT_EQ(GameLogic::remainingPlayer, 4);
  Kill(player, bots[5]);
  EXPECT_TRUE(manager->gameOver);
  // The survivors are paused as soon as the player's death is handled, well before the match end
  // is traced.
  for (size_t i = 4; i < 7; ++i) EXPECT_TRUE(bots[i]->AiMove()->isPaused);
  Seconds(4.0);
  ASSERT_EQ(failCauses.size(), 1u);
  EXPECT_EQ(failCauses[0], "Fall");
  EXPECT_FALSE(manager->_win);
  const std::vector<Placement> all = Placements();
  ASSERT_EQ(all.size(), 8u);
  // The first four entries are Bot1 to Bot4. Four were still in when the player fell, so it is
  // fourth, and the survivors share 3, 2 and 1 in list order. Having made the kill does not move
  // Bot6 up.
  EXPECT_EQ(std::vector<Placement>(all.begin() + 4, all.end()),
            (std::vector<Placement>{{"Player", 4}, {"Bot5", 3}, {"Bot6", 2}, {"Bot7", 1}}));
  EXPECT_EQ(Trace("match_end").size(), 1u);
  EXPECT_EQ(wins, 0);
}

TEST_F(DeathsTest, ALossIsNotFollowedByAWinWhenTheLastBotFalls) {
  StartMatch(2);
  // The log line shows that a win sequence has started. Counting it catches one that begins over
  // the loss even if the match end is still traced once.
  int wonLines = 0;
  const int listener = eng::log::AddListener(eng::log::Level::Debug, [&](eng::log::Level, const std::string& line) {
    if (line.find("Player Won") != std::string::npos) ++wonLines;
  });
  Kill(bots[0]);
  Kill(player, bots[1]);
  Kill(bots[1]);  // the last bot falls while the loss camera runs
  Seconds(4.0);
  // The listener holds a reference to a local counter, so it is removed before the assertions that
  // can leave the test early.
  eng::log::RemoveListener(listener);
  EXPECT_EQ(wonLines, 0) << "no win sequence over a loss";
  EXPECT_FALSE(manager->_win);
  EXPECT_EQ(wins, 0);
  ASSERT_EQ(failCauses.size(), 1u);
  const auto ends = Trace("match_end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]["win"], false);
}

TEST_F(DeathsTest, AWinStandsWhenThePlayerDiesDuringItsCamera) {
  StartMatch(1);
  Kill(bots[0], player);
  // The win is already set two frames after the last bot falls, so the next kill lands inside the
  // win sequence.
  ASSERT_TRUE(manager->_win);
  Kill(player);
  Seconds(5.0);
  EXPECT_TRUE(manager->_win);
  EXPECT_EQ(wins, 1);
  EXPECT_TRUE(failCauses.empty());
  EXPECT_EQ(Placements(), (std::vector<Placement>{{"Bot1", 2}, {"Player", 1}}));
}

TEST_F(DeathsTest, EveryPlaceIsGivenOnceWhenBotsDieAfterALoss) {
  StartMatch(5);
  Kill(bots[0]);
  Kill(player, bots[4]);  // five still in with the player: it is fifth
  Kill(bots[1]);          // these two outlive the player
  Kill(bots[2]);
  Seconds(4.0);
  // The player's entry follows those of Bot2 and Bot3 although it fell before them: its place is
  // fixed at 5 by its death but traced later, together with the survivors.
  EXPECT_EQ(Placements(),
            (std::vector<Placement>{{"Bot1", 6}, {"Bot2", 4}, {"Bot3", 3}, {"Player", 5}, {"Bot4", 2}, {"Bot5", 1}}));
}

TEST_F(DeathsTest, ABotLostBeforeGoTakesNoHuntersSlot) {
  StartMatch(3);
  Kill(bots[0]);  // lost during the countdown, before the bots are started
  manager->stagesCleared = 5;  // one hunter
  // Bot1 is dead but still comes first in order. If it were counted, the single hunter's slot
  // would be lost and nobody would pursue.
  manager->StartAi();
  EXPECT_EQ(bots[1]->AiMove()->GetState(), AiState::Pursue) << "the first live bot hunts";
  EXPECT_EQ(bots[2]->AiMove()->GetState(), AiState::Wander);
}

TEST_F(DeathsTest, TheTutorialEndsWithABossWhenTwoAreLeft) {
  eng::PlayerPrefs::SetString("PlayedOB", "False");
  manager->aiTemplate = BotTemplate(PlumboType::Plumbo);
  manager->botNames.botNames = {"Boss"};
  StartMatch(3);
  // This comes after StartMatch, which sets the stage to NotTutorial.
  manager->tutorialStage = TutorialStage::Start;
  GameLogic::remainingPlayer = 5;  // the boss joins later
  Kill(bots[0]);
  Kill(bots[1]);
  // Five minus two deaths leaves three, so the boss stage must not have begun yet.
  EXPECT_EQ(manager->tutorialStage, TutorialStage::Start);
  Kill(bots[2]);
  EXPECT_EQ(manager->tutorialStage, TutorialStage::BossStage);
  EXPECT_EQ(GameLogic::remainingPlayer, 2);
  EXPECT_TRUE(player->isInvincible);
  Seconds(0.6);
  EXPECT_FLOAT_EQ(eng::Time::timeScale(), 0.5f) << "the entrance runs at half speed";
  PlayerState* boss = nullptr;
  // The three earlier bots are disabled, so the one live bot in the registry is the boss.
  for (PlayerState* p : GameLogic::currentPlayers.Players())
    if (p->IsBot() && !p->isDisabled) boss = p;
  ASSERT_NE(boss, nullptr);
  EXPECT_EQ(boss->AiMove()->GetState(), AiState::OnBoardingPursue);
  EXPECT_FLOAT_EQ(boss->hitPower, 0.5f);
  EXPECT_EQ(boss->timesGrown, 1) << "one growth step from the player";
  Seconds(2.5);
  EXPECT_FLOAT_EQ(eng::Time::timeScale(), 1.0f);
  EXPECT_TRUE(boss->AiMove()->reportAboutToDie) << "the boss predicts kills once the entrance is over";
  Kill(boss, player);
  Seconds(6.0);
  EXPECT_TRUE(manager->_win) << "the boss's death is the tutorial's win";
  EXPECT_EQ(Trace("match_end").size(), 1u);
}

TEST_F(DeathsTest, GameEndRunsOncePerMatch) {
  StartMatch(2);
  // A score that is not zero makes repeated ends visible: three counted calls would add 9 to the
  // stored kills instead of 3.
  player->score = 3;
  const int before = eng::PlayerPrefs::GetInt("PlayerKillsCount", 0);
  manager->GameEnd(false);
  // The later calls also carry the opposite result, which must not replace the loss recorded
  // first.
  manager->GameEnd(true);
  manager->GameEnd(false);
  EXPECT_FALSE(GameLogic::gameRunning);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("PlayerKillsCount", 0), before + 3);
  const auto ends = Trace("match_end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]["win"], false);
  EXPECT_EQ(ends[0]["mode"], "Regular");
  EXPECT_EQ(wins, 0);
}

}  // namespace
