// The nearest-point search measures polygons nearest bound first and stops early; it must give exactly what
// Detour's own search gives: the same polygon (ties broken the same way) and the same point, bit for bit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshData.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"

using namespace eng;

namespace {

void Block(Transform* parent, const Vec3& center, const Vec3& size, const Vec3& eulerDegrees = Vec3(0)) {
  GameObject* g = GameObject::Create("block", parent);
  g->transform()->SetPosition(center);
  if (eulerDegrees != Vec3(0)) g->transform()->SetRotation(Quat(glm::radians(eulerDegrees)));
  g->AddComponent<BoxCollider>()->SetSize(size);
}

/// A stage of several levels: a floor with blocks, a raised platform with a ramp up to it, a bridge over the
/// floor, stairs, a "Jump" strip and a "Hazard" patch; `shift` moves the blocks (another layout).
NavMeshSurface* BuildStage(float shift, bool markDetached) {
  GameObject* root = GameObject::Create("stage");
  Transform* r = root->transform();
  Block(r, {0, -0.5f, 0}, {30, 1, 30});
  Block(r, {-8 + shift, 1, -8}, {6, 2, 6});                       // platform, top at y = 2
  Block(r, {-8 + shift, 0.9f, -3.2f}, {3, 0.2f, 5}, {25, 0, 0});  // ramp up to it
  Block(r, {6, 2.5f, 0}, {2, 0.3f, 14});                          // bridge over the floor
  for (int i = 0; i < 5; ++i) Block(r, {8, 0.15f + 0.3f * i, -10 + 0.6f * i}, {3, 0.3f + 0.6f * i, 0.6f});
  for (int i = 0; i < 12; ++i) Block(r, {-12.0f + (i % 4) * 4 + shift, 0.5f, 6.0f + (i / 4) * 3}, {1, 1, 1});
  Block(r, {12, 3, 12}, {2, 6, 2});  // a pillar whose top nothing reaches
  auto* s = root->AddComponent<NavMeshSurface>();
  s->settings.agentRadius = 0.4f;
  s->settings.markDetached = markDetached;
  s->areaBoxes.push_back({{2, -1, -14}, {4, 1, 14}, navarea::kJump});
  s->areaBoxes.push_back({{-14, -1, -14}, {-11, 1, -11}, navarea::kHazard});
  EXPECT_TRUE(s->BuildNavMesh());
  return s;
}

std::string Show(const Vec3& v) {
  char buf[96];
  std::snprintf(buf, sizeof(buf), "(%.9g, %.9g, %.9g)", v.x, v.y, v.z);
  return buf;
}

/// Compares both searches at `p`; returns whether either found a point.
bool ExpectSame(const NavMeshData& d, const Vec3& p, const Vec3& ext, uint32_t mask) {
  Vec3 fast(-1), slow(-2);
  uint64_t fastRef = 1, slowRef = 2;
  const bool foundFast = d.Nearest(p, ext, mask, fast, fastRef);
  const bool foundSlow = d.NearestByDetour(p, ext, mask, slow, slowRef);
  EXPECT_EQ(foundFast, foundSlow) << "at " << Show(p) << " extents " << Show(ext) << " mask " << mask;
  if (!foundFast || !foundSlow) return foundFast || foundSlow;
  EXPECT_EQ(fastRef, slowRef) << "at " << Show(p) << " extents " << Show(ext) << " mask " << mask;
  EXPECT_EQ(0, std::memcmp(&fast, &slow, sizeof(Vec3)))
      << "at " << Show(p) << ": " << Show(fast) << " instead of " << Show(slow);
  return true;
}

const uint32_t kMasks[] = {navarea::kAllAreas, 1u << navarea::kWalkable,
                           (1u << navarea::kWalkable) | (1u << navarea::kJump), 1u << navarea::kHazard};

struct NearestLayout {
  float shift;
  bool markDetached;
};

void PrintTo(const NearestLayout& l, std::ostream* os) {
  *os << "blocks shifted " << l.shift << (l.markDetached ? ", detached pieces marked" : "");
}

class NearestPoint : public ::testing::TestWithParam<NearestLayout> {};

TEST_P(NearestPoint, RandomPointsAndExtentsMatchDetour) {
  Engine engine;
  const NavMeshData* d = BuildStage(GetParam().shift, GetParam().markDetached)->data();
  ASSERT_NE(d, nullptr);
  Random rng(11);
  int found = 0;
  const int kPoints = 6000;
  for (int i = 0; i < kPoints; ++i) {
    const Vec3 p(rng.Range(-17.0f, 17.0f), rng.Range(-1.0f, 5.0f), rng.Range(-17.0f, 17.0f));
    const float e = rng.Range(0.05f, 3.0f);
    const Vec3 ext = i % 3 == 0 ? Vec3(e) : Vec3(e, rng.Range(0.05f, 3.0f), e * rng.Range(0.5f, 2.0f));
    found += ExpectSame(*d, p, ext, kMasks[i % 4]);
    if (HasFailure()) return;
  }
  // Neither mostly misses nor always hits: the cases reach the search's every branch.
  EXPECT_GT(found, kPoints / 4);
  EXPECT_LT(found, kPoints);
}

TEST_P(NearestPoint, PointsOnVerticesAndEdgesBreakTiesLikeDetour) {
  // Over a vertex or a shared edge several polygons measure the same: the first in Detour's order must win.
  Engine engine;
  const NavMeshData* d = BuildStage(GetParam().shift, GetParam().markDetached)->data();
  ASSERT_NE(d, nullptr);
  const NavMeshTriangulation& t = d->triangulation();
  ASSERT_GT(t.indices.size(), 30u);
  const float heights[] = {0, 0.2f, 0.4f, 1.0f, -0.3f};
  int found = 0;
  for (size_t i = 0; i + 2 < t.indices.size(); i += 3) {
    const Vec3 a = t.vertices[t.indices[i]], b = t.vertices[t.indices[i + 1]];
    for (const Vec3& at : {a, (a + b) * 0.5f})
      for (float h : heights) found += ExpectSame(*d, at + Vec3(0, h, 0), Vec3(1.5f), kMasks[i % 4]);
    if (HasFailure()) return;
  }
  EXPECT_GT(found, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, NearestPoint,
                         ::testing::Values(NearestLayout{0, false}, NearestLayout{0, true},
                                           NearestLayout{1.7f, false}));

TEST(NearestPointBounds, ARebuiltLayoutIsSearchedWithItsOwnPolygons) {
  // The polygon bounds belong to the mesh they were made from: after the surface builds another layout, the
  // search over the new mesh still equals Detour's, and finds the floor where the old layout had a block.
  Engine engine;
  NavMeshSurface* s = BuildStage(0, false);
  GameObject* extra = GameObject::Create("tower", s->gameObject()->transform());
  extra->transform()->SetPosition({0, 2, 0});
  extra->AddComponent<BoxCollider>()->SetSize({4, 4, 4});
  ASSERT_TRUE(s->BuildNavMesh());
  const NavMeshData* d = s->data();
  ASSERT_NE(d, nullptr);
  Random rng(5);
  for (int i = 0; i < 2000; ++i) {
    ExpectSame(*d, Vec3(rng.Range(-4.0f, 4.0f), rng.Range(-0.5f, 5.0f), rng.Range(-4.0f, 4.0f)), Vec3(1.0f),
               navarea::kAllAreas);
    if (::testing::Test::HasFailure()) return;
  }
  // The tower's top is a walkable square at y = 4 now.
  auto hit = NavMesh::SamplePosition({0, 4.3f, 0}, 0.5f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->position.y, 4.0f, 0.15f);
}

}  // namespace
