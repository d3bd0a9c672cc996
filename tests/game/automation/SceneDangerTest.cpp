// What the autoplay reads as dangerous in a real physics scene: solid ground is safe, the void, a liquid's kill
// zone (even with a pool floor under it), a trap's volume and the floor a trap reaches (its "Hazard" footprint on
// the navigation mesh, even while the trap rests) are not, and a plain detector trigger is harmless.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "../core/CoreTestSupport.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/automation/AutoPlayer.h"
#include "game/stages/KillZone.h"
#include "game/stages/Trap.h"

namespace {

struct DangerCase {
  const char* name;
  eng::Vec3 at;
  float danger;
};
void PrintTo(const DangerCase& c, std::ostream* os) { *os << c.name; }

class SceneDangerTest : public core_test::CoreTest, public ::testing::WithParamInterface<DangerCase> {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // A floor from x = -10 to 5, a pool floor 1 m lower from 5 to 11 under a water kill zone, then the void.
    eng::GameObject* stage = eng::GameObject::Create("Stage");
    Box("Floor", {-2.5f, -0.5f, 0}, {15, 1, 20}, false)->transform()->SetParent(stage->transform());
    Box("PoolFloor", {8, -1.5f, 0}, {6, 1, 20}, false);
    BuildKillZone(nullptr, {8, -0.5f, 0}, {6, 1, 20}, KillEffect::water, nullptr);
    // A harmless detector and a trap's volume standing on the floor.
    Box("Detector", {-3, 1, 0}, {2, 2, 2}, true);
    Box("Blade", {-7, 1, 5}, {2, 2, 2}, true)->gameObject()->AddComponent<Trap>();
    // An obstacle taller than a character, and a low prop whose top is exactly at obstacle height.
    Box("Crate", {-7, 1, -5}, {2, 2, 2}, false);
    Box("Bush", {-3, 0.4f, -6}, {1.5f, 0.8f, 1.5f}, false);
    // The floor a resting knife chops (no trigger there now) and the walk of a crab, as the stages mark them.
    Area(stage, {0, 0, 6}, eng::navarea::kHazard);
    Area(stage, {-6, 0, 8}, eng::navarea::kRisky);
    auto* surface = stage->AddComponent<eng::NavMeshSurface>();
    EXPECT_TRUE(surface->BuildNavMesh());
    engine.RunFrames(3, 0.02f);
  }
  eng::BoxCollider* Box(const std::string& name, eng::Vec3 pos, eng::Vec3 size, bool trigger) {
    eng::GameObject* g = eng::GameObject::Create(name);
    g->transform()->SetPosition(pos);
    auto* b = g->AddComponent<eng::BoxCollider>();
    b->SetSize(size);
    b->SetTrigger(trigger);
    return b;
  }
  /// Marks a 2 × 2 patch of the floor around `at` with a navigation area.
  void Area(eng::GameObject* stage, eng::Vec3 at, int area) {
    eng::GameObject* g = eng::GameObject::Create("Footprint", stage->transform());
    g->transform()->SetPosition(at);
    auto* v = g->AddComponent<eng::NavMeshAreaVolume>();
    v->size = {2, 3, 2};
    v->area = area;
  }
};

TEST_P(SceneDangerTest, ReadsTheGroundAtAPoint) {
  EXPECT_FLOAT_EQ(AutoPlayer::SceneDanger(GetParam().at), GetParam().danger);
}

// One decision's lookups serve every point of the scene: each point still gets its own answer, whatever was read
// (the harmless detector, the water, the trap, the floors) for the points before it, in either order.
TEST_P(SceneDangerTest, SharedLookupsGiveEachPointItsOwnAnswer) {
  const std::vector<eng::Vec3> others = {{-3, 0, 0}, {8, 0, 0}, {-7, 0, 5}, {0, 0, 0}, {-7, 0, -5}, {15, 0, 0}};
  AutoPlayer::DangerLookups before, after;
  for (const eng::Vec3& o : others) AutoPlayer::SceneDanger(o, &before);
  EXPECT_FLOAT_EQ(AutoPlayer::SceneDanger(GetParam().at, &before), GetParam().danger) << "read after the others";
  EXPECT_FLOAT_EQ(AutoPlayer::SceneDanger(GetParam().at, &after), GetParam().danger) << "read first";
  for (const eng::Vec3& o : others) EXPECT_FLOAT_EQ(AutoPlayer::SceneDanger(o, &after), AutoPlayer::SceneDanger(o));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneDangerTest,
    ::testing::Values(DangerCase{"OnTheFloor", {0, 0, 0}, 0.0f}, DangerCase{"UnderADetector", {-3, 0, 0}, 0.0f},
                      DangerCase{"InTheWater", {8, 0, 0}, 1.0f}, DangerCase{"InTheVoid", {15, 0, 0}, 1.0f},
                      DangerCase{"BeyondTheFloorEdge", {0, 0, 12}, 1.0f}, DangerCase{"InATrap", {-7, 0, 5}, 1.0f},
                      DangerCase{"AgainstACrate", {-7, 0, -5}, 0.5f}, DangerCase{"AgainstALowProp", {-3, 0, -6}, 0.5f},
                      DangerCase{"OnATrapsFootprint", {0, 0, 6}, 1.0f},
                      DangerCase{"BesideTheFootprint", {0, 0, 3}, 0.0f}, DangerCase{"OnRiskyGround", {-6, 0, 8}, 0.5f}),
    [](const ::testing::TestParamInfo<DangerCase>& info) { return std::string(info.param.name); });

}  // namespace
