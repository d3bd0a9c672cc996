// The kill credit of a character: the growth count, size easing with its caps, hit power, speed and mass, in
// regular and arena matches, and the respawn sizing.
#include <gtest/gtest.h>

#include <ostream>

#include "engine/anim/Animator.h"
#include "engine/navigation/NavMeshAgent.h"
#include "game/characters/Attack.h"
#include "game/characters/Movement.h"
#include "tests/game/characters/CharacterTestSupport.h"

namespace {

using char_test::CharacterTest;

// Feeds kills to characters through Grow, GrowOnDemand and SetSizeAfterRespawn and compares the
// results with formulas built from the settings, F for the regular keys and A for the arena ones.
// The first frame writes base mass and top speed, so tests run it before they take baselines or
// change values. Growth by kills eases the size over half a second, so the final size is read
// after a wait, while count, power and speed are set at once. Arena rules are switched on before
// any character is spawned.
class GrowthTest : public CharacterTest {
 protected:
  float Mass(PlayerState* s) { return s->Body()->mass(); }
  float SpeedMult(PlayerState* s) { return s->Anim()->GetFloat("SpeedMult"); }
};

TEST_F(GrowthTest, FirstFrameSetsMassAndTopSpeedFromTheSettings) {
  PlayerState* player = Spawn(false);
  PlayerState* bot = Spawn(true, eng::Vec3(3, 0, 0));
  // Mass and top speed are first set to wrong values, so the checks pass only if the first frame
  // overwrites them.
  player->Body()->SetMass(42);
  player->move->movementValues.maxSpeed = 1;
  Frames(1);
  EXPECT_FLOAT_EQ(Mass(player), F("BasePlumboMass"));
  EXPECT_FLOAT_EQ(player->move->movementValues.maxSpeed, F("MaxSpeed"));
  // A bot's top speed is held by its navigation agent, the local player's by its movement values.
  EXPECT_FLOAT_EQ(bot->Agent()->speed, F("MaxSpeed"));
  EXPECT_FALSE(player->attack->gameObject()->activeSelf()) << "the attack volume is off outside a swing";
  EXPECT_FLOAT_EQ(player->UniformScale(), F("InitialSize"));
  EXPECT_FLOAT_EQ(player->hitPower, F("HitPower"));
}

// The size takes one step more than the new count: a first kill makes the count 1 and the target
// InitialSize plus 2 increments. Power does not move, because regular matches multiply its
// increment by the victim's growth, here 0.
TEST_F(GrowthTest, FreshKillerOfAFreshVictimGrowsTwoStepsWithoutMorePower) {
  for (bool isBot : {false, true}) {
    SCOPED_TRACE(isBot ? "bot killer" : "player killer");
    PlayerState* killer = Spawn(isBot);
    PlayerState* victim = Spawn(true, eng::Vec3(5, 0, 0));
    Frames(1);
    const float speed0 = killer->TopSpeed();
    const float mult0 = SpeedMult(killer);
    killer->Grow(victim);
    EXPECT_EQ(killer->timesGrown, 1);
    EXPECT_FLOAT_EQ(killer->hitPower, F("HitPower"));
    EXPECT_NEAR(killer->TopSpeed(), speed0 - 0.2f, 1e-5f);
    EXPECT_NEAR(SpeedMult(killer), mult0 - 0.2f, 1e-5f);
    EXPECT_NEAR(killer->speedMult, mult0 - 0.2f, 1e-5f);
    EXPECT_NEAR(Mass(killer), F("BasePlumboMass") + F("MassIncrement"), 1e-5f);
    // Halfway through the ease the size must lie strictly between start and target; another 0.5 s
    // takes it safely past the end.
    Seconds(0.25);
    const float target = std::min(F("MaxGrowthSize MK"), F("InitialSize") + 2 * F("GrowthIncrement MK"));
    const float mid = killer->UniformScale();
    EXPECT_GT(mid, F("InitialSize"));
    EXPECT_LT(mid, target) << "the size eases over half a second";
    Seconds(0.5);
    EXPECT_NEAR(killer->UniformScale(), target, 1e-5f);
  }
}

// The expected count is the victim's growth plus one for the kill itself, so 3 gives 4 and 12
// gives 13.
struct VictimCase {
  const char* name;
  bool arena;
  int victimGrown;
  float startHitPower;
  int expectedTimes;
};
void PrintTo(const VictimCase& c, std::ostream* os) { *os << c.name; }

class VictimGrowthTest : public GrowthTest, public ::testing::WithParamInterface<VictimCase> {};

TEST_P(VictimGrowthTest, CountAndHitPowerFollowTheVictimsGrowth) {
  const VictimCase& c = GetParam();
  if (c.arena) UseArenaRules();
  PlayerState* killer = Spawn(true);
  PlayerState* victim = Spawn(true, eng::Vec3(5, 0, 0));
  Frames(1);
  // Set after the first frame and straight before Grow, so the call sees exactly the growth and
  // power of the row.
  victim->timesGrown = c.victimGrown;
  killer->hitPower = c.startHitPower;
  killer->Grow(victim);
  EXPECT_EQ(killer->timesGrown, c.expectedTimes);
  // The modes differ here. The arena adds one fixed increment and caps at HitPowerMax; a regular
  // match adds one increment per growth step of the victim, without a cap. For a victim grown 3
  // times from a power of 9, that is 9 plus 3 increments.
  const float expectedPower = c.arena ? std::min(F("HitPowerMax"), c.startHitPower + A("HitPowerIncrement"))
                                      : c.startHitPower + F("HitPowerIncrement") * c.victimGrown;
  EXPECT_NEAR(killer->hitPower, expectedPower, 1e-4f);
  const float inc = c.arena ? A("GrowthIncrement") : F("GrowthIncrement MK");
  const float max = c.arena ? A("MaxGrowthSize") : F("MaxGrowthSize MK");
  Seconds(0.6);
  // One step beyond the count again: a count of 4 gives 5 increments, unless the mode's size limit
  // is lower.
  EXPECT_NEAR(killer->UniformScale(), std::min(max, F("InitialSize") + inc * (c.expectedTimes + 1)), 1e-4f);
  EXPECT_NEAR(Mass(killer), F("BasePlumboMass") + (c.arena ? A("MassIncrement") : F("MassIncrement")), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Victims, VictimGrowthTest,
                         ::testing::Values(VictimCase{"RegularFreshVictim", false, 0, 9.0f, 1},
                                           VictimCase{"RegularVictimGrownThree", false, 3, 9.0f, 4},
                                           VictimCase{"RegularNoUpperLimitOnPower", false, 12, 17.0f, 13},
                                           VictimCase{"ArenaVictimGrownThree", true, 3, 9.0f, 4},
                                           VictimCase{"ArenaPowerCappedAtMax", true, 3, 17.8f, 4}),
                         [](const ::testing::TestParamInfo<VictimCase>& info) { return std::string(info.param.name); });

TEST_F(GrowthTest, ManyKillsNeverTakeSpeedOrSpeedMultBelowTheirFloors) {
  PlayerState* player = Spawn(false);
  PlayerState* bot = Spawn(true, eng::Vec3(4, 0, 0));
  PlayerState* victim = Spawn(true, eng::Vec3(8, 0, 0));
  Frames(1);
  // At 0.2 per kill, 40 kills would take up to 8 off each value, so the floors are needed to keep
  // them positive. Only one frame passes per kill, so the size may still be easing at the end and
  // just its upper bound is checked.
  for (int i = 0; i < 40; ++i) {
    player->Grow(victim);
    bot->Grow(victim);
    Frames(1);
  }
  for (PlayerState* s : {player, bot}) {
    EXPECT_NEAR(s->TopSpeed(), 0.2f, 1e-5f);
    EXPECT_NEAR(SpeedMult(s), 0.3f, 1e-5f);
    EXPECT_LE(s->UniformScale(), F("MaxGrowthSize MK") + 1e-5f);
  }
}

TEST_F(GrowthTest, KillerAboveTheSizeLimitOnlyCountsTheKill) {
  PlayerState* killer = Spawn(true);
  PlayerState* victim = Spawn(true, eng::Vec3(5, 0, 0));
  Frames(1);
  // Strictly above the limit, as this is the regular case. The count still becomes 0 + 2 + 1 = 3,
  // while size, power, speed and mass stay as they were.
  const float big = F("MaxGrowthSize MK") + 0.3f;
  killer->SetUniformScale(big);
  const float power = killer->hitPower, speed = killer->TopSpeed(), mass = Mass(killer);
  victim->timesGrown = 2;
  killer->Grow(victim);
  Seconds(0.6);
  EXPECT_EQ(killer->timesGrown, 3);
  EXPECT_FLOAT_EQ(killer->UniformScale(), big);
  EXPECT_FLOAT_EQ(killer->hitPower, power);
  EXPECT_FLOAT_EQ(killer->TopSpeed(), speed);
  EXPECT_FLOAT_EQ(Mass(killer), mass);
}

TEST_F(GrowthTest, ArenaStopsAtTheLimitItself) {
  UseArenaRules();
  PlayerState* killer = Spawn(true);
  PlayerState* victim = Spawn(true, eng::Vec3(5, 0, 0));
  Frames(1);
  // Exactly at the limit, not above it: the arena already refuses further growth there, yet the
  // kill is still counted.
  killer->SetUniformScale(A("MaxGrowthSize"));
  const float power = killer->hitPower;
  killer->Grow(victim);
  EXPECT_EQ(killer->timesGrown, 1);
  EXPECT_FLOAT_EQ(killer->hitPower, power) << "an arena killer at the limit gains nothing";
}

TEST_F(GrowthTest, DisabledCharacterDoesNotGrow) {
  PlayerState* killer = Spawn(true);
  PlayerState* victim = Spawn(true, eng::Vec3(5, 0, 0));
  Frames(1);
  // Only the flag is set and the object stays active, so it is the flag alone that stops Grow.
  killer->isDisabled = true;
  killer->Grow(victim);
  EXPECT_EQ(killer->timesGrown, 0);
}

TEST_F(GrowthTest, RespawnedBotGetsHalfItsPredecessorsGrowthAtOnce) {
  UseArenaRules();
  PlayerState* old = Spawn(true);
  PlayerState* fresh = Spawn(true, eng::Vec3(5, 0, 0));
  Frames(1);
  old->timesGrown = 7;
  const float mult0 = SpeedMult(fresh);
  fresh->SetSizeAfterRespawn(old);
  // Integer division: 7 / 2 gives 3.
  EXPECT_EQ(fresh->timesGrown, 3);
  // Size uses 3 increments for a count of 3, without the extra step that a kill adds, and is read
  // with no wait because nothing eases here.
  EXPECT_NEAR(fresh->UniformScale(), std::min(F("MaxGrowthSize MK"), F("InitialSize") + 3 * F("GrowthIncrement MK")),
              1e-5f)
      << "set at once, from the regular keys even in the arena";
  EXPECT_NEAR(fresh->hitPower, std::min(F("HitPowerMax"), F("HitPower") + 3 * F("HitPowerIncrement")), 1e-5f);
  // The multiplier drops by a single 0.2 however large the inherited growth is, and not below 0.3.
  EXPECT_NEAR(SpeedMult(fresh), std::max(0.3f, mult0 - 0.2f), 1e-5f);
  EXPECT_FLOAT_EQ(fresh->TopSpeed(), F("MaxSpeed")) << "speed is left to the caller";
}

TEST_F(GrowthTest, GrowOnDemandUsesTheArenaSteps) {
  UseArenaRules();
  PlayerState* player = Spawn(false);
  Frames(1);
  // The two steps go into count and size only: the count becomes 2 and the size gets 3 increments,
  // while hit power and mass rise by one increment each.
  player->GrowOnDemand(2);
  Seconds(0.6);
  EXPECT_EQ(player->timesGrown, 2);
  EXPECT_NEAR(player->UniformScale(), std::min(A("MaxGrowthSize"), F("InitialSize") + 3 * A("GrowthIncrement")), 1e-5f);
  EXPECT_NEAR(player->hitPower, std::min(F("HitPowerMax"), F("HitPower") + A("HitPowerIncrement")), 1e-5f);
  EXPECT_NEAR(Mass(player), F("BasePlumboMass") + A("MassIncrement"), 1e-5f);
}

}  // namespace
