// Random walkable points on a built navigation mesh: always of the "Walkable" area, snapped within the search
// distance, flat when the mesh is flat, and the radius search around a point.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"
#include "game/bots/AiTarn.h"

namespace {

// Builds a small floor with a gap and a strip of another area, then checks what AiTarn draws and
// measures on it. The fixture turns four slabs into a mesh in SetUp, so its tests start from a
// finished mesh. Random results are drawn repeatedly and held against InJumpStrip, InHole or a
// second query to the mesh. The last test does without the fixture, to have an engine but no mesh.
eng::GameObject* Slab(eng::Transform* parent, const eng::Vec3& center, const eng::Vec3& size) {
  eng::GameObject* g = eng::GameObject::Create("slab", parent);
  g->transform()->SetPosition(center);
  g->AddComponent<eng::BoxCollider>()->SetSize(size);
  return g;
}

// The strip spans 5 to 7; the 0.2 taken off both sides lets a point snapped to its edge, such as x
// = 5.1, count as outside.
bool InJumpStrip(const eng::Vec3& p) { return p.x > 5.2f && p.x < 6.8f; }
bool InHole(const eng::Vec3& p) { return std::abs(p.x) < 2.0f && std::abs(p.z) < 2.0f; }

// A 20 x 20 floor (top at y = 0) with a 4 x 4 hole in the middle and a "Jump" strip along x in [5, 7].
class AiTarnTest : public ::testing::Test {
 protected:
  // Members initialise in declaration order, so the engine has to stand before the two that create
  // objects.
  eng::Engine engine;
  eng::GameObject* root = eng::GameObject::Create("stage");
  eng::NavMeshSurface* surface = root->AddComponent<eng::NavMeshSurface>();
  void SetUp() override {
    eng::Transform* r = root->transform();
    // Two slabs cover z from -10 to -2 and from 2 to 10; the other two fill x beyond ±2 between
    // them, which leaves the hole.
    Slab(r, {0, -0.5f, -6}, {20, 1, 8});
    Slab(r, {0, -0.5f, 6}, {20, 1, 8});
    Slab(r, {-6, -0.5f, 0}, {8, 1, 4});
    Slab(r, {6, -0.5f, 0}, {8, 1, 4});
    surface->areaBoxes.push_back({{5, -1, -10}, {7, 1, 10}, eng::navarea::kJump});
    ASSERT_TRUE(surface->BuildNavMesh());
  }
};

TEST_F(AiTarnTest, WalkableMaskIsTheBitOfTheWalkableArea) {
  EXPECT_EQ(AiTarn::WalkableMask(), 1u << eng::NavMesh::GetAreaFromName("Walkable"));
}

TEST_F(AiTarnTest, BoundsOfAFlatMeshHaveNoHeight) {
  const NavBounds b = AiTarn::GetNavMeshBounds();
  ASSERT_FALSE(b.empty);
  EXPECT_NEAR(b.max.y - b.min.y, 0.0f, 0.2f);
  EXPECT_LT(b.min.x, -8);
  EXPECT_GT(b.max.x, 8);
  for (int i = 0; i < 200; ++i) {
    const eng::Vec3 p = AiTarn::RandomVector3InBounds(b);
    EXPECT_GE(p.x, b.min.x);
    EXPECT_LE(p.x, b.max.x);
    EXPECT_GE(p.y, b.min.y);
    EXPECT_LE(p.y, b.max.y);
  }
}

TEST_F(AiTarnTest, ValidPointsAreWalkableNeverInTheJumpStripOrTheHole) {
  for (float distance : {AiTarn::kDefaultSearchDistance, 30.0f}) {
    int nearStrip = 0;
    for (int i = 0; i < 300; ++i) {
      const eng::Vec3 p = distance == AiTarn::kDefaultSearchDistance ? AiTarn::GetValidPointInNavMesh()
                                                                     : AiTarn::GetValidPointInNavMesh(distance);
      EXPECT_FALSE(InJumpStrip(p)) << p.x << "," << p.z;
      EXPECT_FALSE(InHole(p)) << p.x << "," << p.z;
      EXPECT_NEAR(p.y, 0.0f, 0.2f);
      // The small distance of 0.05 shows that the point lies on the walkable mesh itself, not
      // merely near it.
      auto back = eng::NavMesh::SamplePosition(p, 0.05f, AiTarn::WalkableMask());
      EXPECT_TRUE(back.has_value()) << "on the walkable mesh";
      // This takes x from 4.5 to 7.5; with the strip excluded above, a hit lies just beside it.
      if (std::abs(p.x - 6) < 1.5f) ++nearStrip;
    }
    EXPECT_GT(nearStrip, 0) << "samples over the strip snap to its walkable edges";
  }
}

TEST_F(AiTarnTest, RadiusZeroGivesTheNearestWalkablePoint) {
  const eng::Vec3 origin(6, 0, -8);  // in the Jump strip: a nearer point of another area
  const eng::Vec3 p = AiTarn::GetRandomPosInRadius(origin, 0);
  // Without the mask the nearest point would be the origin itself. With it the answer lies about 1
  // m away, at x = 5 or x = 7, which are equally near, so the mesh is asked instead of fixing a
  // side.
  auto expected = eng::NavMesh::SamplePosition(origin, AiTarn::kRadiusSearchDistance, AiTarn::WalkableMask());
  ASSERT_TRUE(expected);
  EXPECT_NEAR(eng::Distance(p, expected->position), 0, 1e-4f);
  EXPECT_FALSE(InJumpStrip(p));
}

TEST_F(AiTarnTest, RadiusSearchStaysNearItsOriginAndFallsBackToIt) {
  const eng::Vec3 origin(-7, 0, -7);
  for (int i = 0; i < 100; ++i) {
    const eng::Vec3 p = AiTarn::GetRandomPosInRadius(origin, 2);
    // The 0.6 is slack for a drawn point that shifts when it is snapped to the mesh.
    EXPECT_LE(eng::Distance(p, origin), 2.0f + 0.6f);
  }
  const eng::Vec3 far(60, 0, 60);  // more than 10 from any polygon
  EXPECT_EQ(AiTarn::GetRandomPosInRadius(far, 1), far);
}

TEST_F(AiTarnTest, AgentIsOnAValidPositionOnlyOverTheWalkableMesh) {
  eng::GameObject* g = eng::GameObject::Create("agent");
  auto* agent = g->AddComponent<eng::NavMeshAgent>();
  agent->radius = 0.5f;
  g->transform()->SetPosition(eng::Vec3(-7, 0, -7));
  EXPECT_TRUE(AiTarn::IsOnValidPosition(*agent));
  g->transform()->SetPosition(eng::Vec3(0, 0, 0));  // middle of the hole
  EXPECT_FALSE(AiTarn::IsOnValidPosition(*agent));
}

TEST(AiTarnNoMesh, WithoutAMeshTheSearchEndsAtTheOrigin) {
  eng::Engine engine;
  EXPECT_EQ(AiTarn::GetValidPointInNavMesh(), eng::Vec3(0));
}

}  // namespace
