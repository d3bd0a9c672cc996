// The per-decision memo of the danger probe: the same point is read once, every other point (however close)
// gets its own reading, and a decision made through the memo is the one made without it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/automation/DangerMemo.h"

namespace {

using eng::Vec2;
using eng::Vec3;

/// A different number for every point used below.
float Answer(const Vec3& p) { return p.x * 0.25f + p.y * 0.5f + p.z + (std::signbit(p.x) ? 10.0f : 0.0f); }

TEST(DangerMemoTest, ReadsEachPointOnceAndAnswersAsTheProbe) {
  int reads = 0;
  DangerMemo memo([&reads](const Vec3& p) {
    ++reads;
    return Answer(p);
  });
  const float up = std::nextafter(1.0f, 2.0f);
  // Points that differ in one coordinate by the smallest step, or only in the sign of a zero.
  const std::vector<Vec3> points = {Vec3(1, 0, 0),  Vec3(up, 0, 0), Vec3(0, 1, 0),     Vec3(0, up, 0), Vec3(0, 0, 1),
                                    Vec3(0, 0, up), Vec3(0, 0, 0),  Vec3(-0.0f, 0, 0), Vec3(3, -2, 7)};
  for (int round = 0; round < 3; ++round)
    for (const Vec3& p : points) {
      SCOPED_TRACE(testing::Message() << "round " << round << " point " << p.x << "," << p.y << "," << p.z);
      EXPECT_EQ(memo(p), Answer(p));
    }
  EXPECT_EQ(reads, static_cast<int>(points.size()));
  EXPECT_EQ(memo.asked(), points.size());
}

TEST(DangerMemoTest, ANewMemoReadsTheSceneAgain) {
  // The ground changes between two decisions: the second decision's memo sees the new ground.
  float ground = 0.0f;
  auto scene = [&ground](const Vec3&) { return ground; };
  DangerMemo first(scene);
  EXPECT_EQ(first(Vec3(1, 0, 2)), 0.0f);
  ground = 1.0f;
  DangerMemo second(scene);
  EXPECT_EQ(second(Vec3(1, 0, 2)), 1.0f);
  EXPECT_EQ(first(Vec3(1, 0, 2)), 0.0f) << "within one decision the first reading stands";
}

TEST(DangerMemoTest, AnEmptyProbeStaysEmpty) {
  DangerMemo memo{AutoPlayBrain::DangerProbe()};
  EXPECT_FALSE(static_cast<bool>(memo.Probe()));
}

/// A ring-shaped floor with a pool in it: enough structure that the decisions below differ from point to point.
float RingWithPool(const Vec3& p) {
  const float r = std::sqrt(p.x * p.x + p.z * p.z);
  if (r > 6.0f) return 1.0f;
  if (std::abs(p.x - 2.0f) < 1.0f && std::abs(p.z + 1.0f) < 1.5f) return 1.0f;
  if (std::abs(p.x + 3.0f) < 0.5f) return 0.5f;
  return 0.0f;
}

TEST(DangerMemoTest, DecisionsThroughTheMemoAreTheSame) {
  AutoPlayBrain brain;
  int asked = 0, direct = 0;
  for (float x = -5.5f; x <= 5.5f; x += 0.7f)
    for (float z = -5.5f; z <= 5.5f; z += 0.9f) {
      const Vec3 self(x, 0, z);
      for (const std::vector<Vec3>& rivals :
           {std::vector<Vec3>{}, std::vector<Vec3>{Vec3(x + 0.8f, 0, z)}, std::vector<Vec3>{Vec3(-x, 0, 4.0f)}}) {
        AutoPlayBrain::DangerProbe plain = [&direct](const Vec3& p) {
          ++direct;
          return RingWithPool(p);
        };
        DangerMemo memo(&RingWithPool);
        const auto a = brain.Decide(self, rivals, plain, Vec3(0));
        const auto b = brain.Decide(self, rivals, memo.Probe(), Vec3(0));
        asked += static_cast<int>(memo.asked());
        EXPECT_EQ(a.steer, b.steer);
        EXPECT_EQ(a.swing, b.swing);
        EXPECT_EQ(a.direction.x, b.direction.x);
        EXPECT_EQ(a.direction.y, b.direction.y);
        EXPECT_EQ(AutoPlayer::NearestDangerDirection(self, plain),
                  AutoPlayer::NearestDangerDirection(self, memo.Probe()));
      }
    }
  EXPECT_LT(asked, direct) << "a rival next to the character folds the probe distances into one";
}

}  // namespace
