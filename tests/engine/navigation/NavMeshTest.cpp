#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"

using namespace eng;

namespace {

constexpr float kDt = 1.0f / 60;
constexpr uint32_t kWalkableOnly = 1u << navarea::kWalkable;

GameObject* Slab(Transform* parent, const std::string& name, const Vec3& center, const Vec3& size) {
  GameObject* g = GameObject::Create(name, parent);
  g->transform()->SetPosition(center);
  g->AddComponent<BoxCollider>()->SetSize(size);
  return g;
}

// A 20 x 20 floor (top at y = 0) with a 4 x 4 hole in the middle, made of four slabs, and a "Jump" strip along
// x in [5, 7].
struct Stage : ::testing::Test {
  Engine engine;
  GameObject* root = GameObject::Create("stage");
  NavMeshSurface* surface = root->AddComponent<NavMeshSurface>();
  Stage() {
    Transform* r = root->transform();
    Slab(r, "south", {0, -0.5f, -6}, {20, 1, 8});
    Slab(r, "north", {0, -0.5f, 6}, {20, 1, 8});
    Slab(r, "west", {-6, -0.5f, 0}, {8, 1, 4});
    Slab(r, "east", {6, -0.5f, 0}, {8, 1, 4});
    surface->areaBoxes.push_back({{5, -1, -10}, {7, 1, 10}, navarea::kJump});
  }
  void Build() { ASSERT_TRUE(surface->BuildNavMesh()); }
};

TEST_F(Stage, SamplesOverTheHoleSnapToTheNearestEdgeWithinTheDistance) {
  Build();
  // The hole's edge is at |x| = 2, pushed back by the agent radius (0.5).
  struct Case {
    Vec3 point;
    float distance;
    bool found;
  };
  const Case cases[] = {
      {{-8, 0, -8}, 0.5f, true},   // on the floor
      {{-8, 1, -8}, 0.5f, false},  // 1 m above it
      {{0, 0, 0}, 3.0f, true},     // middle of the hole: the edge is 2.5 m away
      {{0, 0, 0}, 2.0f, false},   {{-1.5f, 0, 0}, 1.5f, true}, {{30, 0, 0}, 5.0f, false},
  };
  for (const Case& c : cases) {
    auto hit = NavMesh::SamplePosition(c.point, c.distance, kWalkableOnly);
    ASSERT_EQ(hit.has_value(), c.found) << c.point.x << "," << c.point.y << "," << c.point.z << " d " << c.distance;
    if (!hit) continue;
    EXPECT_LE(hit->distance, c.distance);
    EXPECT_NEAR(hit->distance, Distance(hit->position, c.point), 1e-4f);
    bool inHole = std::abs(hit->position.x) < 2.0f && std::abs(hit->position.z) < 2.0f;
    EXPECT_FALSE(inHole);
    EXPECT_NEAR(hit->position.y, 0.0f, 0.15f);
  }
  auto edge = NavMesh::SamplePosition({-1.5f, 0, 0}, 1.5f, kWalkableOnly);
  EXPECT_NEAR(edge->position.x, -2.5f, 0.25f);
}

TEST_F(Stage, AreaMaskSkipsNearerPolygonsOfOtherAreas) {
  Build();
  const Vec3 inJump{6, 0, -8};
  auto any = NavMesh::SamplePosition(inJump, 3.0f, navarea::kAllAreas);
  ASSERT_TRUE(any);
  EXPECT_LT(any->distance, 0.15f);
  EXPECT_EQ(any->area, navarea::kJump);
  auto walk = NavMesh::SamplePosition(inJump, 3.0f, kWalkableOnly);
  ASSERT_TRUE(walk);
  EXPECT_GT(walk->distance, 0.9f) << "the walkable edge of the strip is about 1 m away";
  EXPECT_EQ(walk->area, navarea::kWalkable);
  EXPECT_FALSE(NavMesh::SamplePosition(inJump, 0.5f, kWalkableOnly));
}

TEST_F(Stage, NotWalkableVolumeCutsAHole) {
  surface->areaBoxes.push_back({{-9, -1, 6}, {-5, 1, 9}, navarea::kNotWalkable});
  Build();
  const Vec3 inside{-7, 0, 7.5f};
  auto hit = NavMesh::SamplePosition(inside, 4.0f, navarea::kAllAreas);
  ASSERT_TRUE(hit);
  EXPECT_GT(hit->distance, 1.0f);
  EXPECT_FALSE(NavMesh::SamplePosition(inside, 1.0f, navarea::kAllAreas));
}

TEST_F(Stage, TaggedGeometryTakesItsArea) {
  root->transform()->Find("west")->gameObject()->SetTag("Lava");
  root->transform()->Find("south")->gameObject()->SetTag("Bridge");
  surface->tagAreas = {{"Lava", navarea::kNotWalkable}, {"Bridge", navarea::kJump}};
  Build();
  EXPECT_FALSE(NavMesh::SamplePosition({-6, 0, 0}, 1.0f, navarea::kAllAreas)) << "the west slab is not walkable";
  auto south = NavMesh::SamplePosition({-6, 0, -6}, 0.3f, navarea::kAllAreas);
  ASSERT_TRUE(south);
  EXPECT_EQ(south->area, navarea::kJump);
  EXPECT_FALSE(NavMesh::SamplePosition({-6, 0, -6}, 0.3f, kWalkableOnly));
  auto north = NavMesh::SamplePosition({-6, 0, 6}, 0.3f, kWalkableOnly);
  ASSERT_TRUE(north);
  EXPECT_EQ(north->area, navarea::kWalkable);
}

TEST_F(Stage, TriangulationCoversTheFloorButNotTheHole) {
  Build();
  NavMeshTriangulation t = NavMesh::CalculateTriangulation();
  ASSERT_FALSE(t.indices.empty());
  ASSERT_EQ(t.indices.size(), t.areas.size() * 3);
  float area[3] = {0, 0, 0};
  for (size_t i = 0; i < t.areas.size(); ++i) {
    Vec3 a = t.vertices[t.indices[3 * i]], b = t.vertices[t.indices[3 * i + 1]], c = t.vertices[t.indices[3 * i + 2]];
    Vec3 mid = (a + b + c) / 3.0f;
    EXPECT_FALSE(std::abs(mid.x) < 2 && std::abs(mid.z) < 2) << "triangle in the hole";
    EXPECT_NEAR(mid.y, 0, 0.15f);
    ASSERT_GE(t.areas[i], 0);
    ASSERT_LT(t.areas[i], 3);
    area[t.areas[i]] += 0.5f * glm::length(glm::cross(b - a, c - a));
  }
  // 19 x 19 after erosion, minus the 5 x 5 eroded hole, give or take one cell (0.17 m) along the 92 m of outline;
  // the Jump strip is 2 x 19 of it.
  EXPECT_NEAR(area[navarea::kWalkable] + area[navarea::kJump], 19 * 19 - 5 * 5, 92 * 0.17f);
  EXPECT_NEAR(area[navarea::kJump], 2 * 19, 3.0f);
  EXPECT_EQ(area[navarea::kNotWalkable], 0);
}

TEST(NavMeshBuild, AreaNames) {
  EXPECT_EQ(NavMesh::GetAreaFromName("Walkable"), 0);
  EXPECT_EQ(NavMesh::GetAreaFromName("Not Walkable"), 1);
  EXPECT_EQ(NavMesh::GetAreaFromName("Jump"), 2);
  EXPECT_EQ(NavMesh::GetAreaFromName("Hazard"), navarea::kHazard);
  EXPECT_EQ(NavMesh::GetAreaFromName("Risky"), navarea::kRisky);
  EXPECT_EQ(NavMesh::GetAreaFromName("Lava"), -1);
  EXPECT_EQ(NavMesh::GetAreaCost(navarea::kWalkable), 1.0f);
  EXPECT_GT(NavMesh::GetAreaCost(navarea::kRisky), 1.0f);
}

// A 20 x 20 floor with no hole, and area volumes on objects under the surface.
struct OpenFloor : ::testing::Test {
  Engine engine;
  GameObject* root = GameObject::Create("stage");
  NavMeshSurface* surface = root->AddComponent<NavMeshSurface>();
  OpenFloor() { Slab(root->transform(), "floor", {0, -0.5f, 0}, {20, 1, 20}); }
  NavMeshAreaVolume* Volume(const Vec3& at, float yaw, const Vec3& size, int area, float padding = 0) {
    GameObject* g = GameObject::Create("volume", root->transform());
    g->transform()->SetPosition(at);
    g->transform()->SetRotation(Euler(0, yaw, 0));
    auto* v = g->AddComponent<NavMeshAreaVolume>();
    v->size = size;
    v->area = area;
    v->padding = padding;
    return v;
  }
  int AreaAt(const Vec3& p) {
    auto hit = NavMesh::SamplePosition(p, 0.3f, navarea::kAllAreas);
    return hit ? hit->area : -1;
  }
};

TEST_F(OpenFloor, AreaVolumeMarksItsTurnedOutlineWidenedByItsPadding) {
  // A 6 x 1 box turned 45 degrees about the vertical, widened by 0.5: along its length it reaches 3.5 from its
  // centre, across it 1.0; a world-aligned box around it would reach far wider.
  Volume({0, 0, 0}, 45, {6, 2, 1}, navarea::kHazard, 0.5f);
  ASSERT_TRUE(surface->BuildNavMesh());
  const Vec3 along = glm::normalize(Vec3(1, 0, -1)), across = glm::normalize(Vec3(1, 0, 1));
  struct Case {
    Vec3 point;
    int area;
  };
  const Case cases[] = {
      {{0, 0, 0}, navarea::kHazard},         {along * 3.2f, navarea::kHazard},   {-along * 3.2f, navarea::kHazard},
      {across * 0.8f, navarea::kHazard},     {along * 4.2f, navarea::kWalkable}, {across * 1.6f, navarea::kWalkable},
      {{2.5f, 0, 2.5f}, navarea::kWalkable},  // inside the box's world-aligned bounds, far off its outline
  };
  for (const Case& c : cases) EXPECT_EQ(AreaAt(c.point), c.area) << c.point.x << ", " << c.point.z;
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, 0.6f, kWalkableOnly)) << "walkable samples keep off the volume";
}

