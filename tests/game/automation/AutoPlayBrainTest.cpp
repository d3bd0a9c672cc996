// The autoplay's steering rule over made-up grounds: it chases the nearest rival, swings only within reach,
// and will not walk over an edge, into a liquid or a hazard to get there.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "game/automation/AutoPlayer.h"

namespace {

using eng::Vec2;
using eng::Vec3;

/// A square platform of half-size `half` around the origin; everything outside is void.
AutoPlayBrain::DangerProbe Platform(float half) {
  return [half](const Vec3& p) { return std::abs(p.x) <= half && std::abs(p.z) <= half ? 0.0f : 1.0f; };
}

TEST(AutoPlayBrainTest, HeadsForTheNearestRivalOnSafeGround) {
  AutoPlayBrain brain;
  auto d = brain.Decide(Vec3(0, 0, 0), {Vec3(8, 0, 0), Vec3(0, 0, -4), Vec3(-6, 0, 6)}, Platform(20));
  ASSERT_TRUE(d.steer);
  EXPECT_NEAR(d.direction.x, 0.0f, 1e-4f);
  EXPECT_NEAR(d.direction.y, -1.0f, 1e-4f);
  EXPECT_NEAR(glm::length(d.direction), 1.0f, 1e-4f);
  EXPECT_FALSE(d.swing) << "4 m is out of reach";
}

struct ReachCase {
  const char* name;
  float distance;
  bool swing;
};
void PrintTo(const ReachCase& c, std::ostream* os) { *os << c.name << " at " << c.distance << " m"; }

class AutoPlayReachTest : public ::testing::TestWithParam<ReachCase> {};

TEST_P(AutoPlayReachTest, SwingsOnlyWithinReach) {
  AutoPlayBrain brain;
  brain.swingReach = 1.8f;
  auto d = brain.Decide(Vec3(0), {Vec3(GetParam().distance, 0, 0)}, Platform(20));
  EXPECT_EQ(d.swing, GetParam().swing);
  EXPECT_TRUE(d.steer);
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoPlayReachTest,
                         ::testing::Values(ReachCase{"Touching", 0.6f, true}, ReachCase{"AtReach", 1.8f, true},
                                           ReachCase{"JustBeyond", 1.9f, false}, ReachCase{"Far", 9.0f, false}),
                         [](const ::testing::TestParamInfo<ReachCase>& info) { return std::string(info.param.name); });

TEST(AutoPlayBrainTest, DoesNotFollowARivalOverTheEdge) {
  AutoPlayBrain brain;
  // Standing 1 m from the east edge; the rival is beyond it (on a lower ledge, say).
  auto d = brain.Decide(Vec3(4, 0, 0), {Vec3(9, 0, 0)}, Platform(5));
  ASSERT_TRUE(d.steer);
  EXPECT_LT(d.direction.x, 0.5f) << "keeps away from the edge instead of walking east";
  // Every probe along the chosen direction is on the platform.
  for (float r : brain.lookAhead) {
    const Vec3 p(4 + d.direction.x * r, 0, d.direction.y * r);
    EXPECT_EQ(Platform(5)(p), 0.0f) << "probe at " << r << " m";
  }
}

TEST(AutoPlayBrainTest, GoesAroundAPoolToReachTheRival) {
  AutoPlayBrain brain;
  // A pool between the player and the rival, from x = 1 to x = 4, |z| < 1.2.
  auto ground = [](const Vec3& p) {
    if (p.x > 1 && p.x < 4 && std::abs(p.z) < 1.2f) return 1.0f;
    return std::abs(p.x) < 20 && std::abs(p.z) < 20 ? 0.0f : 1.0f;
  };
  auto d = brain.Decide(Vec3(0), {Vec3(7, 0, 0)}, ground);
  ASSERT_TRUE(d.steer);
  EXPECT_GT(d.direction.x, 0.0f) << "still makes for the rival";
  EXPECT_GT(std::abs(d.direction.y), 0.3f) << "but sideways, around the pool";
}

TEST(AutoPlayBrainTest, WithNobodyLeftWalksBackToTheMiddleAndThenRests) {
  AutoPlayBrain brain;
  auto away = brain.Decide(Vec3(3, 0, 0), {}, Platform(10), Vec3(0));
  ASSERT_TRUE(away.steer);
  EXPECT_NEAR(away.direction.x, -1.0f, 1e-4f);
  EXPECT_FALSE(away.swing);
  auto home = brain.Decide(Vec3(0.1f, 0, 0), {}, Platform(10), Vec3(0));
  EXPECT_FALSE(home.steer);
}

TEST(AutoPlayBrainTest, OnAShrinkingSafeSpotPicksTheOnlySafeWay) {
  AutoPlayBrain brain;
  // Only a strip running north is safe.
  auto strip = [](const Vec3& p) { return std::abs(p.x) < 0.5f && p.z > -0.5f && p.z < 10 ? 0.0f : 1.0f; };
  auto d = brain.Decide(Vec3(0), {Vec3(-6, 0, -6)}, strip);
  ASSERT_TRUE(d.steer);
  EXPECT_GT(d.direction.y, 0.9f);
}

TEST(AutoPlayBrainTest, KeepsTheWholeBodyOnTheFloor) {
  // The floor ends 0.3 m south of the character's middle; the rival stands due east along that edge. Walking
  // straight east keeps the middle on the floor and the body's south side over the void.
  auto ledge = [](const Vec3& p) { return p.z >= -0.3f && std::abs(p.x) < 20 && p.z < 20 ? 0.0f : 1.0f; };
  const Vec3 self(0), rival(6, 0, -0.1f);
  struct Case {
    float bodyRadius;
    bool veersAway;
  };
  for (const Case c : {Case{0.0f, false}, Case{0.45f, true}}) {
    SCOPED_TRACE(c.bodyRadius);
    AutoPlayBrain brain;
    brain.bodyRadius = c.bodyRadius;
    auto d = brain.Decide(self, {rival}, ledge);
    ASSERT_TRUE(d.steer);
    EXPECT_GT(d.direction.x, 0.5f) << "makes for the rival";
    EXPECT_EQ(d.direction.y > 0.2f, c.veersAway) << d.direction.x << ", " << d.direction.y;
  }
}

TEST(AutoPlayBrainTest, ReachesARivalStandingOnTheRim) {
  AutoPlayBrain brain;
  // The rival rests 0.1 m inside the north edge of the platform, 2.4 m away: the void beyond it is no reason to
  // turn aside (the character swings before it gets there).
  auto d = brain.Decide(Vec3(0, 0, 2.5f), {Vec3(0, 0, 4.9f)}, Platform(5));
  ASSERT_TRUE(d.steer);
  EXPECT_GT(d.direction.y, 0.9f) << d.direction.x << ", " << d.direction.y;
  // A rival across the edge, out of reach, is still not followed over it.
  auto far = brain.Decide(Vec3(0, 0, 2.5f), {Vec3(0, 0, 9)}, Platform(5));
  ASSERT_TRUE(far.steer);
  for (float r : brain.lookAhead)
    EXPECT_EQ(Platform(5)(Vec3(far.direction.x * r, 0, 2.5f + far.direction.y * r)), 0.0f) << "probe at " << r << " m";
}

}  // namespace

