// The bot controller in a real headless scene: behaviour legs, the per-frame rules, difficulty, knockback and
// recovery, the kill prediction and pausing.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/physics/RigidBody.h"
#include "game/bots/AiController.h"
#include "game/characters/PlayerState.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/stages/StageData.h"
#include "game/stages/Trap.h"
#include "tests/game/bots/BotTestSupport.h"

using bots_test::BotTest;
using bots_test::Flat;

namespace {

// Each test gets a fresh floor with the void around it; bots and rivals are made by the tests,
// which also decide when gameRunning turns true.
class AiControllerTest : public BotTest {
 protected:
  void SetUp() override {
    BotTest::SetUp();
    BuildFloor();
    BuildVoid();
  }

  /// Seconds from a character entering the attack area to the swing (the agent is stopped at the swing).
  float SwingDelay(AiController* ai, PlayerState* victim) {
    // The agent must not be stopped yet and the victim must still be outside the area, otherwise
    // the first frame would already count as the swing. The result is only as fine as one frame.
    const double start = eng::Time::time();
    victim->transform()->SetPosition(ai->transform()->position() + eng::Vec3(0, 0, 1.0f));
    for (int i = 0; i < 200; ++i) {
      Frames(1);
      if (ai->Agent()->isStopped()) return static_cast<float>(eng::Time::time() - start);
    }
    // No swing within 200 frames. Real delays are never negative, so the caller's comparison
    // cannot mistake this for one.
    return -1.0f;
  }
};

TEST_F(AiControllerTest, WanderingBotNeverHeadsForAPointNearerThanFive) {
  PlayerState* bot = MakeBot("Bot1", {0, 0, 0});
  AiController* ai = bot->AiMove();
  StartWandering(bot);

  std::vector<eng::Vec3> legs;
  // Far outside the stage, so the first real destination always counts as a new leg.
  eng::Vec3 lastDest(1e9f);
  const eng::Vec3 start = bot->transform()->position();
  float travelled = 0.0f;
  eng::Vec3 prev = start;
  for (int i = 0; i < 1500; ++i) {
    // Taken before the frame because the bot chooses its next point during it; measuring from the
    // position afterwards would include a step already walked.
    const eng::Vec3 here = bot->transform()->position();
    Frames(1);
    const eng::Vec3 dest = ai->Agent()->destination();
    // Only a destination with a path that moved by more than 1e-3 opens a new leg, so the same leg
    // is not counted on every frame.
    if (ai->Agent()->hasPath() && glm::distance(dest, lastDest) > 1e-3f) {
      EXPECT_GE(Flat(dest, here), 5.0f - 0.3f) << "leg " << legs.size();
      legs.push_back(dest);
      lastDest = dest;
    }
    // Adds up the steps instead of measuring from the start, since a wandering bot may well end up
    // close to where it began.
    travelled += glm::distance(prev, bot->transform()->position());
    prev = bot->transform()->position();
  }
  EXPECT_GE(legs.size(), 3u) << "a wandering bot keeps picking new legs";
  EXPECT_GT(travelled, 20.0f);
  for (const eng::Vec3& p : legs) {
    EXPECT_LE(std::abs(p.x), bots_test::kFloorHalf);
    EXPECT_LE(std::abs(p.z), bots_test::kFloorHalf);
  }
}

TEST_F(AiControllerTest, PursuingBotRunsToTheNearestCharacter) {
  PlayerState* hunter = MakeBot("Hunter", {-10, 0, -10});
  // 8 away from the hunter, while Far is about 28 away, so the choice between them is clear.
  PlayerState* nearRival = bots_test::BotTest::MakeCharacter("Near", {-2, 0, -10}, false);
  MakeCharacter("Far", {10, 0, 10}, false);
  AiController* ai = hunter->AiMove();
  Frames(2);
  GameLogic::gameRunning = true;
  // Init() starts the movement routine for the state that is set, so the state has to be assigned
  // first.
  ai->state = AiState::Pursue;
  ai->Init();
  Frames(1);
  // One frame is enough to pick the target; the position check further down then shows that the
  // hunter really covers the 8 units.
  EXPECT_LT(Flat(ai->Agent()->destination(), nearRival->transform()->position()), 0.5f);
  Seconds(4.0);
  EXPECT_LT(Flat(hunter->transform()->position(), nearRival->transform()->position()), 5.5f)
      << "the hunter ran to where its nearest rival was";
}

struct ClosestCase {
  std::string name;
  float radius;
  bool killNear;
  std::string expected;  // object name, or "" for none
};
void PrintTo(const ClosestCase& c, std::ostream* os) { *os << c.name; }

class ClosestPlayerTest : public AiControllerTest, public ::testing::WithParamInterface<ClosestCase> {};

// Near stands 3 away and Far 9. Radius 100 takes in both, 5 only Near, and 2 neither. The bot
// itself is at distance 0 and must be passed over, or it would win every case.
TEST_P(ClosestPlayerTest, FindsTheNearestOtherLiveCharacterWithinTheRadius) {
  const ClosestCase& c = GetParam();
  PlayerState* bot = MakeBot("Self", {0, 0, 0});
  PlayerState* nearOne = MakeCharacter("Near", {3, 0, 0}, false);
  MakeCharacter("Far", {0, 0, 9}, false);
  Frames(2);
  // Death is represented by an inactive object, which the search has to skip although the object
  // still exists.
  if (c.killNear) nearOne->gameObject()->SetActive(false);
  Frames(1);
  eng::Transform* t = bot->AiMove()->GetClosesPlayerInRadius(c.radius);
  if (c.expected.empty()) {
    EXPECT_EQ(t, nullptr);
  } else {
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->gameObject()->name(), c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosestPlayerTest,
                         ::testing::Values(ClosestCase{"NearestWins", 100, false, "Near"},
                                           ClosestCase{"DeadAreSkipped", 100, true, "Far"},
                                           ClosestCase{"OnlyTheNearWithinFive", 5, false, "Near"},
                                           ClosestCase{"NoneWithinTwo", 2, false, ""}),
                         [](const auto& info) { return info.param.name; });

TEST_F(AiControllerTest, AgentOffForThreeSecondsRestartsTheBotOnSolidGround) {
  PlayerState* bot = MakeBot("Bot1", {0, 0, 0});
  AiController* ai = bot->AiMove();
  StartWandering(bot);
  Frames(5);
  // Turning the agent off is what starts the count in moveTime. After 2.8 s the limit is not
  // reached; another 0.4 s makes 3.2 s and passes it.
  ai->Agent()->SetEnabled(false);
  // Set by hand to show that the restart also ends the hit state.
  // StuckOverAKillZoneDiesByFallAfterThreeSeconds runs the same rule where there is no ground, and
  // the bot dies instead.
  bot->isHit = true;
  Seconds(2.8);
  EXPECT_FALSE(ai->Agent()->enabled()) << "not yet 3 s";
  EXPECT_GT(ai->moveTime, 2.5f);
  Seconds(0.4);
  EXPECT_TRUE(ai->Agent()->enabled()) << "restarted by the 3 s rule";
  EXPECT_FALSE(bot->isHit);
  EXPECT_FALSE(bot->isDisabled);
  // The counter needs one more frame with the agent back on before it reads 0.
  Frames(1);
  EXPECT_EQ(ai->moveTime, 0.0f);
}

// A floor whose mesh ends 1.5 inside its rim (the rounded, eroded edges of the real stages leave such strips).
class AiControllerRimTest : public BotTest {
 protected:
  void SetUp() override {
    BotTest::SetUp();
    auto* surface = BuildFloor()->GetComponent<eng::NavMeshSurface>();
    // A larger agent radius pulls the mesh in from the floor's rim while the collider keeps its
    // size. The setting only takes effect through the rebuild below.
    surface->settings.agentRadius = 1.5f;
    ASSERT_TRUE(surface->BuildNavMesh());
    BuildVoid();
  }
};

TEST_F(AiControllerRimTest, ABotPushedPastTheMeshEdgeOnTheFloorWalksBackOntoTheMesh) {
  // A bot whose agent comes back on between the mesh's edge and the floor's rim (after a knockback that ends
  // there) used to stand there for good: its agent enabled but off the mesh, nothing moving its body; a match with
  // it left never ended.
  for (const eng::Vec3 rim : {eng::Vec3(14.6f, 0, 0), eng::Vec3(14.4f, 0, -14.4f)}) {
    SCOPED_TRACE(rim.x + rim.z);
    PlayerState* bot = MakeBot("Rim", {0, 0, 0});
    AiController* ai = bot->AiMove();
    StartWandering(bot);
    Frames(2);
    // The agent is off during the move so that it neither pulls the bot back nor carries its old
    // mesh position along; switched on again, it has to start from the rim.
    ai->Agent()->SetEnabled(false);
    bot->transform()->SetPosition(rim);
    ai->Agent()->SetEnabled(true);
    ASSERT_FALSE(ai->Agent()->isOnNavMesh()) << "the fixture puts the bot off the mesh";
    Seconds(3.0);
    EXPECT_TRUE(ai->Agent()->isOnNavMesh());
    EXPECT_FALSE(bot->isDisabled);
    // The bot must end at least 0.5 nearer the centre: below 14.1 for the side and below about
    // 19.9 for the corner, which starts about 20.4 out.
    EXPECT_LT(glm::length(bot->transform()->position()), glm::length(rim) - 0.5f) << "back towards the middle";
    // Removed together with a frame to carry it out, so the second pass does not meet the first
    // bot.
    eng::Destroy(bot->gameObject());
    Frames(1);
  }
}

TEST_F(AiControllerTest, StuckOverAKillZoneDiesByFallAfterThreeSeconds) {
  std::vector<GameEvents::PlayerDeath> deaths;
  auto sub = GameEvents::Receive<GameEvents::PlayerDeath>().Subscribe([&](const auto& d) { deaths.push_back(d); });
  PlayerState* bot = MakeBot("Hovering", {40, 3, 0});  // off the floor, over the void's kill zone
  AiController* ai = bot->AiMove();
  // Without gravity the bot keeps its height. Otherwise it would fall into the zone and might die
  // before the three-second rule is reached.
  bot->Body()->SetUseGravity(false);
  Frames(2);
  GameLogic::gameRunning = true;
  EXPECT_TRUE(ai->IsOverKillzone());
  ai->Agent()->SetEnabled(false);
  // Counted from the moment the agent went off: at 2.9 s the bot still lives, at 3.1 s it must be
  // dead, with exactly one death published.
  Seconds(2.9);
  EXPECT_FALSE(bot->isDisabled);
  Seconds(0.2);
  EXPECT_TRUE(bot->isDisabled);
  ASSERT_EQ(deaths.size(), 1u);
  EXPECT_EQ(deaths[0].deathCause, DeathCause::Fall);
  EXPECT_FALSE(bot->gameObject()->activeSelf());
}

// What lies directly below decides. Nothing at all counts like a kill zone, while a solid ledge
// above the zone makes the place count as ground.
TEST_F(AiControllerTest, IsOverKillzoneOverAZoneOrOverNothing) {
  PlayerState* onFloor = MakeBot("OnFloor", {0, 0, 0});
  PlayerState* overZone = MakeBot("OverZone", {40, 0, 0});
  PlayerState* overNothing = MakeBot("OverNothing", {400, 0, 0});  // beyond the kill zone's edge
  eng::GameObject* ledge = eng::GameObject::Create("Ledge");
  ledge->transform()->SetPosition({60, -3, 0});
  ledge->AddComponent<eng::BoxCollider>()->SetSize({4, 1, 4});
  PlayerState* overLedge = MakeBot("OverLedge", {60, 0, 0});  // a solid ledge between the bot and the zone
  // Keeps all four at their height while the frames run, so each is tested above the spot it was
  // placed on.
  for (PlayerState* p : {onFloor, overZone, overNothing, overLedge}) p->Body()->SetUseGravity(false);
  Frames(2);
  EXPECT_FALSE(onFloor->AiMove()->IsOverKillzone());
  EXPECT_TRUE(overZone->AiMove()->IsOverKillzone());
  EXPECT_TRUE(overNothing->AiMove()->IsOverKillzone());
  EXPECT_FALSE(overLedge->AiMove()->IsOverKillzone());
}

// The reaction values fit a start of 0.5 from which each Init() takes a thirtieth of the
// difficulty: 15 levels give 0.5 - 0.5 = 0. In the arena the setting's reactionTime is used in
// place of the levels, so 1.5 gives 0.45 even with 40 levels cleared.
struct DifficultyCase {
  std::string name;
  GameMode mode;
  int levelsCleared;
  float arenaReaction;
  float arenaCooldown;
  int initCalls;
  float expectedReaction;
  float expectedCooldown;  // < 0: the settings' "AttackCooldown" - 0.1, floored at 0.1
};
void PrintTo(const DifficultyCase& c, std::ostream* os) { *os << c.name; }

class DifficultyTest : public AiControllerTest, public ::testing::WithParamInterface<DifficultyCase> {};

// Repeated Init() calls add up for the reaction time but not for the cooldown: three calls at 3
// levels take off 0.3, yet the cooldown is expected to equal that of a single call. An arena
// cooldown of 0.15 would fall to 0.05 and is held at 0.1; 1.0 becomes 0.9.
TEST_P(DifficultyTest, InitLowersTheReactionTimeAndFloorsTheCooldown) {
  const DifficultyCase& c = GetParam();
  // All difficulty inputs must be in place before Init() reads them; changing them later would not
  // affect this bot until its next Init().
  holder->gameMode = c.mode;
  holder->DifficultyFactor.value = c.levelsCleared;
  holder->currentDiffSetting.reactionTime = c.arenaReaction;
  holder->currentDiffSetting.attackCoolDown = c.arenaCooldown;
  PlayerState* bot = MakeBot("Bot1", {0, 0, 0});
  AiController* ai = bot->AiMove();
  ai->state = AiState::Stand;
  for (int i = 0; i < c.initCalls; ++i) ai->Init();
  EXPECT_NEAR(ai->reactionTime, c.expectedReaction, 1e-5f);
  float cooldown = c.expectedCooldown;
  // Derived from the live settings instead of a fixed number, so changing the setting does not
  // break the regular cases.
  if (cooldown < 0) cooldown = std::max(GameLogic::Data().DebugFloatSettings()["AttackCooldown"] - 0.1f, 0.1f);
  EXPECT_NEAR(ai->attackCoolDown, cooldown, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DifficultyTest,
    ::testing::Values(DifficultyCase{"LevelZero", GameMode::Regular, 0, 0, 0, 1, 0.5f, -1},
                      DifficultyCase{"FifteenLevels", GameMode::Regular, 15, 0, 0, 1, 0.0f, -1},
                      DifficultyCase{"RevivedTwice", GameMode::Regular, 3, 0, 0, 3, 0.5f - 3 * 0.1f, -1},
                      DifficultyCase{"ArenaCooldownFloor", GameMode::Arena, 40, 1.5f, 0.15f, 1, 0.45f, 0.1f},
                      DifficultyCase{"ArenaCooldown", GameMode::Arena, 0, 3.0f, 1.0f, 1, 0.4f, 0.9f}),
    [](const auto& info) { return info.param.name; });

TEST_F(AiControllerTest, ExplicitInitTakesTheValuesAsGiven) {
  holder->DifficultyFactor.value = 9;
  PlayerState* bot = MakeBot("Boss", {0, 0, 0});
  AiController* ai = bot->AiMove();
  ai->state = AiState::Stand;
  // The cooldown comes first, the reaction time second. Neither is adjusted here: 0.05 stays below
  // the 0.1 floor of the plain Init() and -0.2 stays negative. The difficulty is still taken from
  // the levels cleared.
  ai->Init(0.05f, -0.2f);
  EXPECT_FLOAT_EQ(ai->attackCoolDown, 0.05f);
  EXPECT_FLOAT_EQ(ai->reactionTime, -0.2f);
  EXPECT_FLOAT_EQ(ai->difficulty, 9.0f);
}

TEST_F(AiControllerTest, SwingFollowsTheReactionTime) {
  struct Case {
    int levels;
    float expected;
  };
  // 0 levels leave the full half second and 15 use it up. At 30 the reduction of 1.0 is more than
  // the 0.5 there is, and the swing must still come at once instead of failing to come.
  for (const Case& c : {Case{0, 0.5f}, Case{15, 0.0f}, Case{30, 0.0f}}) {
    holder->DifficultyFactor.value = c.levels;
    PlayerState* bot = MakeBot("Bot" + std::to_string(c.levels), {0, 0, -5});
    PlayerState* victim = MakeCharacter("Victim" + std::to_string(c.levels), {8, 0, 8}, false);
    victim->Body()->SetUseGravity(false);
    AiController* ai = bot->AiMove();
    Frames(2);
    GameLogic::gameRunning = true;
    ai->state = AiState::Stand;
    ai->Init();
    // Waits out the opening delay in which no bot swings; otherwise the measured time would
    // include the rest of it.
    Seconds(AiController::kFirstSwingDelay);
    const float delay = SwingDelay(ai, victim);
    EXPECT_NEAR(delay, c.expected, 2.5f * bots_test::kDt) << c.levels << " levels";
    EXPECT_EQ(ai->target.get(), victim);
    // Both are put away and the match is stopped, so the next pass begins without a leftover
    // character near its bot.
    bot->gameObject()->SetActive(false);
    victim->gameObject()->SetActive(false);
    GameLogic::gameRunning = false;
  }
}

TEST_F(AiControllerTest, NoSwingBeforeTheFirstSwingDelay) {
  PlayerState* bot = MakeBot("Bot", {0, 0, -5});
  PlayerState* victim = MakeCharacter("Victim", {8, 0, 8}, false);
  victim->Body()->SetUseGravity(false);
  AiController* ai = bot->AiMove();
  Frames(2);
  GameLogic::gameRunning = true;
  ai->state = AiState::Stand;
  ai->Init();
  Frames(1);
  victim->transform()->SetPosition(ai->transform()->position() + eng::Vec3(0, 0, 1.0f));
  // Ends 0.5 s before the delay does, with the victim standing inside the area nearly all that
  // time.
  Seconds(AiController::kFirstSwingDelay - 0.5);
  EXPECT_EQ(ai->target.get(), nullptr) << "a character walking in at the start is not swung at";
  EXPECT_FALSE(ai->Agent()->isStopped());
  // Leaves and comes back, because a swing follows an entry into the area. The second entry falls
  // about 0.5 s after the delay has passed.
  victim->transform()->SetPosition({8, 0, 8});
  Seconds(1.0);
  victim->transform()->SetPosition(ai->transform()->position() + eng::Vec3(0, 0, 1.0f));
  Seconds(1.0);
  EXPECT_EQ(ai->target.get(), victim) << "after the delay the bot swings as usual";
}

// Both bots are moved by their agents and not by forces, so the attack area has to notice a
// kinematic body entering another kinematic bot's area. Without that, bots would react only to
// characters with a free body.
TEST_F(AiControllerTest, ABotWalkingIntoAnotherBotsAreaIsSwungAtOnce) {
  PlayerState* a = MakeBot("A", {0, 0, 0});
  PlayerState* b = MakeBot("B", {6, 0, 6});
  Frames(2);
  GameLogic::gameRunning = true;
  for (PlayerState* p : {a, b}) {
    p->AiMove()->state = AiState::Stand;
    p->AiMove()->Init();
  }
  Seconds(AiController::kFirstSwingDelay);
  EXPECT_TRUE(a->Body()->isKinematic()) << "the agent walks the bot";
  // Warp() moves the agent along with the bot. Setting only the transform would leave the agent at
  // its old place, free to pull the bot back.
  b->AiMove()->Agent()->Warp({0, 0, 1.0f});
  Frames(3);
  EXPECT_EQ(a->AiMove()->target.get(), b);
  // Long enough for a swing to come and go while B stays inside; the target must survive it and be
  // cleared only by leaving.
  Seconds(1.0);
  EXPECT_EQ(a->AiMove()->target.get(), b) << "still inside: not swung at again, target kept";
  b->AiMove()->Agent()->Warp({6, 0, 6});
  Frames(3);
  EXPECT_EQ(a->AiMove()->target.get(), nullptr) << "leaving the area clears the target";
}

TEST_F(AiControllerTest, KnockbackIsHorizontalAndRecoversOnSolidGround) {
  PlayerState* bot = MakeBot("Bot1", {0, 0, 0});
  PlayerState* hitter = MakeCharacter("Hitter", {-3, 0, 0}, false);
  AiController* ai = bot->AiMove();
  StartWandering(bot);
  Frames(3);
  // The y part of 4 is there to be thrown away; only the push along x may reach the body.
  ai->GetHit({5, 4, 0}, hitter);
  EXPECT_TRUE(bot->isHit);
  EXPECT_TRUE(ai->gettingHit);
  EXPECT_EQ(bot->attacker.get(), hitter);
  EXPECT_FALSE(ai->Agent()->enabled());
  // The velocity is read one frame after the hit, once the push has acted on the body.
  Frames(1);
  const eng::Vec3 v = bot->Body()->velocity();
  EXPECT_GT(v.x, 0.0f);
  EXPECT_NEAR(v.z, 0.0f, 1e-3f);
  EXPECT_LE(v.y, 0.01f) << "the vertical part of the knockback is dropped";
  // Longer than the three-second limit, so the bot has recovered by then whether it came to rest
  // early or the limit restarted it.
  Seconds(3.5);
  EXPECT_FALSE(bot->isDisabled);
  EXPECT_FALSE(bot->isHit);
  EXPECT_FALSE(ai->gettingHit);
  EXPECT_EQ(bot->attacker.get(), nullptr);
  EXPECT_TRUE(ai->Agent()->enabled());
  EXPECT_GT(bot->transform()->position().x, 0.2f) << "it was pushed along +x";
}

TEST_F(AiControllerTest, HitInTheTutorialCircleSwitchesToWander) {
  PlayerState* bot = MakeBot("Bot1", {0, 0, 0});
  AiController* ai = bot->AiMove();
  Frames(2);
  ai->state = AiState::OnBoarding;
  // The hitter may be null. The state changes inside the call itself, as no frame runs before the
  // check.
  ai->GetHit({1, 0, 0}, nullptr);
  EXPECT_EQ(ai->GetState(), AiState::Wander);
}

TEST_F(AiControllerTest, PausedBotIgnoresHitsAndStartAiBringsItBack) {
  PlayerState* bot = MakeBot("Bot1", {0, 0, 0});
  PlayerState* rival = MakeCharacter("Rival", {0, 0, 6}, false);
  AiController* ai = bot->AiMove();
  StartWandering(bot);
  Frames(2);
  // Pausing ends the movement routine and blocks attacks, and the bot then ignores a hit
  // completely: it is not even marked with an attacker, so no later death could be put down to
  // this rival.
  ai->PauseAi();
  EXPECT_TRUE(ai->isPaused);
  EXPECT_FALSE(ai->canAttack);
  EXPECT_FALSE(ai->move.running());
  ai->GetHit({5, 0, 0}, rival);
  EXPECT_FALSE(bot->isHit);
  EXPECT_EQ(bot->attacker.get(), nullptr);
  rival->transform()->SetPosition({0, 0, 1});
  Seconds(1.0);
  EXPECT_EQ(ai->target.get(), nullptr) << "a paused bot does not swing";

  const float before = ai->reactionTime;
  ai->StartAi();
  EXPECT_FALSE(ai->isPaused);
  EXPECT_TRUE(ai->canAttack);
  EXPECT_TRUE(ai->move.running());
  // Only a rise is ruled out. StartAi() may lower the reaction time as a new Init() does, but with
  // no levels cleared there is nothing to take off, so an equal value must pass too.
  EXPECT_LT(ai->reactionTime, before + 1e-6f);
}

TEST_F(AiControllerTest, PredictionReportsAKnockbackIntoTheVoidOnly) {
  std::vector<GameEvents::LastKillAboutToHappen> reports;
  auto sub =
      GameEvents::Receive<GameEvents::LastKillAboutToHappen>().Subscribe([&](const auto& e) { reports.push_back(e); });
  // 1.5 inside the rim, near enough for an outward push to carry a bot off the floor.
  const float edgeX = bots_test::kFloorHalf - 1.5f;
  PlayerState* early = MakeBot("Early", {-edgeX, 0, 0});
  PlayerState* edge = MakeBot("Edge", {edgeX, 0, 0});
  PlayerState* middle = MakeBot("Middle", {-3, 0, 5});
  Frames(2);
  GameLogic::gameRunning = true;
  for (PlayerState* b : {early, edge, middle}) {
    b->AiMove()->state = AiState::Stand;
    b->AiMove()->Init();
  }
  // Before the last two are reached nothing is predicted, even for a knockback off the stage.
  early->AiMove()->GetHit({-15, 0, 0}, middle);
  Frames(10);
  EXPECT_TRUE(reports.empty());

  // This event arms every bot still in play; from here on a hit is checked for where it will end.
  GameEvents::Publish(GameEvents::PredictLastKill{});
  EXPECT_TRUE(edge->AiMove()->reportAboutToDie);
  EXPECT_TRUE(middle->AiMove()->reportAboutToDie);
  middle->AiMove()->GetHit({8, 0, 0}, edge);  // lands on the floor
  Frames(10);
  EXPECT_TRUE(reports.empty()) << "a knockback onto solid ground predicts nothing";

  // Starts 1.5 from the rim and is pushed outwards, so the landing point lies beyond the floor.
  // Ten frames must bring one report, not one per frame.
  edge->AiMove()->GetHit({15, 0, 0}, middle);  // thrown off the edge
  Frames(10);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].possibleVictim.get(), edge);
  // |o| / speed with o = (15 - 5.8) / mass and the speed just after the hit.
  EXPECT_GT(reports[0].travelTime, 0.3f);
  EXPECT_LT(reports[0].travelTime, 1.5f);
}

TEST_F(AiControllerTest, PredictionReportsAKnockbackIntoATrap) {
  // The trap's collider on the trap's own object (a blade) or on a child of it (knives, paws, hammers, presses
  // and lasers keep it there).
  for (const bool onChild : {false, true}) {
    SCOPED_TRACE(onChild ? "collider on a child" : "collider on the trap's object");
    std::vector<GameEvents::LastKillAboutToHappen> reports;
    // The list and the subscription belong to one pass, so each placement of the collider is held
    // to exactly one report of its own.
    auto sub = GameEvents::Receive<GameEvents::LastKillAboutToHappen>().Subscribe(
        [&](const auto& e) { reports.push_back(e); });
    eng::GameObject* blade = eng::GameObject::Create("Blade");
    blade->transform()->SetPosition({3, 1, 0});
    // In the child case the hit collider's object has no Trap component, so the trap has to be
    // found from the collider by way of its parent.
    eng::GameObject* holder = onChild ? eng::GameObject::Create("Edge", blade->transform()) : blade;
    auto* box = holder->AddComponent<eng::BoxCollider>();
    box->SetSize({1, 2, 4});
    // Traps use trigger colliders, so the prediction must not leave triggers out of its search.
    box->SetTrigger(true);
    auto* trap = blade->AddComponent<Trap>();
    trap->col = box;
    // Keeps the blade from killing the bot during the test. The report is expected all the same,
    // so the prediction must not depend on this flag.
    trap->isDeadly = false;
    PlayerState* bot = MakeBot("Bot", {-2, 0, 0});
    Frames(2);
    // With the formula from the test above, 12 - 5.8 = 6.2 at mass 1 takes the bot from x = -2 to
    // about 4.2. That is past the blade at x = 3 but still on the floor, so only the trap can
    // cause a report.
    bot->Body()->SetMass(1.0f);  // the force below is sized for a body of mass 1
    GameLogic::gameRunning = true;
    bot->AiMove()->state = AiState::Stand;
    bot->AiMove()->Init();
    GameEvents::Publish(GameEvents::PredictLastKill{});
    bot->AiMove()->GetHit({12, 0, 0}, nullptr);  // towards the blade, which lies well inside the floor
    Frames(3);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].possibleVictim.get(), bot);
    // About the horizontal distance to the blade's face over the speed just after the hit.
    EXPECT_GT(reports[0].travelTime, 0.05f);
    EXPECT_LT(reports[0].travelTime, 0.6f);
    // Cleared away so that the second pass finds only its own blade and bot.
    blade->SetActive(false);
    bot->gameObject()->SetActive(false);
    GameLogic::gameRunning = false;
  }
}