TEST_F(OpenFloor, HigherPriorityVolumesWinAndInactiveOnesMarkNothing) {
  NavMeshAreaVolume* risky = Volume({0, 0, 0}, 0, {10, 2, 2}, navarea::kRisky);
  NavMeshAreaVolume* hazard = Volume({0, 0, 0}, 0, {2, 2, 2}, navarea::kHazard);
  hazard->priority = 1;
  risky->priority = 0;
  Volume({-7, 0, -7}, 0, {2, 2, 2}, navarea::kHazard)->gameObject()->SetActive(false);
  ASSERT_TRUE(surface->BuildNavMesh());
  EXPECT_EQ(AreaAt({0, 0, 0}), navarea::kHazard);
  EXPECT_EQ(AreaAt({3, 0, 0}), navarea::kRisky);
  EXPECT_EQ(AreaAt({-7, 0, -7}), navarea::kWalkable);
  // The other way round: the risky volume wins over the hazard.
  risky->priority = 2;
  ASSERT_TRUE(surface->BuildNavMesh());
  EXPECT_EQ(AreaAt({0, 0, 0}), navarea::kRisky);
}

TEST(NavMeshBuild, NothingWalkableGivesAnEmptyMeshAndNoHits) {
  Engine engine;
  int warnings = 0;
  int id = log::AddListener(log::Level::Warning, [&](log::Level, const std::string&) { ++warnings; });
  GameObject* empty = GameObject::Create("empty");
  auto* s1 = empty->AddComponent<NavMeshSurface>();
  EXPECT_FALSE(s1->BuildNavMesh());
  GameObject* wall = GameObject::Create("wall");
  Slab(wall->transform(), "pane", {0, 5, 0}, {10, 10, 0.2f});
  wall->GetComponentInChildren<BoxCollider>()->SetSize({10, 10, 0.01f});
  auto* s2 = wall->AddComponent<NavMeshSurface>();
  s2->settings.agentHeight = 2;
  EXPECT_FALSE(s2->BuildNavMesh());
  GameObject* odd = GameObject::Create("odd");
  auto* s3 = odd->AddComponent<NavMeshSurface>();
  s3->AddTriangles({{0, 0, 0}, {1, 0, 0}}, {0, 1, 5});
  EXPECT_FALSE(s3->BuildNavMesh());
  log::RemoveListener(id);
  EXPECT_GE(warnings, 3);
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, 10));
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, -1));
  EXPECT_TRUE(NavMesh::CalculateTriangulation().indices.empty());
}

