// Draws small scenes into render textures on a real (offscreen) GL context and reads pixels back:
// winding and culling, layer masks, shared materials, texture offsets; and checks headless frames skip GL.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshBuilders.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SdlWindowBackend.h"

namespace eng {
namespace {

// Fixture with a camera that draws into a 32x32 texture, so the tests read exact pixels that do
// not depend on the window size. A test adds its objects first and then calls Pixel, which is what
// renders.
class GlRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppOptions o;
    o.windowWidth = 64;
    o.windowHeight = 64;
    backend = CreateSdlWindowBackend();
    // The skip leaves SetUp at once and the test body does not run, but gtest still calls
    // TearDown, which is why that checks only the backend pointer.
    if (!backend->Init(o)) GTEST_SKIP() << "no OpenGL context could be made on this machine";
    // Fog would blend distance into the colours, and the tests compare exact channel values.
    RenderSettings::current().fog = false;
    renderer = engine.AddOwnedSystem(std::make_unique<RenderSystem>());
    GameObject* c = GameObject::Create("cam");
    c->transform()->SetPosition({0, 0, -5});
    cam = c->AddComponent<Camera>();
    cam->backgroundColor = Color(0, 0, 0);
    cam->targetTexture = target;
  }
  void TearDown() override {
    if (backend) backend->Shutdown();
  }
  /// Renders one frame and returns the RGBA pixel at (x, y) of the target (origin bottom-left).
  std::array<int, 4> Pixel(int x, int y) {
    // Each call renders a new frame, so a change made between two calls shows in the second one.
    engine.Frame(1.0f / 60);
    const auto px = target->ReadPixels();
    // Rows are packed with four bytes per pixel: (16, 16) in the 32 wide target starts at byte (16
    // * 32 + 16) * 4 = 2112.
    const uint8_t* p = &px[(static_cast<size_t>(y) * target->width() + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // The material is set as the shared one, so passing the same pointer twice gives two renderers
  // that follow a single material.
  MeshRenderer* Add(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> m, const Vec3& pos) {
    GameObject* g = GameObject::Create("obj");
    g->transform()->SetPosition(pos);
    auto* r = g->AddComponent<MeshRenderer>();
    r->mesh = std::move(mesh);
    r->SetSharedMaterial(std::move(m));
    return r;
  }
  Engine engine;
  std::unique_ptr<AppBackend> backend;
  RenderSystem* renderer = nullptr;
  Camera* cam = nullptr;
  std::shared_ptr<RenderTexture> target = RenderTexture::Create(32, 32);
};

using Px = std::array<int, 4>;

TEST_F(GlRenderTest, FrontFacesSurviveBackFaceCulling) {
  Add(meshes::Box(Vec3(2)), Material::Create("Unlit", Color(1, 0, 0)), {0, 0, 0});
  EXPECT_EQ(Pixel(16, 16), (Px{255, 0, 0, 255})) << "the box's near face must face the camera";
  EXPECT_EQ(Pixel(1, 1), (Px{0, 0, 0, 255}));
  // From inside the box only back faces are in view, so everything is culled.
  cam->transform()->SetPosition({0, 0, 0});
  EXPECT_EQ(Pixel(16, 16), (Px{0, 0, 0, 255}));
}

TEST_F(GlRenderTest, NearerObjectsHideFartherOnesAndOffsetObjectsLandOnTheirSide) {
  Add(meshes::Quad(4, 4), Material::Create("Unlit", Color(0, 0, 1)), {0, 0, 3});
  Add(meshes::Box(Vec3(1)), Material::Create("Unlit", Color(0, 1, 0)), {0, 0, 0});
  Add(meshes::Box(Vec3(0.5f)), Material::Create("Unlit", Color(1, 1, 0)), {1.2f, 0, 0});
  EXPECT_EQ(Pixel(16, 16), (Px{0, 255, 0, 255}));
  // The yellow box is 0.5 deep, so z = -0.25 is its face towards the camera. Projecting that point
  // finds the pixel without assuming a field of view.
  const Vec3 s = cam->WorldToScreenPoint({1.2f, 0, -0.25f});
  // Column 16 is the middle of the 32 wide target.
  EXPECT_GT(s.x, 16);
  EXPECT_EQ(Pixel(int(s.x), int(s.y)), (Px{255, 255, 0, 255})) << "world +x is screen right";
}

TEST_F(GlRenderTest, CullingMaskSkipsOtherLayers) {
  auto* r = Add(meshes::Box(Vec3(2)), Material::Create("Unlit", Color(1, 1, 1)), {0, 0, 0});
  r->gameObject()->SetLayer(5);
  // Bit n of the mask stands for layer n, so this keeps every layer except 5, the one the box is
  // on.
  cam->cullingMask = ~(1u << 5);
  EXPECT_EQ(Pixel(16, 16), (Px{0, 0, 0, 255}));
  cam->cullingMask = 1u << 5;
  EXPECT_EQ(Pixel(16, 16), (Px{255, 255, 255, 255}));
}

TEST_F(GlRenderTest, SharedMaterialChangesReachEveryUserButInstancesAreSeparate) {
  auto shared = Material::Create("Unlit", Color(1, 0, 0));
  Add(meshes::Box(Vec3(1)), shared, {-1, 0, 0});
  auto* right = Add(meshes::Box(Vec3(1)), shared, {1, 0, 0});
  // The camera stays still, so both screen points, taken on the near faces, hold for all the
  // frames below.
  const Vec3 l = cam->WorldToScreenPoint({-1, 0, -0.5f}), rr = cam->WorldToScreenPoint({1, 0, -0.5f});
  shared->SetColor(Color(0, 1, 0));
  EXPECT_EQ(Pixel(int(l.x), int(l.y)), (Px{0, 255, 0, 255}));
  EXPECT_EQ(Pixel(int(rr.x), int(rr.y)), (Px{0, 255, 0, 255}));
  // Asking for material() rather than the shared one gives this renderer its own copy: the right
  // box turns blue while the left box and the shared colour stay green.
  right->material()->SetColor(Color(0, 0, 1));
  EXPECT_EQ(Pixel(int(l.x), int(l.y)), (Px{0, 255, 0, 255}));
  EXPECT_EQ(Pixel(int(rr.x), int(rr.y)), (Px{0, 0, 255, 255}));
  EXPECT_EQ(shared->color(), Color(0, 1, 0));
}

TEST_F(GlRenderTest, TextureOffsetScrollsTheMainTexture) {
  auto tex = Texture::FromPixels(2, 1, {255, 0, 0, 255, 0, 255, 0, 255});
  // Point sampling keeps the two texels pure; blending between red and green would break the exact
  // comparisons.
  tex->filterMode = FilterMode::Point;
  auto m = Material::Create("Unlit");
  m->SetMainTexture(tex);
  Add(meshes::Quad(6, 6), m, {0, 0, 0});
  // The quad faces the camera: uv.x grows to the right on screen.
  EXPECT_EQ(Pixel(8, 16), (Px{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(24, 16), (Px{0, 255, 0, 255}));
  // Column 8 lies left of the centre, where u is below 0.5 and reads the red texel. Adding 0.5
  // moves it into the green half.
  m->SetMainTextureOffset(Vec2(0.5f, 0));
  EXPECT_EQ(Pixel(8, 16), (Px{0, 255, 0, 255}));
  EXPECT_EQ(m->mainTextureOffset(), Vec2(0.5f, 0));
}

TEST(HeadlessRender, FramesWithoutAContextNeverTouchGl) {
  // The test means something only without a context, so one left open by an earlier test must stop
  // it here.
  ASSERT_FALSE(Screen::graphicsAvailable());
  Engine engine;
  auto* rs = engine.AddOwnedSystem(std::make_unique<RenderSystem>());
  GameObject::Create("cam")->AddComponent<Camera>();
  auto* r = GameObject::Create("box")->AddComponent<MeshRenderer>();
  r->mesh = meshes::Box();
  r->SetSharedMaterial(Material::Create("Lit"));
  // Any GL call here would abort: there is no context at all.
  engine.RunFrames(3, 1.0f / 60);
  // Nothing is drawn, yet Collect still finds the box: choosing what is visible works without a
  // context.
  EXPECT_EQ(rs->drawnRenderers(), 0);
  EXPECT_EQ(rs->Collect(*Camera::main()).size(), 1u);
}

}  // namespace
}  // namespace eng