TEST_F(AiControllerTest, AKnockbackEndingOverTheVoidIsTheHittersKill) {
  std::vector<GameEvents::PlayerDeath> deaths;
  auto sub = GameEvents::Receive<GameEvents::PlayerDeath>().Subscribe([&](const auto& d) { deaths.push_back(d); });
  PlayerState* hitter = MakeBot("Hitter", {0, 0, 0});
  PlayerState* bot = MakeBot("Flown", {40, 3, 0});  // carried past the floor, over the void's kill zone
  bot->Body()->SetUseGravity(false);
  Frames(2);
  GameLogic::gameRunning = true;
  // The attacker and the hit flag stand in for a real knockback, so the test can end it at a known
  // place by calling RestartAi() directly.
  bot->attacker = hitter;
  bot->isHit = true;
  bot->AiMove()->RestartAi();  // the knockback ends (the body came to rest, or the stuck rule fired)
  ASSERT_TRUE(bot->isDisabled);
  ASSERT_EQ(deaths.size(), 1u);
  EXPECT_EQ(deaths[0].deathCause, DeathCause::Fall);
  EXPECT_EQ(deaths[0].killer.get(), hitter);
  // The kill counts in full for the hitter although the victim never touched the kill zone: one
  // point and one step of growth.
  EXPECT_EQ(hitter->score.Value(), 1);
  EXPECT_EQ(hitter->timesGrown, 1);
}