TEST(NavMeshBuild, DynamicBodiesAreNotGeometryButGivenTrianglesAre) {
  Engine engine;
  GameObject* root = GameObject::Create("root");
  auto* surface = root->AddComponent<NavMeshSurface>();
  Slab(root->transform(), "crate", {0, 0.5f, 0}, {4, 1, 4})->AddComponent<RigidBody>();
  surface->AddTriangles({{-5, 2, -5}, {5, 2, -5}, {5, 2, 5}, {-5, 2, 5}}, {0, 2, 1, 0, 3, 2});
  ASSERT_TRUE(surface->BuildNavMesh());
  auto hit = NavMesh::SamplePosition({0, 2, 0}, 0.3f);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->position.y, 2.0f, 0.15f);
  EXPECT_FALSE(NavMesh::SamplePosition({0, 1, 0}, 0.3f)) << "the crate top is not on the mesh";
}

TEST(NavMeshBuild, DetachedPiecesStayForAnyAreaButNotForAreaMasks) {
  // A 20 x 20 floor with a 5 x 3 x 5 crate on it: the crate top is walkable but no agent can climb onto it.
  for (bool mark : {false, true}) {
    SCOPED_TRACE(mark ? "detached pieces marked" : "every piece alike");
    Engine engine;
    GameObject* root = GameObject::Create("root");
    auto* surface = root->AddComponent<NavMeshSurface>();
    surface->settings.markDetached = mark;
    Slab(root->transform(), "floor", {0, -0.5f, 0}, {20, 1, 20});
    Slab(root->transform(), "crate", {6, 1.5f, 6}, {5, 3, 5});
    ASSERT_TRUE(surface->BuildNavMesh());
    EXPECT_TRUE(NavMesh::SamplePosition({-5, 0, -5}, 0.3f, kWalkableOnly)) << "the floor stays";
    // A character standing on the crate is over the mesh either way.
    EXPECT_TRUE(NavMesh::SamplePosition({6, 3, 6}, 0.5f, navarea::kAllAreas));
    // Where a bot may go (an area mask): never onto the crate once detached pieces are marked.
    EXPECT_EQ(NavMesh::SamplePosition({6, 3, 6}, 0.5f, kWalkableOnly).has_value(), !mark);
    bool anyOnTop = false;
    for (const Vec3& v : NavMesh::CalculateTriangulation().vertices) anyOnTop |= v.y > 2.5f;
    EXPECT_EQ(anyOnTop, !mark) << "the triangulation leaves marked pieces out";
    if (mark)
      for (const Vec3& p : {Vec3(6, 3, 6), Vec3(6, 2, 6), Vec3(7, 3.5f, 5)}) {
        auto hit = NavMesh::SamplePosition(p, 6.0f, kWalkableOnly);
        ASSERT_TRUE(hit);
        EXPECT_LT(hit->position.y, 0.5f) << "walkable samples near the crate land on the floor";
      }
  }
}