namespace {

TEST(AutoPlayGiveUpTest, HeadsForTheNearestUnsafeGroundThatNoWallHides) {
  // A 20 x 20 floor (void beyond |x|, |z| > 10) with a wall along x = 3 between the character and the near edge.
  auto danger = [](const eng::Vec3& p) {
    if (std::abs(p.x) > 10 || std::abs(p.z) > 10) return 1.0f;
    if (p.x > 2.9f && p.x < 3.3f && std::abs(p.z) < 9.5f) return 0.5f;  // the wall
    return 0.0f;
  };
  // From (2, 0, 0) the east edge is 8 away but behind the wall; the north edge (z = 10) is 10 away, the west 12.
  const eng::Vec2 d = AutoPlayer::NearestDangerDirection(eng::Vec3(2, 0, 0), danger);
  EXPECT_LT(glm::length(d - eng::Vec2(0, 1)) * glm::length(d - eng::Vec2(0, -1)), 1e-3f) << d.x << ", " << d.y;
  // With no wall the east edge wins.
  const eng::Vec2 open = AutoPlayer::NearestDangerDirection(
      eng::Vec3(2, 0, 0), [](const eng::Vec3& p) { return std::abs(p.x) > 10 || std::abs(p.z) > 10 ? 1.0f : 0.0f; });
  EXPECT_NEAR(open.x, 1.0f, 1e-4f);
  // Walled in on every side: away from the middle.
  const eng::Vec2 boxed = AutoPlayer::NearestDangerDirection(eng::Vec3(3, 0, 4), [](const eng::Vec3&) { return 0.5f; });
  EXPECT_NEAR(boxed.x, 0.6f, 1e-4f);
  EXPECT_NEAR(boxed.y, 0.8f, 1e-4f);
}

}  // namespace

namespace {

struct WayOffCase {
  const char* name;
  float bodyRadius;
  uint32_t skipped;  // directions already found to be dead ends
  int expected;      // index of the direction taken
};
void PrintTo(const WayOffCase& c, std::ostream* os) { *os << c.name; }

class AutoPlayWayOffTest : public ::testing::TestWithParam<WayOffCase> {};

TEST_P(AutoPlayWayOffTest, TheBodyHeadsForGroundItFitsIntoAndLeavesDeadEndsAlone) {
  // A 20 x 20 floor (void beyond |x|, |z| > 10) crossed by a trench 0.6 wide at x in [2.7, 3.3]; the character
  // stands at (2, 0, 5): the trench is 1 away to the east, the north edge 5 away.
  auto danger = [](const eng::Vec3& p) {
    if (std::abs(p.x) > 10 || std::abs(p.z) > 10) return 1.0f;
    return p.x >= 2.7f && p.x <= 3.3f ? 1.0f : 0.0f;
  };
  const WayOffCase& c = GetParam();
  const eng::Vec2 d = AutoPlayer::NearestDangerDirection(eng::Vec3(2, 0, 5), danger, c.bodyRadius, c.skipped);
  const eng::Vec2 want = AutoPlayer::DangerDirection(c.expected);
  EXPECT_LT(glm::length(d - want), 1e-5f) << d.x << ", " << d.y << " instead of " << want.x << ", " << want.y;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AutoPlayWayOffTest,
    ::testing::Values(
        // A point: the trench is nearest, straight east.
        WayOffCase{"PointIntoTheTrench", 0.0f, 0, 0},
        // East a dead end: the trench the next way round (north-north-east, 22.5 degrees up).
        WayOffCase{"PointPastADeadEnd", 0.0f, 1u << 0, 1},
        // A body 0.9 wide does not fit into the trench (floor on both sides holds it up): the north edge.
        WayOffCase{"BodyOverTheEdge", 0.45f, 0, 4},
        // North a dead end too: the next nearest way over the north edge, 22.5 degrees east of it.
        WayOffCase{"BodyPastADeadEnd", 0.45f, 1u << 4, 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