// The counterpart of the test above: the same call with the same state, but with floor below. The
// attacker is cleared so that a later fall is not credited to this old hit.
TEST_F(AiControllerTest, AKnockbackEndingOnTheFloorForgetsTheHitter) {
  PlayerState* hitter = MakeBot("Hitter", {5, 0, 0});
  PlayerState* bot = MakeBot("Landed", {0, 0, 0});
  Frames(2);
  GameLogic::gameRunning = true;
  bot->attacker = hitter;
  bot->isHit = true;
  bot->AiMove()->RestartAi();
  EXPECT_FALSE(bot->isDisabled);
  EXPECT_EQ(bot->attacker.get(), nullptr);
  EXPECT_FALSE(bot->isHit);
}

TEST_F(AiControllerTest, TutorialBotsCircleBehindTheirOrbitingSpawnPoints) {
  eng::GameObject* stage = eng::GameObject::Create("TutorialStage");
  auto* refs = stage->AddComponent<OBStageRefs>();
  // The orbit object sits at the centre and the point hangs 6 away from it, so turning the point
  // about its parent moves it on a circle of radius 6.
  eng::GameObject* orbit = eng::GameObject::Create("Orbit", stage->transform());
  eng::GameObject* point = eng::GameObject::Create("Spawn0", orbit->transform());
  point->transform()->SetPosition({6, 0, 0});
  refs->aiSpawnPoints.push_back(point->transform());
  PlayerState* bot = MakeBot("Tutor", {6, 0, 0});
  AiController* ai = bot->AiMove();
  Frames(2);
  GameLogic::gameRunning = true;
  ai->state = AiState::OnBoarding;
  // Attacks are off so that nothing but the circling decides how the bot moves.
  ai->canAttack = false;
  ai->Init();
  Frames(90);
  // The point turned one degree per frame about its parent; the bot follows it round the circle.
  const eng::Vec3 p = point->transform()->position();
  EXPECT_NEAR(glm::length(p), 6.0f, 1e-3f);
  // A turn about +y carries +x towards -z, hence the minus sign. The absolute value below accepts
  // either direction: 90 frames at one degree each give 90, with 3 degrees to spare.
  const float turned = glm::degrees(std::atan2(-p.z, p.x));
  EXPECT_NEAR(std::abs(turned), 90.0f, 3.0f);
  EXPECT_LT(Flat(bot->transform()->position(), p), 2.5f);
  // After a quarter circle the point is about 8.5 from its start. A bot within 2.5 of it is at
  // least 6 away, so one that never moved cannot pass.
  EXPECT_GT(Flat(bot->transform()->position(), {6, 0, 0}), 3.0f);
  // A hit ends the circling.
  ai->GetHit({1, 0, 0}, nullptr);
  EXPECT_EQ(ai->GetState(), AiState::Wander);
}

