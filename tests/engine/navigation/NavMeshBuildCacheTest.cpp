// Built meshes are kept by their exact inputs: the same layout built again gets the same mesh without a build, and
// any difference in the geometry, its areas or the settings builds a mesh of its own.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshBuildCache.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"

using namespace eng;

namespace {

/// A floor with a block on it; `tweak` changes the layout before the build.
struct Layout {
  Vec3 blockAt{3, 0.5f, 0};
  Vec3 blockSize{4, 1, 4};  // big enough that its top stays on the mesh
  std::string blockTag = "Untagged";
  float agentRadius = 0.4f;
  int boxArea = -1;  // an area box over the floor's west half when >= 0
};

/// The triangulation of a build of `layout` in a fresh engine, as its vertices and areas.
struct Built {
  std::vector<Vec3> vertices;
  std::vector<int> areas;
  int polygons = 0;
  bool operator==(const Built&) const = default;
};

void PrintTo(const Built& b, std::ostream* os) {
  *os << b.polygons << " polygons, " << b.vertices.size() / 3 << " triangles";
}

Built Build(const Layout& layout) {
  Engine engine;
  GameObject* root = GameObject::Create("stage");
  GameObject* floor = GameObject::Create("floor", root->transform());
  floor->transform()->SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->SetSize({16, 1, 16});
  GameObject* block = GameObject::Create("block", root->transform());
  block->transform()->SetPosition(layout.blockAt);
  block->AddComponent<BoxCollider>()->SetSize(layout.blockSize);
  block->SetTag(layout.blockTag);
  auto* s = root->AddComponent<NavMeshSurface>();
  s->settings.agentRadius = layout.agentRadius;
  s->tagAreas["Hole"] = navarea::kNotWalkable;
  if (layout.boxArea >= 0) s->areaBoxes.push_back({{-8, -1, -8}, {0, 1, 8}, layout.boxArea});
  EXPECT_TRUE(s->BuildNavMesh());
  Built b;
  if (const NavMeshData* d = s->data()) {
    b.vertices = d->triangulation().vertices;
    b.areas = d->triangulation().areas;
    b.polygons = d->polygonCount();
  }
  return b;
}

struct NavMeshBuildCacheTest : ::testing::Test {
  void SetUp() override { NavMeshBuildCache::Clear(); }
  void TearDown() override { NavMeshBuildCache::Clear(); }
};

TEST_F(NavMeshBuildCacheTest, TheSameLayoutGetsTheSameMeshWithoutABuild) {
  const Layout layout;
  const Built first = Build(layout);
  ASSERT_FALSE(first.vertices.empty());
  EXPECT_EQ(NavMeshBuildCache::hits(), 0u);
  EXPECT_EQ(NavMeshBuildCache::size(), 1u);
  const Built again = Build(layout);
  EXPECT_EQ(NavMeshBuildCache::hits(), 1u);
  EXPECT_EQ(NavMeshBuildCache::size(), 1u);
  EXPECT_EQ(again, first);
}

// Each changed layout is built after the plain one is cached, and must equal its build on an empty cache.
TEST_F(NavMeshBuildCacheTest, AnyDifferentInputBuildsItsOwnMesh) {
  const std::vector<std::pair<const char*, std::function<void(Layout&)>>> cases = {
      {"the block moved a little", [](Layout& l) { l.blockAt.x += 0.01f; }},
      {"the block is taller", [](Layout& l) { l.blockSize.y = 2; }},
      {"the block is a hole", [](Layout& l) { l.blockTag = "Hole"; }},
      {"a wider agent", [](Layout& l) { l.agentRadius = 0.6f; }},
      {"an area box", [](Layout& l) { l.boxArea = navarea::kJump; }},
  };
  const Built plain = Build(Layout{});
  for (const auto& [what, tweak] : cases) {
    SCOPED_TRACE(what);
    Layout changed;
    tweak(changed);
    NavMeshBuildCache::Clear();
    const Built fresh = Build(changed);
    NavMeshBuildCache::Clear();
    Build(Layout{});
    const Built afterPlain = Build(changed);
    EXPECT_EQ(NavMeshBuildCache::hits(), 0u) << "a changed layout was served a cached mesh";
    EXPECT_EQ(afterPlain, fresh);
    EXPECT_NE(fresh, plain) << "the case does not change the mesh, so it tests nothing";
  }
}

TEST_F(NavMeshBuildCacheTest, KeepsAFewLayoutsAndDropsTheLeastRecentlyUsed) {
  auto layout = [](int i) {
    Layout l;
    l.blockAt.z = static_cast<float>(i) - 3.0f;
    return l;
  };
  const size_t n = NavMeshBuildCache::kCapacity;
  for (size_t i = 0; i <= n; ++i) Build(layout(static_cast<int>(i)));
  EXPECT_EQ(NavMeshBuildCache::size(), n);
  Build(layout(static_cast<int>(n)));  // the newest is kept
  EXPECT_EQ(NavMeshBuildCache::hits(), 1u);
  Build(layout(0));  // the oldest went
  EXPECT_EQ(NavMeshBuildCache::hits(), 1u);
}

TEST_F(NavMeshBuildCacheTest, BytesCountWhatTheEntriesHold) {
  EXPECT_EQ(NavMeshBuildCache::bytes(), 0u);
  Build(Layout{});
  const size_t one = NavMeshBuildCache::bytes();
  EXPECT_GT(one, 1000u);  // the key holds the source triangles, the data the tile
  Layout other;
  other.blockAt.z = -2;
  Build(other);
  EXPECT_GT(NavMeshBuildCache::bytes(), one + one / 2);
  Build(Layout{});  // a hit holds nothing more
  EXPECT_EQ(NavMeshBuildCache::size(), 2u);
  NavMeshBuildCache::Clear();
  EXPECT_EQ(NavMeshBuildCache::bytes(), 0u);
}

}  // namespace
