// An agent's crowd parameters are set again only when what they are made of changes (its settings, its area mask,
// the area costs): every such change still reaches the agent on the next frame.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"

using namespace eng;

namespace {

constexpr float kAgentDt = 1.0f / 60;

/// A 20 x 20 floor with a "Jump" strip across x in [-1, 1] from z = -10 to z = 4: the way around is north of it.
struct Floor : ::testing::Test {
  Engine engine;
  GameObject* root = GameObject::Create("stage");
  NavMeshSurface* surface = root->AddComponent<NavMeshSurface>();
  void SetUp() override {
    GameObject* g = GameObject::Create("floor", root->transform());
    g->transform()->SetPosition({0, -0.5f, 0});
    g->AddComponent<BoxCollider>()->SetSize({20, 1, 20});
    surface->areaBoxes.push_back({{-1, -1, -10}, {1, 1, 4}, navarea::kJump});
    ASSERT_TRUE(surface->BuildNavMesh());
  }
  void TearDown() override { NavMesh::SetAreaCost(navarea::kJump, 1); }
  NavMeshAgent* Spawn(const Vec3& at) {
    GameObject* g = GameObject::Create("bot");
    g->transform()->SetPosition(at);
    auto* a = g->AddComponent<NavMeshAgent>();
    a->speed = 5;
    a->acceleration = 40;
    a->radius = 0.4f;
    a->areaMask = (1u << navarea::kWalkable) | (1u << navarea::kJump);
    return a;
  }
  /// Walks to (6, 0, 0) from where the agent stands; the northmost z at which it was inside the strip's x range.
  float CrossingZ(NavMeshAgent* a) {
    EXPECT_TRUE(a->SetDestination({6, 0, 0}));
    float north = -1e9f;
    for (int i = 0; i < 900 && a->remainingDistance() > 0.05f; ++i) {
      engine.Frame(kAgentDt);
      const Vec3 p = a->transform()->position();
      if (std::abs(p.x) < 0.9f) north = std::max(north, p.z);
    }
    EXPECT_LT(Distance(a->transform()->position(), Vec3(6, 0, 0)), 0.3f);
    return north;
  }
};

TEST_F(Floor, ASpeedSetWhileWalkingAppliesFromTheNextFrame) {
  NavMeshAgent* a = Spawn({-8, 0, -8});
  engine.Frame(kAgentDt);
  ASSERT_TRUE(a->SetDestination({8, 0, 8}));
  struct Step {
    float speed;
    float low, high;  // the speed the agent then walks at
  };
  for (const Step& s : {Step{5, 4.5f, 5.05f}, Step{1, 0.5f, 1.05f}, Step{3, 2.5f, 3.05f}}) {
    a->speed = s.speed;
    engine.RunSeconds(0.6f, kAgentDt);
    const float v = glm::length(a->velocity());
    EXPECT_GT(v, s.low) << "speed " << s.speed;
    EXPECT_LT(v, s.high) << "speed " << s.speed;
  }
}

TEST_F(Floor, AnAreaCostSetAfterTheAgentJoinedReachesItsPaths) {
  // Cost 1: the strip is crossed on the straight line; cost 50, set after the agent has walked with the old
  // costs for a while: it goes around, north of the strip.
  NavMeshAgent* a = Spawn({-6, 0, 0});
  engine.RunSeconds(0.5f, kAgentDt);
  EXPECT_LT(CrossingZ(a), 1.0f);
  ASSERT_TRUE(a->Warp({-6, 0, 0}));
  engine.RunSeconds(0.5f, kAgentDt);
  NavMesh::SetAreaCost(navarea::kJump, 50);
  engine.Frame(kAgentDt);
  EXPECT_GT(CrossingZ(a), 4.0f);
}

}  // namespace
