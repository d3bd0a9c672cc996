// The steering rule stops reading a direction's ground once it can no longer beat the best direction so far.
// Over many random grounds its decision is the very one of reading every probe of every direction, while it
// asks about fewer points.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "game/automation/AutoPlayer.h"

namespace {

using eng::Vec2;
using eng::Vec3;

// Compares AutoPlayBrain::Decide with a plain, exhaustive reading of the same rule. The test gives
// both the same position, rivals and random Ground, and counts how often each asks for danger.
// Decisions must match to the last float bit, so ReadEverything has to keep the brain's candidate
// order, arithmetic and tie-breaking; a change of the rule belongs in both.
constexpr float kPi = 3.14159265358979f;

/// The rule read in full: every probe of every direction, the best score wins (the first of equal ones).
AutoPlayBrain::Decision ReadEverything(const AutoPlayBrain& b, const Vec3& self, const std::vector<Vec3>& rivals,
                                       const AutoPlayBrain::DangerProbe& danger) {
  AutoPlayBrain::Decision d;
  const Vec3* target = nullptr;
  float nearest = std::numeric_limits<float>::max();
  for (const Vec3& r : rivals) {
    const float dist = glm::length(Vec2(r.x - self.x, r.z - self.z));
    if (dist < nearest) nearest = dist, target = &r;
  }
  // With no rival left the goal is the centre of the world.
  const Vec3 goal = target ? *target : Vec3(0);
  const Vec2 toGoal(goal.x - self.x, goal.z - self.z);
  const float dist = glm::length(toGoal);
  if (target && dist <= b.swingReach) d.swing = true;
  // On top of the goal there is no direction to normalise; the zero vector avoids the division and
  // leaves danger alone to decide.
  const Vec2 desired = dist > 1e-3f ? toGoal / dist : Vec2(0, 0);
  const bool idle = !target && dist < 0.5f;
  const float weights[3] = {1.0f, 0.6f, 0.3f};
  auto probe = [&](const Vec2& dir, float r) {
    // The side points lie one body radius across the direction. Vec2's y stands for world z.
    const Vec2 side(-dir.y * b.bodyRadius, dir.x * b.bodyRadius);
    float worst = 0;
    for (float s : {0.0f, 1.0f, -1.0f}) {
      worst = std::max(worst, danger(Vec3(self.x + dir.x * r + side.x * s, self.y, self.z + dir.y * r + side.y * s)));
      if (worst >= 1.0f || b.bodyRadius <= 0.0f) break;
    }
    return worst;
  };
  // Ground behind the rival does not count: at distance 3 with a body radius of 0.4, probes stop
  // at 2.2. The cap never falls below the first look-ahead.
  const float reachCap =
      target ? std::max(dist - 2.0f * b.bodyRadius, b.lookAhead[0]) : std::numeric_limits<float>::max();
  auto along = [&](const Vec2& dir) {
    float sum = 0;
    for (int k = 0; k < 3; ++k) sum += weights[k] * probe(dir, std::min(b.lookAhead[k], reachCap));
    if (b.bodyRadius > 0.0f) sum += weights[0] * probe(dir, std::min(b.bodyRadius, b.lookAhead[0]));
    return sum;
  };
  Vec2 best(0, 0);
  float bestScore = -std::numeric_limits<float>::max(), bestDanger = 0;
  auto consider = [&](const Vec2& dir) {
    const float dgr = along(dir);
    // Danger outweighs the goal: straight ahead with only the farthest probe unsafe scores 1 - 4 *
    // 0.3 = -0.2, so a solid sideways direction, at 0, wins.
    const float score = glm::dot(dir, desired) - 4.0f * dgr;
    if (score > bestScore) bestScore = score, best = dir, bestDanger = dgr;
  };
  // Considered first, so it wins a tie with an equal direction from the circle, since only a
  // higher score replaces the best.
  if (glm::length(desired) > 0.5f) consider(desired);
  const int n = std::max(b.candidates, 4);
  for (int i = 0; i < n; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
    consider(Vec2(std::cos(a), std::sin(a)));
  }
  // A zero direction puts every probe on the spot itself, so this stands still only if that spot
  // is solid too.
  if (idle && bestDanger <= 0.0f && along(Vec2(0, 0)) <= 0.0f) return d;
  d.direction = best;
  d.steer = true;
  return d;
}

/// A ground of 1 m cells, each solid, risky (0.5) or unsafe (1), drawn from `seed`; `unsafeShare` of them unsafe.
struct Ground {
  Ground(uint32_t seed, float unsafeShare) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (float& c : cells) {
      const float x = u(rng);
      // A share of 0.3 makes draws below 0.3 unsafe, those up to 0.45 risky and the rest solid.
      c = x < unsafeShare ? 1.0f : (x < unsafeShare * 1.5f ? 0.5f : 0.0f);
    }
  }
  float At(const Vec3& p) const {
    // floor, not a bare cast, which would round -0.5 and 0.5 into the same cell.
    const int x = static_cast<int>(std::floor(p.x)) + kHalf, z = static_cast<int>(std::floor(p.z)) + kHalf;
    if (x < 0 || z < 0 || x >= 2 * kHalf || z >= 2 * kHalf) return 1.0f;
    return cells[static_cast<size_t>(z * 2 * kHalf + x)];
  }
  static constexpr int kHalf = 12;
  // 576 cells, 24 by 24, sized before the constructor body fills them.
  std::vector<float> cells = std::vector<float>(4 * kHalf * kHalf);
};

TEST(AutoPlayBrainShortcut, DecidesAsReadingEverythingWithFewerProbes) {
  struct Case {
    const char* what;
    float unsafeShare;
    int rivals;
  };
  const Case cases[] = {
      {"solid ground, one rival", 0.0f, 1}, {"a few holes, three rivals", 0.1f, 3},
      {"many holes, five rivals", 0.3f, 5}, {"mostly holes, two rivals", 0.6f, 2},
      {"holes, nobody left", 0.2f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t asked = 0, askedInFull = 0;
    int steered = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
      const Ground ground(seed, c.unsafeShare);
      // A separate generator, so positions are not drawn from the numbers that made the ground.
      std::mt19937 rng(seed * 7919u);
      std::uniform_real_distribution<float> pos(-6.0f, 6.0f);
      const Vec3 self(pos(rng), 0.0f, pos(rng));
      std::vector<Vec3> rivals;
      for (int i = 0; i < c.rivals; ++i) rivals.emplace_back(pos(rng), 0.0f, pos(rng));
      const AutoPlayBrain brain;
      const auto d = brain.Decide(self, rivals, [&](const Vec3& p) {
        ++asked;
        return ground.At(p);
      });
      const auto full = ReadEverything(brain, self, rivals, [&](const Vec3& p) {
        ++askedInFull;
        return ground.At(p);
      });
      EXPECT_EQ(d.steer, full.steer) << "seed " << seed;
      EXPECT_EQ(d.swing, full.swing) << "seed " << seed;
      EXPECT_EQ(d.direction.x, full.direction.x) << "seed " << seed;
      EXPECT_EQ(d.direction.y, full.direction.y) << "seed " << seed;
      steered += d.steer;
    }
    EXPECT_GT(steered, 0) << "no case steers, so the directions were never compared";
    // Compares totals over all 60 seeds, so a single layout may save nothing.
    EXPECT_LT(asked, askedInFull) << "the shortcut never skipped a probe";
  }
}

}  // namespace