// ---------------------------------------------------------------- agents

struct Agents : Stage {
  NavMeshAgent* Spawn(const Vec3& at) {
    GameObject* g = GameObject::Create("bot");
    g->transform()->SetPosition(at);
    auto* a = g->AddComponent<NavMeshAgent>();
    a->speed = 5;
    a->acceleration = 20;
    a->radius = 0.4f;
    return a;
  }
  void Run(float seconds) { engine.RunSeconds(seconds, kDt); }
};

TEST_F(Agents, ReachesItsDestinationAroundTheHole) {
  Build();
  NavMeshAgent* a = Spawn({-3, 0, 0});
  ASSERT_TRUE(a->isOnNavMesh());
  ASSERT_TRUE(a->SetDestination({3, 0, 0.3f}));
  engine.Frame(kDt);
  EXPECT_GT(a->remainingDistance(), 6.0f) << "the path goes around the hole";
  Vec3 start = a->transform()->position();
  Run(0.5f);
  EXPECT_GT(glm::length(a->velocity()), 1.0f);
  EXPECT_GT(Distance(a->transform()->position(), start), 1.0f) << "the agent drives its object";
  bool crossedHole = false;
  for (int i = 0; i < 600 && a->remainingDistance() > 0.05f; ++i) {
    engine.Frame(kDt);
    Vec3 p = a->transform()->position();
    crossedHole |= std::abs(p.x) < 1.9f && std::abs(p.z) < 1.9f;
  }
  EXPECT_FALSE(crossedHole);
  EXPECT_LT(Distance(a->transform()->position(), Vec3(3, 0, 0.3f)), 0.3f);
  Run(0.5f);
  EXPECT_LT(glm::length(a->velocity()), 0.2f);
}