TEST_F(AiControllerTest, FirstFrameOutsideAMatchPutsTheBotBackAtItsStart) {
  // Set before the bot is made, since the reset happens on the first frame outside a match and
  // would otherwise be used up at once.
  GameLogic::gameRunning = true;
  PlayerState* bot = MakeBot("Respawned", {4, 0, 4});
  AiController* ai = bot->AiMove();
  Frames(3);
  EXPECT_FALSE(ai->wasSet) << "not reset while the match runs";
  // With the agent and gravity off, the bot stays where it is put next, so only the reset can
  // bring it back to its start.
  ai->Agent()->SetEnabled(false);
  bot->Body()->SetUseGravity(false);
  bot->transform()->SetPosition({-6, 0.5f, 2});
  GameLogic::gameRunning = false;
  Frames(1);
  EXPECT_TRUE(ai->wasSet);
  EXPECT_LT(glm::distance(bot->transform()->position(), eng::Vec3(4, 0, 4)), 0.05f);
}

TEST_F(AiControllerTest, SpeedAboveTwentyIsZeroed) {
  PlayerState* bot = MakeBot("Fast", {0, 0, 0});
  AiController* ai = bot->AiMove();
  Frames(2);
  GameLogic::gameRunning = true;
  // The agent would move the body itself; only with it off does the velocity set here count.
  ai->Agent()->SetEnabled(false);
  bot->Body()->SetUseGravity(false);
  bot->Body()->SetVelocity({25, 0, 0});
  Frames(1);
  // The whole velocity is dropped, not cut down to 20. Gravity is off above because it would add
  // speed and spoil the exact zero.
  EXPECT_EQ(glm::length(bot->Body()->velocity()), 0.0f);
  bot->Body()->SetVelocity({15, 0, 0});
  Frames(1);
  // 15 is below the limit and must pass; the bound of 10 leaves room for damping within the frame.
  EXPECT_GT(glm::length(bot->Body()->velocity()), 10.0f);
}

