// The floor point under the main camera's view that the guiding arrows turn from, read through a whole autoplayed
// match on a real stage: every frame it is the point a plain ray against the floors' sampling layer finds, with
// the characters, props and traps of the match around and in front of it.
#include <gtest/gtest.h>

#include <optional>

#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/core/CameraSample.h"
#include "game/core/GameLogic.h"
#include "game/screens/UIGuidingArrow.h"
#include "tests/game/automation/AutoplaySpineTest.h"

namespace {

class ArrowSampleInMatchTest : public spine_test::AutoplaySpineTest {
 protected:
  ArrowSampleInMatchTest() : AutoplaySpineTest(3) {}
};

TEST_F(ArrowSampleInMatchTest, EveryFrameTheSampleIsThePlainRaysNearestFloorPoint) {
  ASSERT_TRUE(StartAutoplay(1, 2));
  ASSERT_TRUE(BootToLobby());
  ASSERT_TRUE(RunUntil([] { return GameLogic::gameRunning; }, 60.0));
  constexpr uint32_t kMask = 1u << UIGuidingArrow::kSampleLayer;
  int frames = 0, hits = 0;
  for (int i = 0; i < 1200 && GameLogic::gameRunning; ++i) {
    engine.Frame(spine_test::kDt);
    eng::Camera* cam = eng::Camera::main();
    ASSERT_NE(cam, nullptr);
    const auto sample = CameraSample::Forward(*cam, UIGuidingArrow::kSampleDistance, kMask);
    const auto plain = eng::Physics::Raycast(cam->transform()->position(), cam->transform()->forward(),
                                             UIGuidingArrow::kSampleDistance, kMask);
    ASSERT_EQ(sample.has_value(), plain.has_value()) << "frame " << i;
    if (plain) {
      // Bit for bit: the arrows' turn is read from it.
      ASSERT_EQ(sample->x, plain->point.x) << "frame " << i;
      ASSERT_EQ(sample->y, plain->point.y) << "frame " << i;
      ASSERT_EQ(sample->z, plain->point.z) << "frame " << i;
      ++hits;
    }
    ++frames;
  }
  EXPECT_GT(frames, 600);
  EXPECT_GT(hits, frames / 2) << "the camera looks at the stage's floors most of the match";
}

}  // namespace