struct AreaCase {
  const char* name;
  uint32_t mask;
  bool crosses;  // the straight line through the volume
};

TEST(AgentAreas, AnAgentKeepsToTheAreasOfItsMask) {
  const uint32_t walk = kWalkableOnly | (1u << navarea::kJump);
  const AreaCase cases[] = {
      {"every area", navarea::kAllAreas, true},
      {"walkable and jump", walk, false},
      {"walkable, jump and risky (no hazard in the way)", walk | (1u << navarea::kRisky), false},
  };
  for (const AreaCase& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    GameObject* root = GameObject::Create("stage");
    auto* surface = root->AddComponent<NavMeshSurface>();
    Slab(root->transform(), "floor", {0, -0.5f, 0}, {20, 1, 20});
    // A hazard across the middle, leaving 3 m free at both ends of the line x = 0.
    GameObject* v = GameObject::Create("hazard", root->transform());
    auto* vol = v->AddComponent<NavMeshAreaVolume>();
    vol->size = {3, 2, 14};
    vol->area = navarea::kHazard;
    ASSERT_TRUE(surface->BuildNavMesh());
    GameObject* g = GameObject::Create("bot");
    g->transform()->SetPosition({-6, 0, 0});
    auto* a = g->AddComponent<NavMeshAgent>();
    a->speed = 5;
    a->acceleration = 20;
    a->radius = 0.4f;
    a->areaMask = c.mask;
    engine.Frame(kDt);
    ASSERT_TRUE(a->isOnNavMesh());
    ASSERT_TRUE(a->SetDestination({6, 0, 0}));
    bool crossed = false;
    for (int i = 0; i < 900 && a->remainingDistance() > 0.05f; ++i) {
      engine.Frame(kDt);
      const Vec3 p = a->transform()->position();
      crossed |= std::abs(p.x) < 1.4f && std::abs(p.z) < 6.9f;
    }
    EXPECT_EQ(crossed, c.crosses);
    EXPECT_LT(Distance(a->transform()->position(), Vec3(6, 0, 0)), 0.3f) << "it arrives either way";
  }
}

