// The camera's view volume: which boxes it can see, and the render system leaving out meshes it cannot.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshBuilders.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ViewFrustum.h"

namespace eng {
namespace {

class ViewFrustumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetSize(800, 600);
    cam = GameObject::Create("cam")->AddComponent<Camera>();
    cam->fieldOfView = 60;
    cam->farClipPlane = 100;
  }
  void TearDown() override { Screen::SetSize(720, 1280); }
  ViewFrustum Frustum() const { return ViewFrustum::FromViewProjection(cam->projectionMatrix() * cam->viewMatrix()); }
  Engine engine;
  Camera* cam = nullptr;
};

// A unit box (−0.5 … 0.5) placed by position, scale and yaw; the camera sits at the origin looking along +z.
TEST_F(ViewFrustumTest, BoxesInsideOrAcrossTheVolumePassAndBoxesWhollyOutsideFail) {
  const float halfW = std::tan(30.0f * kDeg2Rad) * 800.0f / 600.0f;  // half width of the view at distance 1
  struct Case {
    const char* what;
    Vec3 pos;
    Vec3 scale;
    float yaw;
    float margin;
    bool seen;
  } cases[] = {
      {"straight ahead", {0, 0, 10}, {1, 1, 1}, 0, 0, true},
      {"behind the camera", {0, 0, -10}, {1, 1, 1}, 0, 0, false},
      {"around the camera", {0, 0, 0}, {1, 1, 1}, 0, 0, true},
      {"beyond the far plane", {0, 0, 101}, {1, 1, 1}, 0, 0, false},
      {"across the far plane", {0, 0, 100.4f}, {1, 1, 1}, 0, 0, true},
      {"wholly left of the view", {-10 * halfW - 1, 0, 10}, {1, 1, 1}, 0, 0, false},
      {"across the left edge", {-10 * halfW - 0.4f, 0, 10}, {1, 1, 1}, 0, 0, true},
      {"wholly above the view", {0, 10 * std::tan(30.0f * kDeg2Rad) + 1, 10}, {1, 1, 1}, 0, 0, false},
      {"a long wall beside the view reaching into it", {-10 * halfW - 3, 0, 10}, {8, 1, 1}, 0, 0, true},
      {"the same wall further out", {-10 * halfW - 6, 0, 10}, {8, 1, 1}, 0, 0, false},
      {"just outside, but bent into view by its margin", {-10 * halfW - 1, 0, 10}, {1, 1, 1}, 0, 0.8f, true},
  };
  const Bounds unit{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
  const ViewFrustum f = Frustum();
  for (const Case& c : cases) {
    const Mat4 m =
        glm::translate(Mat4(1.0f), c.pos) * glm::mat4_cast(Euler(0, c.yaw, 0)) * glm::scale(Mat4(1.0f), c.scale);
    EXPECT_EQ(f.Intersects(unit, m, c.margin), c.seen) << c.what;
  }
}

TEST_F(ViewFrustumTest, TheCameraLeavesOutMeshesItCannotSeeAndTakesThemBackWhenTheyComeIntoView) {
  auto* rs = engine.AddOwnedSystem(std::make_unique<RenderSystem>());
  auto add = [](const char* name, const Vec3& pos) {
    auto* r = GameObject::Create(name)->AddComponent<MeshRenderer>();
    r->mesh = meshes::Box();
    r->SetSharedMaterial(Material::Create("Lit"));
    r->transform()->SetPosition(pos);
    return r;
  };
  MeshRenderer* ahead = add("ahead", {0, 0, 10});
  MeshRenderer* behind = add("behind", {0, 0, -10});
  auto collected = [&] { return rs->Collect(*cam); };
  EXPECT_EQ(collected(), std::vector<Renderer*>{ahead});
  // Turning the camera round swaps them.
  cam->transform()->SetRotation(Euler(0, 180, 0));
  EXPECT_EQ(collected(), std::vector<Renderer*>{behind});
  // A mesh moving into view is drawn again.
  ahead->transform()->SetPosition({0, 0, -20});
  EXPECT_EQ(collected(), (std::vector<Renderer*>{behind, ahead}));
  // Its wobble (soft bodies trailing their motion) can bend a mesh just outside the view into it.
  behind->transform()->SetPosition({30, 0, -10});
  EXPECT_EQ(collected(), std::vector<Renderer*>{ahead});
  behind->wobbleMotion = {-30, 0, 0};
  behind->wobbleAmount = 1.0f;
  EXPECT_EQ(collected(), (std::vector<Renderer*>{behind, ahead}));
}

}  // namespace
}  // namespace eng