// A state routine that loops without giving up the frame would hang the program inside Frames(),
// so getting past each call is part of the test. Stand has nothing to repeat and must let its
// routine finish.
TEST_F(AiControllerTest, FleeAndHuntPlayerLetFramesPassAndStandEndsTheRoutine) {
  PlayerState* bot = MakeBot("Bot1", {0, 0, 0});
  AiController* ai = bot->AiMove();
  Frames(2);
  GameLogic::gameRunning = true;
  ai->state = AiState::Flee;
  ai->Init();
  Frames(5);
  EXPECT_TRUE(ai->move.running());
  // SetState() changes the behaviour on a running bot without another Init(), which would lower
  // the reaction time again.
  ai->SetState(AiState::HuntPlayer);
  Frames(5);
  EXPECT_TRUE(ai->move.running());
  ai->SetState(AiState::Stand);
  Frames(2);
  EXPECT_FALSE(ai->move.running());
  std::vector<std::string> states;
  for (const auto& j : Trace("state"))
    if (j["bot"] == "Bot1") states.push_back(j["state"]);
  // Wander comes first because the bot begins in it before the test sets Flee. Each change appears
  // once and in order.
  EXPECT_EQ(states, (std::vector<std::string>{"Wander", "Flee", "HuntPlayer", "Stand"}));
}

}  // namespace