TEST(AgentAreas, CostlyAreasAreCrossedOnlyWhereThereIsNoWayAround) {
  const uint32_t mask = kWalkableOnly | (1u << navarea::kRisky);
  for (bool wall : {false, true}) {
    SCOPED_TRACE(wall ? "the risky strip spans the floor" : "the risky strip leaves a way around");
    Engine engine;
    GameObject* root = GameObject::Create("stage");
    auto* surface = root->AddComponent<NavMeshSurface>();
    Slab(root->transform(), "floor", {0, -0.5f, 0}, {20, 1, 20});
    GameObject* v = GameObject::Create("strip", root->transform());
    v->transform()->SetPosition({0, 0, wall ? 0.0f : -4.0f});
    auto* vol = v->AddComponent<NavMeshAreaVolume>();
    vol->size = {2, 2, wall ? 20.0f : 12.0f};
    vol->area = navarea::kRisky;
    ASSERT_TRUE(surface->BuildNavMesh());
    GameObject* g = GameObject::Create("bot");
    g->transform()->SetPosition({-5, 0, 0});
    auto* a = g->AddComponent<NavMeshAgent>();
    a->speed = 5;
    a->acceleration = 20;
    a->radius = 0.4f;
    a->areaMask = mask;
    engine.Frame(kDt);
    ASSERT_TRUE(a->SetDestination({5, 0, 0}));
    // The lowest z at which the agent is inside the strip's x range: the strip ends at z = 2 when there is a way
    // around (the agent may shave its corner by a few centimetres while it turns).
    float lowest = 1e9f;
    for (int i = 0; i < 900 && a->remainingDistance() > 0.05f; ++i) {
      engine.Frame(kDt);
      const Vec3 p = a->transform()->position();
      if (std::abs(p.x) < 0.9f) lowest = std::min(lowest, p.z);
    }
    EXPECT_LT(Distance(a->transform()->position(), Vec3(5, 0, 0)), 0.3f);
    if (wall)
      EXPECT_LT(lowest, 1.0f) << "with no way around, it crosses on the straight line";
    else
      EXPECT_GT(lowest, 1.6f) << "a detour of a few metres is cheaper than the strip";
  }
}

TEST_F(Agents, PathEndTellsAnUnreachableDestination) {
  Build();
  // A separate pad 4 m beyond the floor's east edge.
  Slab(root->transform(), "pad", {16, -0.5f, 0}, {4, 1, 4});
  Build();
  NavMeshAgent* a = Spawn({-3, 0, -6});
  ASSERT_TRUE(a->SetDestination({8, 0, -6}));
  EXPECT_TRUE(a->pathPending()) << "the crowd searches the path in its next update";
  Run(0.1f);
  EXPECT_FALSE(a->pathPending());
  EXPECT_LT(Distance(a->pathEnd(), Vec3(8, 0, -6)), 0.2f) << "a reachable destination is the path's end";
  ASSERT_TRUE(a->SetDestination({16, 0, 0}));
  Run(0.1f);
  EXPECT_FALSE(a->pathPending());
  EXPECT_GT(Distance(a->pathEnd(), Vec3(16, 0, 0)), 4.0f) << "the path ends on the floor's edge, short of the pad";
  EXPECT_LT(a->pathEnd().x, 10.0f);
}

TEST_F(Agents, StopAndResume) {
  Build();
  NavMeshAgent* a = Spawn({-8, 0, -8});
  ASSERT_TRUE(a->SetDestination({8, 0, -8}));
  Run(0.5f);
  // From facing +z, at 120 degrees a second: 60 degrees turned after half a second, done after 0.75 s.
  EXPECT_NEAR(a->transform()->forward().x, std::sin(60 * kDeg2Rad), 0.05f);
  Run(0.5f);
  EXPECT_GT(a->transform()->forward().x, 0.99f) << "the agent turns to face where it goes";
  a->SetStopped(true);
  Run(1.0f);
  Vec3 held = a->transform()->position();
  Run(0.5f);
  EXPECT_LT(Distance(a->transform()->position(), held), 0.01f);
  a->SetStopped(false);
  Run(5.0f);
  EXPECT_LT(Distance(a->transform()->position(), Vec3(8, 0, -8)), 0.3f);
}

