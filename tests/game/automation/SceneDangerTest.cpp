// What the autoplay reads as dangerous in a real physics scene: solid ground is safe, the void, a liquid's kill
// zone (even with a pool floor under it) and a trap's volume are not, and a plain detector trigger is harmless.
#include <gtest/gtest.h>

#include <ostream>

#include "../core/CoreTestSupport.h"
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
    Box("Floor", {-2.5f, -0.5f, 0}, {15, 1, 20}, false);
    Box("PoolFloor", {8, -1.5f, 0}, {6, 1, 20}, false);
    BuildKillZone(nullptr, {8, -0.5f, 0}, {6, 1, 20}, KillEffect::water, nullptr);
    // A harmless detector and a trap's volume standing on the floor.
    Box("Detector", {-3, 1, 0}, {2, 2, 2}, true);
    Box("Blade", {-7, 1, 5}, {2, 2, 2}, true)->gameObject()->AddComponent<Trap>();
    // An obstacle taller than a character.
    Box("Crate", {-7, 1, -5}, {2, 2, 2}, false);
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
};

TEST_P(SceneDangerTest, ReadsTheGroundAtAPoint) {
  EXPECT_FLOAT_EQ(AutoPlayer::SceneDanger(GetParam().at), GetParam().danger);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneDangerTest,
    ::testing::Values(DangerCase{"OnTheFloor", {0, 0, 0}, 0.0f}, DangerCase{"UnderADetector", {-3, 0, 0}, 0.0f},
                      DangerCase{"InTheWater", {8, 0, 0}, 1.0f}, DangerCase{"InTheVoid", {15, 0, 0}, 1.0f},
                      DangerCase{"BeyondTheFloorEdge", {0, 0, 12}, 1.0f}, DangerCase{"InATrap", {-7, 0, 5}, 1.0f},
                      DangerCase{"AgainstACrate", {-7, 0, -5}, 0.5f}),
    [](const ::testing::TestParamInfo<DangerCase>& info) { return std::string(info.param.name); });

}  // namespace
