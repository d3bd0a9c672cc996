// The light-cast shadow map: where its box lies over the floor in view (casters inside, snapped to texels so it
// holds still while the camera moves), which renderers cast, the quality levels that turn it off, and a real
// frame on an offscreen GL context where a box darkens the floor under it only while the map is on.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilders.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SdlWindowBackend.h"
#include "engine/render/ShadowMap.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace eng {
namespace {

/// A view like the match camera's: up and behind the player, looking down at about 50 degrees.
ShadowView MatchView(const Vec3& cameraPos, int mapSize = 1024) {
  ShadowView v;
  v.cameraPos = cameraPos;
  const Vec3 fwd = glm::normalize(Vec3(0, -1.2f, 1.0f));
  const Vec3 right(1, 0, 0);
  const Vec3 up = glm::cross(fwd, right);
  const float ty = std::tan(glm::radians(30.0f)), tx = ty * 720.0f / 1280.0f;
  v.corners[0] = fwd - right * tx - up * ty;
  v.corners[1] = fwd + right * tx - up * ty;
  v.corners[2] = fwd + right * tx + up * ty;
  v.corners[3] = fwd - right * tx + up * ty;
  v.towardsLight = glm::normalize(Vec3(0.4f, 1.0f, -0.5f));
  v.floorLow = -1.0f;
  v.floorHigh = 3.0f;
  v.distance = 40.0f;
  v.mapSize = mapSize;
  return v;
}

Bounds Box(const Vec3& at, const Vec3& size) { return Bounds{at - size * 0.5f, at + size * 0.5f}; }

/// Where the camera ray through the middle of the view meets the floor y = 0.
Vec3 LookPoint(const ShadowView& v) {
  const Vec3 d = glm::normalize(v.corners[0] + v.corners[1] + v.corners[2] + v.corners[3]);
  return v.cameraPos + d * (-v.cameraPos.y / d.y);
}

TEST(ShadowMapFitTest, HoldsTheFloorInViewAndEveryCasterStandingOnIt) {
  const ShadowView v = MatchView(Vec3(0, 14, -12));
  const Vec3 look = LookPoint(v);
  // Characters and props on the floor in view, among them a tall mast reaching up towards the light.
  const std::vector<Bounds> casters = {Box(look, Vec3(0.6f, 1.2f, 0.6f)), Box(look + Vec3(4, 0.5f, 3), Vec3(1)),
                                       Box(look + Vec3(-3, 6, 1), Vec3(0.4f, 12, 0.4f)),
                                       Box(look + Vec3(0, -0.5f, 0), Vec3(30, 1, 30))};
  const ShadowFit f = ShadowMap::Fit(v, casters);
  ASSERT_TRUE(f.valid);
  for (const Bounds& b : casters) {
    // The caster's foot (its shadow starts there) lies on the map, and its top is within the depth range.
    const Vec3 foot(b.center().x, std::max(b.min.y, -1.0f), b.center().z);
    if (glm::length(Vec2(foot.x - look.x, foot.z - look.z)) < 6.0f) {
      EXPECT_TRUE(f.CoversXY(foot));
    }
    EXPECT_GE(f.ToLight(Vec3(b.center().x, b.max.y, b.center().z)).z, f.min.z) << "a caster's top would be clipped";
  }
  // The floor at the bottom corners of the view is on the map too.
  for (int i = 0; i < 2; ++i) {
    const Vec3 d = glm::normalize(v.corners[i]);
    EXPECT_TRUE(f.CoversXY(v.cameraPos + d * (-v.cameraPos.y / d.y))) << "view corner " << i;
  }
  // Tight: the map is about as wide as the floor in view, far less than the whole 40 m view distance each way.
  EXPECT_LT(f.max.x - f.min.x, 40.0f);
  EXPECT_GT(f.max.x - f.min.x, 5.0f);
}

TEST(ShadowMapFitTest, FarCastersDoNotStretchTheDepthRange) {
  const ShadowView v = MatchView(Vec3(0, 14, -12));
  const ShadowFit near = ShadowMap::Fit(v, {Box(LookPoint(v), Vec3(1))});
  // A tower 150 m away, outside the view: its light-space box misses the map, so it changes nothing.
  const ShadowFit withFar = ShadowMap::Fit(v, {Box(LookPoint(v), Vec3(1)), Box(Vec3(150, 40, 150), Vec3(2, 80, 2))});
  EXPECT_FLOAT_EQ(near.min.z, withFar.min.z);
  EXPECT_FLOAT_EQ(near.max.x, withFar.max.x);
}

TEST(ShadowMapFitTest, MovingTheCameraMovesTheMapOnlyInWholeTexels) {
  // A camera following a player only slides: the map keeps its size and every shift is a whole number of
  // texels, so a still shadow's texels stay the same and its edge does not crawl.
  const ShadowFit first = ShadowMap::Fit(MatchView(Vec3(0, 14, -12), 512), {});
  ASSERT_TRUE(first.valid);
  const float tx = (first.max.x - first.min.x) / 512.0f, ty = (first.max.y - first.min.y) / 512.0f;
  const Vec3 steps[] = {{0.013f, 0, 0.007f}, {0.37f, 0, -0.21f}, {1.91f, 0, 2.33f}, {-5.55f, 0, 0.8f}};
  for (const Vec3& s : steps) {
    const ShadowFit f = ShadowMap::Fit(MatchView(Vec3(0, 14, -12) + s, 512), {});
    ASSERT_TRUE(f.valid);
    EXPECT_NEAR(f.max.x - f.min.x, first.max.x - first.min.x, 1e-3f) << "step " << s.x;
    EXPECT_NEAR(f.max.y - f.min.y, first.max.y - first.min.y, 1e-3f) << "step " << s.x;
    const float kx = (f.min.x - first.min.x) / tx, ky = (f.min.y - first.min.y) / ty;
    EXPECT_NEAR(kx, std::round(kx), 0.02f) << "step " << s.x;
    EXPECT_NEAR(ky, std::round(ky), 0.02f) << "step " << s.x;
  }
}

TEST(ShadowMapFitTest, NoMapWithoutASizeOrFloor) {
  EXPECT_FALSE(ShadowMap::Fit(MatchView(Vec3(0, 14, -12), 0), {}).valid);
  // Looking up at the sky from under the floor slab: no floor in view.
  ShadowView v = MatchView(Vec3(0, -20, 0));
  for (Vec3& c : v.corners) c.y = std::abs(c.y) * -1.0f;
  v.distance = 5.0f;
  EXPECT_FALSE(ShadowMap::Fit(v, {}).valid);
}

TEST(ShadowMapQualityTest, TheLowestLevelsHaveNoShadowMapAndTheSizeRisesWithTheLevel) {
  const auto& levels = QualitySettings::levels();
  EXPECT_EQ(levels[0].shadowMapSize, 0);
  EXPECT_EQ(levels[1].shadowMapSize, 0);
  EXPECT_GT(levels.back().shadowMapSize, 0);
  for (size_t i = 1; i < levels.size(); ++i) EXPECT_GE(levels[i].shadowMapSize, levels[i - 1].shadowMapSize);
  for (int level : {0, 2, 5}) {
    QualitySettings::Reset();
    QualitySettings::SetQualityLevel(level);
    EXPECT_EQ(ShadowMap::SizeForQuality(), levels[size_t(level)].shadowMapSize) << "level " << level;
  }
  QualitySettings::Reset();
}

TEST(ShadowMapCastersTest, OpaqueMeshesOfDrawnLayersCastTransparentHiddenAndReceivingOnesDoNot) {
  Engine engine;
  GameObject* c = GameObject::Create("cam");
  auto* cam = c->AddComponent<Camera>();
  cam->cullingMask = ~(1u << 6);
  auto add = [](const char* name, const char* shader, int layer) {
    GameObject* g = GameObject::Create(name);
    g->SetLayer(layer);
    auto* r = g->AddComponent<MeshRenderer>();
    r->mesh = meshes::Box(Vec3(1));
    r->SetSharedMaterial(Material::Create(shader));
    return r;
  };
  MeshRenderer* crate = add("crate", "Lit", 0);
  MeshRenderer* glowing = add("burner", "Unlit", 0);
  add("water", "Transparent", 0);
  add("other layer", "Lit", 6);
  add("hidden", "Lit", 0)->forceHidden = true;
  add("floor that only receives", "Lit", 0)->castShadows = false;
  GameObject* body = GameObject::Create("body");
  body->transform()->SetPosition(Vec3(3, 0, 0));
  auto* skinned = body->AddComponent<SkinnedMeshRenderer>();
  skinned->mesh = meshes::Box(Vec3(1, 2, 1));
  skinned->SetSharedMaterial(Material::Create("Lit"));
  std::vector<Bounds> bounds;
  const std::vector<Renderer*> casters = ShadowMap::Casters(*cam, &bounds);
  ASSERT_EQ(casters.size(), 3u);
  EXPECT_EQ(casters[0], crate);
  EXPECT_EQ(casters[1], glowing);
  EXPECT_EQ(casters[2], skinned);
  EXPECT_NEAR(bounds[2].center().x, 3.0f, 1e-4f) << "a skinned body's bounds are where it stands";
  EXPECT_NEAR(bounds[2].size().y, 2.0f, 1e-4f);
}

class ShadowMapGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppOptions o;
    o.windowWidth = 64;
    o.windowHeight = 64;
    backend = CreateSdlWindowBackend();
    if (!backend->Init(o)) GTEST_SKIP() << "no OpenGL context could be made on this machine";
    QualitySettings::Reset();
    RenderSettings::current().fog = false;
    engine.AddOwnedSystem(std::make_unique<RenderSystem>());
    GameObject* c = GameObject::Create("cam");
    c->transform()->SetPosition({0, 12, -2});
    c->transform()->SetRotation(Euler(80, 0, 0));
    cam = c->AddComponent<Camera>();
    cam->backgroundColor = Color(0, 0, 0);
    cam->targetTexture = target;
    GameObject* sun = GameObject::Create("sun");
    // Down at 45 degrees towards +z: the shadow of the box (1.25 to 1.75 m up) falls 1.25 to 1.75 m further on.
    sun->transform()->SetRotation(Euler(45, 0, 0));
    sun->AddComponent<Light>();
    GameObject* floor = GameObject::Create("floor");
    auto* fr = floor->AddComponent<MeshRenderer>();
    fr->mesh = meshes::Box(Vec3(20, 0.2f, 20));
    fr->SetSharedMaterial(Material::Create("Lit", Color(0.9f, 0.9f, 0.9f)));
    floor->transform()->SetPosition({0, -0.1f, 0});
    GameObject* box = GameObject::Create("box");
    box->transform()->SetPosition({3, 1.5f, 0});
    auto* br = box->AddComponent<MeshRenderer>();
    br->mesh = meshes::Box(Vec3(2, 0.5f, 2));
    br->SetSharedMaterial(Material::Create("Lit", Color(0.9f, 0.2f, 0.2f)));
  }
  void TearDown() override {
    QualitySettings::Reset();
    if (backend) backend->Shutdown();
  }
  /// Brightness of the floor at a world point after one frame.
  int FloorAt(const Vec3& p) {
    engine.Frame(1.0f / 60);
    const Vec3 s = cam->WorldToViewportPoint(p);
    const auto px = target->ReadPixels();
    const int x = int(s.x * target->width()), y = int(s.y * target->height());
    const uint8_t* q = &px[(size_t(y) * target->width() + x) * 4];
    return q[0] + q[1] + q[2];
  }
  Engine engine;
  std::unique_ptr<AppBackend> backend;
  Camera* cam = nullptr;
  std::shared_ptr<RenderTexture> target = RenderTexture::Create(64, 64);
};

TEST_F(ShadowMapGlTest, ABoxDarkensTheFloorUnderItOnlyWhileTheMapIsOn) {
  const Vec3 under(3, 0, 2), open(-3, 0, 2);
  const int shaded = FloorAt(under), lit = FloorAt(open);
  EXPECT_LT(shaded, lit * 0.8) << "the floor under the box is in its shadow";
  EXPECT_TRUE(ShadowMap::currentFit().valid);
  QualitySettings::SetQualityLevel(0);
  const int shadedOff = FloorAt(under), litOff = FloorAt(open);
  EXPECT_NEAR(shadedOff, litOff, 6) << "with no shadow map the floor is lit the same everywhere";
  EXPECT_FALSE(ShadowMap::currentFit().valid);
}

}  // namespace
}  // namespace eng