struct WrittenEachFrame {
  const char* name;
  void (*write)(Transform&, int frame);
};
void PrintTo(const WrittenEachFrame& w, std::ostream* os) { *os << w.name; }

class AgentsUnderOtherWrites : public Agents, public ::testing::WithParamInterface<WrittenEachFrame> {};

TEST_P(AgentsUnderOtherWrites, AnObjectScaledOrTurnedByOtherCodeKeepsWalkingAtSpeed) {
  // Other code writes the object's transform every frame without moving it (a growing character holds its size
  // so): the agent is not started again from rest each time, and covers the ground at its speed.
  Build();
  NavMeshAgent* a = Spawn({-8, 0, -8});
  ASSERT_TRUE(a->SetDestination({4, 0, -8}));
  Transform& t = *a->transform();
  for (int frame = 0; frame < 120; ++frame) {
    GetParam().write(t, frame);
    engine.Frame(kDt);
  }
  // Two seconds at 5 m/s after a quarter of a second speeding up.
  EXPECT_GT(t.position().x, -8.0f + 7.5f) << "the agent crawled";
  EXPECT_GT(glm::length(a->velocity()), 4.0f);
  EXPECT_TRUE(a->isOnNavMesh());
}

INSTANTIATE_TEST_SUITE_P(
    Writes, AgentsUnderOtherWrites,
    ::testing::Values(WrittenEachFrame{"Nothing", [](Transform&, int) {}},
                      WrittenEachFrame{"SameScale", [](Transform& t, int) { t.SetLocalScale(Vec3(1.24f)); }},
                      WrittenEachFrame{"GrowingScale",
                                       [](Transform& t, int f) { t.SetLocalScale(Vec3(1.0f + 0.004f * f)); }},
                      WrittenEachFrame{"SameRotation", [](Transform& t, int) { t.SetRotation(t.rotation()); }},
                      // A conveyor carrying the object across its way, 1.2 m/s.
                      WrittenEachFrame{"CarriedSideways",
                                       [](Transform& t, int) { t.SetPosition(t.position() + Vec3(0, 0, 0.02f)); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Agents, PushedOffTheMeshReportsOffMesh) {
  Build();
  NavMeshAgent* a = Spawn({-8, 0, -8});
  ASSERT_TRUE(a->isOnNavMesh());
  // Knock-back: the agent is switched off, something else moves the object off the stage, then it is back on.
  a->SetEnabled(false);
  EXPECT_FALSE(a->isOnNavMesh());
  a->transform()->SetPosition({-15, -3, -8});
  a->SetEnabled(true);
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_FALSE(a->SetDestination({8, 0, 8}));
  // Moved back by code while enabled: it stays off until warped.
  EXPECT_TRUE(a->Warp({-7, 0, -7}));
  EXPECT_TRUE(a->isOnNavMesh());
  // Moved away by code while enabled: it leaves the mesh on the next frame.
  a->transform()->SetPosition({0, 0, 0});
  engine.Frame(kDt);
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_EQ(a->transform()->position(), Vec3(0, 0, 0)) << "an agent off the mesh does not move its object";
}

TEST_F(Agents, UpdatePositionOffLeavesTheTransform) {
  Build();
  NavMeshAgent* a = Spawn({-8, 0, -8});
  a->updatePosition = false;
  ASSERT_TRUE(a->SetDestination({8, 0, -8}));
  Run(1.0f);
  EXPECT_EQ(a->transform()->position(), Vec3(-8, 0, -8));
  EXPECT_GT(a->nextPosition().x, -6.0f);
}

TEST_F(Agents, AgentsWaitingForAMeshJoinWhenItIsBuilt) {
  NavMeshAgent* a = Spawn({-8, 0, -8});
  EXPECT_FALSE(a->isOnNavMesh());
  Build();
  EXPECT_TRUE(a->isOnNavMesh());
  surface->RemoveData();
  EXPECT_FALSE(a->isOnNavMesh());
}

}  // namespace
