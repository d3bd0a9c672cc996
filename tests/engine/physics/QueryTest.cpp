/*
 * Checks raycasts, shape casts and overlaps against a fixed row of colliders along +x, and the
 * layer names and collision matrix that go with them. The query tests share one fixture that
 * builds the row anew for each test, so expected names and distances follow from its positions and
 * sizes. Layer mask, trigger choice and QueryFilter are tried alone and together, and the callback
 * form of the raycast is held against the list form hit by hit. Layer names belong to the process
 * rather than to a world, so the test that sets them also takes them away.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsTestUtil.h"

using namespace eng;
using namespace physics_test;

namespace {

// Along +x: a trigger at 2, a wall on layer "Stage" at 5, a wall on "Default" at 8, a body sphere at 11.
struct Corridor : ::testing::Test {
  // Declared first so that the engine exists before the objects below are created. Along x the
  // trigger spans 1.5 to 2.5, the stage wall 4.5 to 5.5, the plain wall 7.5 to 8.5 and the ball
  // 10.5 to 11.5; the expected hits below come from these faces.
  World w;
  GameObject* trigger = Box("trigger", {2, 0, 0}, {1, 4, 4}, true);
  GameObject* stage = Box("stage", {5, 0, 0}, {1, 4, 4});
  GameObject* plain = Box("plain", {8, 0, 0}, {1, 4, 4});
  // Kinematic, so it stays at 11 through the tests that step the world instead of falling.
  GameObject* ball = Ball("ball", {11, 0, 0}, 0.5f, true);
  Corridor() { stage->SetLayer(layer::kStage); }
  static std::string NameOf(const std::optional<RaycastHit>& h) { return h ? h->collider->name() : "none"; }
};

TEST_F(Corridor, RaycastHonoursMasksTriggersAndDistance) {
  struct Case {
    uint32_t mask;
    QueryTriggerInteraction q;
    float distance;
    const char* expect;
  };
  const uint32_t stageOnly = layers::Bit(layer::kStage);
  // Each row removes candidates from the front of the corridor. With ~stageOnly and Ignore, the
  // trigger falls to the interaction and the stage wall to the mask, which leaves "plain" as the
  // nearest. The water row matches no object's layer.
  const Case cases[] = {
      {layers::kEverything, QueryTriggerInteraction::Collide, 100, "trigger"},
      {layers::kEverything, QueryTriggerInteraction::Ignore, 100, "stage"},
      {~stageOnly, QueryTriggerInteraction::Ignore, 100, "plain"},
      {stageOnly, QueryTriggerInteraction::Collide, 100, "stage"},
      {stageOnly, QueryTriggerInteraction::Collide, 4.0f, "none"},  // wall face at 4.5
      {layers::Bit(layer::kWater), QueryTriggerInteraction::Collide, 100, "none"},
  };
  for (const Case& c : cases) {
    auto hit = Physics::Raycast({0, 0, 0}, {1, 0, 0}, c.distance, c.mask, c.q);
    EXPECT_EQ(NameOf(hit), c.expect) << "mask " << c.mask << " distance " << c.distance;
  }
}

TEST_F(Corridor, RaycastReportsPointNormalAndDistance) {
  // The direction has length 2, yet the distance expected is 4.5 and not 2.25: distances are in
  // world units, whatever the length of the direction passed in.
  auto hit = Physics::Raycast({0, 1, 0}, {2, 0, 0}, 100, layers::kEverything, QueryTriggerInteraction::Ignore);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->point.x, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->point.y, 1.0f, 1e-3f);
  // The normal points back towards the ray's origin, out of the face that was hit.
  EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f);
}

TEST_F(Corridor, RaycastAllIsSortedAndFiltered) {
  auto all = Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, 100, layers::kEverything, QueryTriggerInteraction::Collide);
  std::vector<std::string> names;
  for (auto& h : all) names.push_back(h.collider->name());
  EXPECT_EQ(names, (std::vector<std::string>{"trigger", "stage", "plain", "ball"}));
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LE(all[i - 1].distance, all[i].distance);
  EXPECT_EQ(all.back().rigidbody(), ball->GetComponent<RigidBody>());
  // Ignoring triggers drops one of the four hits and leaves the two walls and the ball.
  auto solid = Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, 100, layers::kEverything, QueryTriggerInteraction::Ignore);
  EXPECT_EQ(solid.size(), 3u);
}

TEST_F(Corridor, SphereAndBoxCastsHitWhatARayMisses) {
  // 2.2 above the axis: a ray passes over the 4 m tall walls' edge only if they were shorter; use the ball.
  auto ray = Physics::Raycast({9, 0.8f, 0}, {1, 0, 0}, 100, layers::kEverything, QueryTriggerInteraction::Ignore);
  // The ray runs at height 0.8 and the ball's top is at 0.5, so it passes 0.3 above.
  EXPECT_EQ(NameOf(ray), "none");
  auto sphere =
      Physics::SphereCast({9, 0.8f, 0}, 0.5f, {1, 0, 0}, 100, layers::kEverything, QueryTriggerInteraction::Ignore);
  // The swept sphere's lowest point is 0.8 - 0.5 = 0.3, below the ball's top, so it hits.
  EXPECT_EQ(NameOf(sphere), "ball");
  // The box size is given as half extents: its underside is at 0.8 - 0.4 = 0.4 and meets the ball.
  // Read as full size, the underside would be at 0.6 and the cast would miss.
  auto box = Physics::BoxCast({9, 0.8f, 0}, {0.4f, 0.4f, 0.4f}, {1, 0, 0}, Identity(), 100, layers::kEverything,
                              QueryTriggerInteraction::Ignore);
  EXPECT_EQ(NameOf(box), "ball");
  auto masked = Physics::SphereCast({0, 0, 0}, 0.2f, {1, 0, 0}, 100, layers::Bit(layer::kStage),
                                    QueryTriggerInteraction::Collide);
  ASSERT_TRUE(masked);
  EXPECT_EQ(masked->collider->name(), "stage");
  // The distance is how far the sphere's centre travels before its surface touches: 4.5 - 0.2 =
  // 4.3.
  EXPECT_NEAR(masked->distance, 4.3f, 0.02f);
}

TEST_F(Corridor, OverlapSphereFindsEachColliderOnce) {
  // Sorted by name so that the checks don't depend on the order in which an overlap returns its
  // colliders.
  auto names = [](const std::vector<Collider*>& v) {
    std::vector<std::string> n;
    for (Collider* c : v) n.push_back(c->name());
    std::sort(n.begin(), n.end());
    return n;
  };
  // The sphere spans 2.3 to 4.7, reaching the trigger's far face at 2.5 and the stage wall's near
  // face at 4.5. With the default arguments triggers are included.
  EXPECT_EQ(names(Physics::OverlapSphere({3.5f, 0, 0}, 1.2f)), (std::vector<std::string>{"stage", "trigger"}));
  EXPECT_EQ(names(Physics::OverlapSphere({3.5f, 0, 0}, 1.2f, layers::kEverything, QueryTriggerInteraction::Ignore)),
            (std::vector<std::string>{"stage"}));
  // This sphere lies wholly inside the ball without touching its surface, and that still counts as
  // an overlap.
  EXPECT_EQ(names(Physics::OverlapSphere({11, 0, 0}, 0.1f)), (std::vector<std::string>{"ball"}));
  EXPECT_TRUE(Physics::OverlapSphere({20, 0, 0}, 1.0f).empty());
}

TEST_F(Corridor, QueryFilterLeavesWholeObjectsOutBeforeTheExactTest) {
  // The ball's body carries a second collider on a child: leaving the body out drops both of its hits.
  GameObject* hat = GameObject::Create("hat");
  hat->transform()->SetParent(ball->transform(), false);
  hat->transform()->SetLocalPosition({1.5f, 0, 0});
  // The hat has a collider but no RigidBody, so it belongs to the ball's body. It sits at 11 + 1.5
  // = 12.5 and spans 12.1 to 12.9, behind the ball on the ray.
  hat->AddComponent<SphereCollider>()->SetRadius(0.4f);
  w.Step();
  auto names = [](const std::vector<RaycastHit>& hits) {
    std::vector<std::string> n;
    for (const RaycastHit& h : hits) n.push_back(h.collider->name());
    return n;
  };
  // The name is captured by value because the returned predicate outlives this call. Returning
  // true leaves the object out, and a null object is kept.
  auto skipNamed = [](std::string name) { return [name](const GameObject* g) { return g && g->name() == name; }; };
  struct Case {
    const char* what;
    bool triggersOnly;
    std::function<bool(const GameObject*)> skip;
    std::vector<std::string> expect;
  };
  // The filter is asked about the object that owns the body, or the collider's own object when
  // there is no body. So skipping "ball" removes the hat too, while skipping "hat" removes
  // nothing.
  const Case cases[] = {
      {"no filter", false, nullptr, {"trigger", "stage", "plain", "ball", "hat"}},
      {"a wall left out", false, skipNamed("plain"), {"trigger", "stage", "ball", "hat"}},
      {"a body with its child", false, skipNamed("ball"), {"trigger", "stage", "plain"}},
      {"the child's own object is not the body's",
       false,
       skipNamed("hat"),
       {"trigger", "stage", "plain", "ball", "hat"}},
      {"triggers only", true, nullptr, {"trigger"}},
      {"triggers only, the trigger left out", true, skipNamed("trigger"), {}},
  };
  const auto unfiltered =
      Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, 100, layers::kEverything, QueryTriggerInteraction::Collide);
  for (const Case& c : cases) {
    QueryFilter f;
    f.triggersOnly = c.triggersOnly;
    f.skip = c.skip;
    const auto hits =
        Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, 100, layers::kEverything, QueryTriggerInteraction::Collide, f);
    EXPECT_EQ(names(hits), c.expect) << c.what;
    // Every hit kept is the unfiltered one, point and distance alike.
    for (const RaycastHit& h : hits) {
      // Matched by collider and compared with exact equality: filtering may drop hits but must not
      // change the numbers of those that remain.
      auto same = std::find_if(unfiltered.begin(), unfiltered.end(),
                               [&](const RaycastHit& u) { return u.collider == h.collider; });
      ASSERT_NE(same, unfiltered.end()) << c.what;
      EXPECT_EQ(same->distance, h.distance) << c.what;
      EXPECT_EQ(same->point, h.point) << c.what;
    }
  }
  // The layer mask and trigger choice still apply on top of the filter.
  QueryFilter none;
  none.skip = skipNamed("plain");
  EXPECT_EQ(
      names(Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, 100, layers::kEverything, QueryTriggerInteraction::Ignore, none)),
      (std::vector<std::string>{"stage", "ball", "hat"}));
  EXPECT_EQ(names(Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, 100, ~layers::Bit(layer::kStage),
                                      QueryTriggerInteraction::Collide, none)),
            (std::vector<std::string>{"trigger", "ball", "hat"}));

  // Overlaps: the sphere at 3.5 touches the trigger and the stage wall; at 11.7 the ball and its hat.
  auto overlapNames = [](const std::vector<Collider*>& v) {
    std::vector<std::string> n;
    for (Collider* c : v) n.push_back(c->name());
    std::sort(n.begin(), n.end());
    return n;
  };
  QueryFilter triggers;
  triggers.triggersOnly = true;
  EXPECT_EQ(overlapNames(Physics::OverlapSphere({3.5f, 0, 0}, 1.2f, layers::kEverything,
                                                QueryTriggerInteraction::Collide, triggers)),
            (std::vector<std::string>{"trigger"}));
  // The sphere spans 11.2 to 12.2 and so reaches both ball and hat, but neither is a trigger.
  EXPECT_TRUE(
      Physics::OverlapSphere({11.7f, 0, 0}, 0.5f, layers::kEverything, QueryTriggerInteraction::Collide, triggers)
          .empty());
  QueryFilter noBall;
  noBall.skip = skipNamed("ball");
  EXPECT_EQ(overlapNames(Physics::OverlapSphere({11.7f, 0, 0}, 0.5f)), (std::vector<std::string>{"ball", "hat"}));
  // The same sphere finds two colliders without the filter; leaving out the body's object empties
  // the result, as it does for rays.
  EXPECT_TRUE(Physics::OverlapSphere({11.7f, 0, 0}, 0.5f, layers::kEverything, QueryTriggerInteraction::Collide, noBall)
                  .empty());
  QueryFilter noStage;
  noStage.skip = skipNamed("stage");
  EXPECT_EQ(overlapNames(Physics::OverlapSphere({3.5f, 0, 0}, 1.2f, layers::kEverything,
                                                QueryTriggerInteraction::Collide, noStage)),
            (std::vector<std::string>{"trigger"}));
}

TEST_F(Corridor, RaycastEachHandsOutRaycastAllsHitsNearestFirstAndStopsWhenAsked) {
  // Ties: a second trigger and a second wall whose faces meet the ray where the stage wall's does, and a body
  // sphere beside the ball.
  Box("twin trigger", {5, 0, 0}, {1, 2, 2}, true);
  Box("twin wall", {5, 0, 0}, {1, 3, 3});
  // Both balls are kinematic, so the step below does not push them apart and their hits stay at
  // equal distance.
  Ball("ball 2", {11, 0, 0}, 0.5f, true);
  w.Step();
  struct Case {
    const char* what;
    uint32_t mask;
    QueryTriggerInteraction q;
    bool triggersOnly;
    const char* skipped;
  };
  const Case cases[] = {
      {"everything", layers::kEverything, QueryTriggerInteraction::Collide, false, nullptr},
      {"no triggers", layers::kEverything, QueryTriggerInteraction::Ignore, false, nullptr},
      {"triggers only", layers::kEverything, QueryTriggerInteraction::Collide, true, nullptr},
      {"not the stage layer", ~layers::Bit(layer::kStage), QueryTriggerInteraction::Collide, false, nullptr},
      {"one wall left out", layers::kEverything, QueryTriggerInteraction::Collide, false, "twin wall"},
  };
  for (const Case& c : cases) {
    QueryFilter f;
    f.triggersOnly = c.triggersOnly;
    if (c.skipped) f.skip = [name = std::string(c.skipped)](const GameObject* g) { return g->name() == name; };
    // The second origin is off the axis but still meets every collider, as even the balls reach
    // 0.5 from it. The third looks back from 20, so the balls come first and the trigger last.
    for (const Vec3& origin : {Vec3(0, 0, 0), Vec3(0, 0.3f, 0.2f), Vec3(20, 0, 0)}) {
      const Vec3 dir = origin.x > 10 ? Vec3(-1, 0, 0) : Vec3(1, 0, 0);
      const auto all = Physics::RaycastAll(origin, dir, 100, c.mask, c.q, f);
      std::vector<RaycastHit> each;
      Physics::RaycastEach(origin, dir, 100, c.mask, c.q, f, [&](const RaycastHit& h) {
        each.push_back(h);
        return true;
      });
      // Must stop the test on failure, since the loop below indexes both lists by the same i.
      ASSERT_EQ(each.size(), all.size()) << c.what;
      for (size_t i = 0; i < all.size(); ++i) {
        // Compared position by position, so hits at equal distance must come in the same order
        // from both calls, not merely be the same set.
        EXPECT_EQ(each[i].collider, all[i].collider) << c.what << " hit " << i;
        EXPECT_EQ(each[i].distance, all[i].distance) << c.what << " hit " << i;
        EXPECT_EQ(each[i].point, all[i].point) << c.what << " hit " << i;
        EXPECT_EQ(each[i].normal, all[i].normal) << c.what << " hit " << i;
      }
      // Stopping after k hits hands out exactly the first k.
      for (size_t k = 1; k <= all.size(); ++k) {
        std::vector<Collider*> seen;
        Physics::RaycastEach(origin, dir, 100, c.mask, c.q, f, [&](const RaycastHit& h) {
          seen.push_back(h.collider);
          // Returns false on the k-th hit, which ends the walk. With k = 1 the first call already
          // stops it, and with k equal to the full count the stop falls on the last hit.
          return seen.size() < k;
        });
        ASSERT_EQ(seen.size(), k) << c.what;
        EXPECT_EQ(seen.back(), all[k - 1].collider) << c.what;
      }
    }
  }
  // Makes sure the tied objects really are on the ray: four from the corridor and three added here
  // make 7. Without this, the comparisons above could pass on fewer hits.
  EXPECT_GE(Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, 100, layers::kEverything).size(), 7u);
  // Bad input finds nothing, as RaycastAll's does.
  int calls = 0;
  Physics::RaycastEach({0, 0, 0}, {0, 0, 0}, 10, layers::kEverything, QueryTriggerInteraction::Collide, {},
                       [&](const RaycastHit&) { return ++calls > 0; });
  EXPECT_EQ(calls, 0);
}

TEST_F(Corridor, BadQueriesFindNothing) {
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, -1.0f));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, 10.0f));
  EXPECT_FALSE(Physics::SphereCast({0, 0, 0}, -0.5f, {1, 0, 0}, 10.0f));
  // A half extent of zero on a single axis is enough to make the box invalid.
  EXPECT_FALSE(Physics::BoxCast({0, 0, 0}, {0, 1, 1}, {1, 0, 0}));
  EXPECT_TRUE(Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, -3.0f).empty());
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, -1.0f).empty());
}

TEST_F(Corridor, DisabledAndMovedCollidersAreSeenAtOnce) {
  // No step runs between disabling the collider and the query, so the change must show straight
  // away.
  stage->GetComponent<Collider>()->SetEnabled(false);
  auto hit = Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100, layers::kEverything, QueryTriggerInteraction::Ignore);
  EXPECT_EQ(NameOf(hit), "plain");
  // At y = 50 the wall spans 48 to 52 and leaves the ray's path, so the ball is next.
  plain->transform()->SetPosition({8, 50, 0});
  w.Step();
  hit = Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100, layers::kEverything, QueryTriggerInteraction::Ignore);
  EXPECT_EQ(NameOf(hit), "ball");
}

TEST(Layers, NamesSetByTheProgramAreFoundBothWays) {
  // The engine names no layer itself; the names are the program's, set once for the whole process.
  EXPECT_EQ(PhysicsWorld::LayerToName(26), "");
  PhysicsWorld::SetLayerName(26, "Test Floor");
  PhysicsWorld::SetLayerName(31, "Test Wall");
  // Valid layers are 0 to 31, one for each bit of a 32-bit mask, so 32 and -1 lie just outside at
  // either end.
  PhysicsWorld::SetLayerName(32, "Out Of Range");  // logged and ignored
  PhysicsWorld::SetLayerName(-1, "Out Of Range");
  const std::pair<int, const char*> known[] = {{26, "Test Floor"}, {31, "Test Wall"}};
  for (auto [i, n] : known) {
    EXPECT_EQ(PhysicsWorld::LayerToName(i), n);
    EXPECT_EQ(PhysicsWorld::NameToLayer(n), i);
  }
  EXPECT_EQ(PhysicsWorld::NameToLayer("Out Of Range"), -1);
  EXPECT_EQ(PhysicsWorld::NameToLayer(""), -1);
  EXPECT_EQ(PhysicsWorld::LayerToName(40), "");
  // An unknown name adds no bit and does not spoil the rest of the mask.
  EXPECT_EQ(PhysicsWorld::GetMask({"Test Floor", "No Such Layer", "Test Wall"}), (1u << 26) | (1u << 31));
  // The names would otherwise outlast this test, and the check at its start needs layer 26 to be
  // unnamed.
  PhysicsWorld::SetLayerName(26, "");
  PhysicsWorld::SetLayerName(31, "");
  EXPECT_EQ(PhysicsWorld::NameToLayer("Test Floor"), -1);
}

TEST(Layers, MatrixIsSymmetric) {
  World w;
  // Set as (3, 7), read as (7, 3) and lifted in the reversed order, so both rows of the matrix
  // have to change together. A cleared bit in CollisionMask means the pair is ignored.
  w.physics.IgnoreLayerCollision(3, 7, true);
  EXPECT_TRUE(w.physics.GetIgnoreLayerCollision(7, 3));
  EXPECT_FALSE(w.physics.CollisionMask(3) & (1u << 7));
  EXPECT_FALSE(w.physics.CollisionMask(7) & (1u << 3));
  w.physics.IgnoreLayerCollision(7, 3, false);
  EXPECT_FALSE(w.physics.GetIgnoreLayerCollision(3, 7));
}

}  // namespace
