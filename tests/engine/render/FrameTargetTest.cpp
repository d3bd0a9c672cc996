// The main framebuffer on a real (offscreen) GL context: multisampled edges, a lower render resolution scaled back
// to the screen, the frames in flight, and the quality levels' render sizes.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshBuilders.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/QuadBatch.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/render/SdlWindow.h"
#include "tests/support/Offscreen.h"
#include "tests/support/TempDir.h"

namespace eng {
namespace {

/// A white box turned 30° about the view axis on black: its edges cross pixels at every slope.
void BuildTiltedBox() {
  // Fog is a global setting and would tint the white box, upsetting the tests that tell box,
  // background and blend apart by brightness.
  RenderSettings::current().fog = false;
  GameObject* c = GameObject::Create("cam");
  c->transform()->SetPosition({0, 0, -5});
  Camera* cam = c->AddComponent<Camera>();
  cam->backgroundColor = Color(0, 0, 0);
  GameObject* g = GameObject::Create("box");
  g->transform()->SetRotation(Euler(0, 0, 30));
  auto* r = g->AddComponent<MeshRenderer>();
  r->mesh = meshes::Box(Vec3(2));
  r->SetSharedMaterial(Material::Create("Unlit", Color(1, 1, 1)));
}

/// Pixels that are neither the background nor the box: the blend of a resolved edge.
int EdgeBlends(const offscreen::Picture& p) {
  int n = 0;
  // The picture holds three bytes per pixel. The scene is only black, white and grey, so the first
  // channel is enough: 128 counts as a blend, while 0 and 255 do not.
  for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
    const int v = p.rgb[i];
    n += v > 20 && v < 235;
  }
  return n;
}

class FrameTargetTest : public ::testing::Test {
 protected:
  // Quality settings are shared by the whole process, so a resolution requested in one test would
  // otherwise change the render size in the next.
  void TearDown() override { QualitySettings::Reset(); }
  /// Renders the box at `w`×`h` and returns the picture (empty when no GL context can be made).
  offscreen::Picture Shoot(int w, int h, int samples) {
    Engine engine;
    engine.AddOwnedSystem(std::make_unique<RenderSystem>());
    AppOptions o;
    const std::string path = dir.File("shot.png");
    o.windowWidth = w;
    o.windowHeight = h;
    o.screenshotPath = path;
    o.screenshotAt = 0.05f;
    o.antiAliasing = samples;
    auto backend = CreateSdlWindowBackend();
    // An empty picture has width 0, which callers test to skip on machines without a GL context.
    if (!backend->Init(o)) return {};
    BuildTiltedBox();
    return offscreen::RunAndLoad(engine, *backend, path);
  }
  test_support::TempDir dir;
};

TEST_F(FrameTargetTest, MultisampledEdgesBlendAndSingleSampledOnesDoNot) {
  // The shot without multisampling doubles as the probe for a GL context, so the later shot can be
  // asserted instead of skipped.
  const offscreen::Picture none = Shoot(96, 96, 0);
  if (none.w == 0) GTEST_SKIP() << "no OpenGL context on this machine";
  const offscreen::Picture four = Shoot(96, 96, 4);
  ASSERT_EQ(four.w, 96);
  EXPECT_EQ(EdgeBlends(none), 0) << "without multisampling every pixel is the box or the background";
  EXPECT_GT(EdgeBlends(four), 40) << "with 4x the box's edges are resolved into blends";
  // The box covers the same part of the frame either way.
  const uint8_t black[3] = {0, 0, 0};
  EXPECT_NEAR(offscreen::Coverage(none, black, 0, 0, 1, 1), offscreen::Coverage(four, black, 0, 0, 1, 1), 0.03);
}

TEST_F(FrameTargetTest, AHalfRenderResolutionIsScaledBackToTheWholeScreen) {
  const offscreen::Picture full = Shoot(96, 64, 0);
  if (full.w == 0) GTEST_SKIP() << "no OpenGL context on this machine";
  // Both sides are halved, 96 by 64 to 48 by 32, so the aspect and the box's share of the picture
  // stay the same. The screenshot itself must still come out at the window's size.
  QualitySettings::SetResolution(48, 32, true);
  const offscreen::Picture half = Shoot(96, 64, 0);
  ASSERT_EQ(half.w, 96);
  ASSERT_EQ(half.h, 64);
  const uint8_t black[3] = {0, 0, 0};
  const double a = offscreen::Coverage(full, black, 0, 0, 1, 1), b = offscreen::Coverage(half, black, 0, 0, 1, 1);
  EXPECT_GT(a, 0.1);
  EXPECT_NEAR(a, b, 0.05) << "the box fills the same share of the screen at half the render resolution";
  EXPECT_GT(EdgeBlends(half), 0) << "scaling up filters the edges";
}

TEST_F(FrameTargetTest, NoMoreThanTwoFramesAreEverInFlight) {
  Engine engine;
  engine.AddOwnedSystem(std::make_unique<RenderSystem>());
  AppOptions o;
  o.windowWidth = 64;
  o.windowHeight = 64;
  auto backend = CreateSdlWindowBackend();
  if (!backend->Init(o)) GTEST_SKIP() << "no OpenGL context on this machine";
  auto& window = static_cast<SdlWindow&>(*backend);
  BuildTiltedBox();
  // Asks for frames 1 ms apart, so that pacing leaves the GPU little time to finish one before the
  // next is submitted.
  engine.time().targetFrameRate = 1000;
  int most = 0;
  for (int i = 0; i < 20; ++i) {
    backend->PumpEvents(engine);
    engine.Frame(backend->NextFrameTime(engine));
    backend->EndFrame(engine);
    // Read after EndFrame, once the frame just drawn can be part of the count; the highest value
    // seen is what gets compared with the limit.
    most = std::max(most, window.framesInFlight());
  }
  EXPECT_GE(most, 1) << "every frame is fenced";
  EXPECT_LE(most, SdlWindow::kMaxFramesInFlight);
  backend->Shutdown();
}

// One row of the table: the quality level, the requested resolution with 0 for none, the screen
// size and the render size expected from them.
struct SizeCase {
  int level;
  int reqW, reqH;
  int screenW, screenH;
  int wantW, wantH;
};

TEST(QualitySettingsTest, RenderSizeFollowsTheLevelOrTheRequestedResolution) {
  // Level 1, for example, turns 1280 by 720 into 960 by 540, and a request of 2000 by 2000 on a
  // 720 by 1280 screen is held to 720 by 1280.
  const SizeCase cases[] = {
      {5, 0, 0, 720, 1280, 720, 1280},     // top level: the screen itself
      {0, 0, 0, 720, 1280, 360, 640},      // the lowest level draws at half scale
      {1, 0, 0, 1280, 720, 960, 540},      // three quarters
      {5, 360, 640, 720, 1280, 360, 640},  // a requested resolution wins over the level
      {0, 360, 640, 720, 1280, 360, 640}, {5, 2000, 2000, 720, 1280, 720, 1280},  // never above the screen
  };
  for (const SizeCase& c : cases) {
    // Clears the resolution requested by the row before, which would otherwise win over this row's
    // level.
    QualitySettings::Reset();
    QualitySettings::SetQualityLevel(c.level);
    if (c.reqW) QualitySettings::SetResolution(c.reqW, c.reqH, true);
    int w = 0, h = 0;
    QualitySettings::RenderSize(c.screenW, c.screenH, w, h);
    EXPECT_EQ(w, c.wantW) << "level " << c.level << " request " << c.reqW;
    EXPECT_EQ(h, c.wantH) << "level " << c.level << " request " << c.reqW;
  }
  QualitySettings::Reset();
}

TEST(QualitySettingsTest, LevelsRiseInQualityAndChangesAreCounted) {
  const auto& levels = QualitySettings::levels();
  ASSERT_EQ(levels.size(), 6u);
  // Compares each level with the one below it, starting at 1 so that i - 1 exists. Neighbours may
  // be equal, but no value may drop as the level rises.
  for (size_t i = 1; i < levels.size(); ++i) {
    EXPECT_GE(levels[i].shadowResolution, levels[i - 1].shadowResolution);
    EXPECT_GE(levels[i].antiAliasing, levels[i - 1].antiAliasing);
    EXPECT_GE(levels[i].renderScale, levels[i - 1].renderScale);
  }
  EXPECT_EQ(levels.back().antiAliasing, 4);
  QualitySettings::Reset();
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 5);
  // The counter is compared with this value, not with a fixed number, since earlier tests may have
  // changed settings too.
  const unsigned r = QualitySettings::revision();
  QualitySettings::SetQualityLevel(5);
  EXPECT_EQ(QualitySettings::revision(), r) << "the same level is no change";
  QualitySettings::SetQualityLevel(99);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 5);
  QualitySettings::SetQualityLevel(2);
  // Exactly one step up from r, so the out-of-range request for level 99 was not counted as a
  // change either.
  EXPECT_EQ(QualitySettings::revision(), r + 1);
  EXPECT_EQ(QualitySettings::current().antiAliasing, 2);
  QualitySettings::SetAntiAliasing(1);
  EXPECT_EQ(QualitySettings::current().antiAliasing, 0) << "one sample is no multisampling";
  QualitySettings::Reset();
  EXPECT_EQ(QualitySettings::current().antiAliasing, 4) << "a reset restores the authored levels";
}

}  // namespace
}  // namespace eng

namespace eng {
namespace {

TEST_F(FrameTargetTest, AResizedWindowIsRefittedWhileTheGameRuns) {
  Engine engine;
  engine.AddOwnedSystem(std::make_unique<RenderSystem>());
  AppOptions o;
  const std::string path = dir.File("resized.png");
  o.windowWidth = 96;
  o.windowHeight = 64;
  o.screenshotPath = path;
  // Late enough that the three frames at the old size come first and the picture is taken after
  // the resize.
  o.screenshotAt = 0.2f;
  o.antiAliasing = 4;
  auto backend = CreateSdlWindowBackend();
  if (!backend->Init(o)) GTEST_SKIP() << "no OpenGL context on this machine";
  BuildTiltedBox();
  // Draws at 96 by 64 before resizing, so the resize has to replace a frame target already in use
  // rather than set up the first one.
  for (int i = 0; i < 3; ++i) {
    backend->PumpEvents(engine);
    engine.Frame(backend->NextFrameTime(engine));
    backend->EndFrame(engine);
  }
  static_cast<SdlWindow&>(*backend).Resize(64, 128);
  EXPECT_EQ(Screen::width(), 64);
  EXPECT_EQ(Screen::height(), 128);
  const offscreen::Picture pic = offscreen::RunAndLoad(engine, *backend, path);
  ASSERT_EQ(pic.w, 64);
  ASSERT_EQ(pic.h, 128);
  // The box is drawn in the middle of the new shape, not stretched from the old one.
  EXPECT_GT(pic.at(32, 64)[0], 200);
  // The centre of the 64 by 128 picture must be box and the corner background.
  EXPECT_LT(pic.at(2, 2)[0], 20);
  EXPECT_GT(EdgeBlends(pic), 20) << "still multisampled after the frame target was remade";
}

/// An interface layer: a white triangle with a slanted edge over the right half, drawn like the canvases are.
/// Remembers the pixel size of the framebuffer it was given.
class SlantOverlay : public RenderOverlay {
 public:
  void DrawOverlay(int width, int height) override {
    // Recorded before anything can return early, so the test can tell a wrong target size from a
    // failed draw.
    targetW = Screen::mainTargetWidth();
    targetH = Screen::mainTargetHeight();
    DrawContext ctx;
    // One unit is one pixel with the origin at the bottom left, so the triangle's corners below
    // are given directly in pixels and the model matrix stays the identity.
    ctx.viewProj = glm::ortho(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f);
    ctx.fog = false;
    if (!ctx.Prepare(*material)) return;
    // The layer must cover whatever the cameras drew, at any depth. The batch is flushed before
    // the test is switched on again, so the triangle is drawn with it off.
    glDisable(GL_DEPTH_TEST);
    material->shader()->Set("uModel", Mat4(1.0f));
    material->shader()->Set("uNormalMat", glm::mat3(1.0f));
    Texture::White()->Bind(0);
    const Vec4 white(1, 1, 1, 1);
    const float w = float(width), h = float(height);
    // On a 96 by 96 target the corners are about (53, 10), (91, 10) and (58, 86). All lie right of
    // the middle, and the two slanted sides would show blends if they were smoothed.
    batch.AddTriangle({{w * 0.55f, h * 0.1f, 0}, {0, 0}, white}, {{w * 0.95f, h * 0.1f, 0}, {1, 0}, white},
                      {{w * 0.6f, h * 0.9f, 0}, {0, 1}, white});
    batch.Flush();
    glEnable(GL_DEPTH_TEST);
  }
  std::shared_ptr<Material> material = Material::Create("Sprite");
  QuadBatch batch;
  int targetW = 0, targetH = 0;
};

/// Pixels of the right half that are neither black nor white: blends along the interface triangle's edges.
int RightHalfBlends(const offscreen::Picture& p) {
  int n = 0;
  // Starts at the middle column. The caller moves the box to the left, so a grey pixel counted
  // here can only come from the triangle.
  for (int y = 0; y < p.h; ++y)
    for (int x = p.w / 2; x < p.w; ++x) n += p.at(x, y)[0] > 20 && p.at(x, y)[0] < 235;
  return n;
}

TEST_F(FrameTargetTest, TheInterfaceIsDrawnAfterTheResolveOncePerScreenPixel) {
  struct Case {
    const char* what;
    int samples;
    int reqW, reqH;
  } cases[] = {
      {"4x anti-aliasing", 4, 0, 0},
      {"4x anti-aliasing at half the render resolution", 4, 48, 48},
      {"no anti-aliasing at half the render resolution", 0, 48, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the render resolution requested by the case before; the first case needs none.
    QualitySettings::Reset();
    if (c.reqW > 0) QualitySettings::SetResolution(c.reqW, c.reqH, true);
    Engine engine;
    auto* rs = engine.AddOwnedSystem(std::make_unique<RenderSystem>());
    AppOptions o;
    const std::string path = dir.File("overlay.png");
    o.windowWidth = 96;
    o.windowHeight = 96;
    o.screenshotPath = path;
    o.screenshotAt = 0.05f;
    o.antiAliasing = c.samples;
    auto backend = CreateSdlWindowBackend();
    if (!backend->Init(o)) GTEST_SKIP() << "no OpenGL context on this machine";
    // The box sits left of the middle; the interface triangle fills the right half's middle.
    BuildTiltedBox();
    for (Renderer* r : Renderer::all()) {
      // Scaled to 0.4 the box is 0.8 wide, and turned by 30 degrees it reaches about 0.55 to each
      // side. Centred at -1.6 it ends near -1.05, well clear of the right half.
      r->transform()->SetPosition({-1.6f, 0, 0});
      r->transform()->SetLocalScale(Vec3(0.4f));
    }
    SlantOverlay overlay;
    rs->AddOverlay(&overlay);
    const offscreen::Picture pic = offscreen::RunAndLoad(engine, *backend, path);
    // The render system was given the address of a local object, so the overlay is taken out
    // before it goes out of scope.
    rs->RemoveOverlay(&overlay);
    ASSERT_EQ(pic.w, 96);
    // Stays 96 even where the cameras draw at 48 by 48, which shows that the layer goes onto the
    // full-size target after scaling.
    EXPECT_EQ(overlay.targetW, 96) << "the interface is drawn at the screen's size";
    EXPECT_EQ(overlay.targetH, 96);
    // At height 48 the triangle runs from about x 55 to 74, so column 72 lies just inside its
    // slanted right side.
    EXPECT_GT(pic.at(72, 48)[0], 235) << "the triangle is drawn";
    EXPECT_EQ(RightHalfBlends(pic), 0) << "its edges are not multisampled or scaled";
    // This counts the whole picture, but the right half has just been shown to hold no blends, so
    // all of these belong to the box.
    EXPECT_GT(EdgeBlends(pic), 8) << "the box of the cameras still has smoothed edges";
    backend->Shutdown();
  }
}

TEST_F(FrameTargetTest, ResolvingByDrawingGivesTheSamePixelsAsTheGlResolve) {
  Engine engine;
  engine.AddOwnedSystem(std::make_unique<RenderSystem>());
  AppOptions o;
  o.windowWidth = 64;
  o.windowHeight = 48;
  // The window's own target stays single-sampled; the multisampling under test comes from the
  // FrameTarget made in the loop.
  o.antiAliasing = 0;
  auto backend = CreateSdlWindowBackend();
  if (!backend->Init(o)) GTEST_SKIP() << "no OpenGL context on this machine";
  BuildTiltedBox();
  for (int samples : {2, 4}) {
    SCOPED_TRACE(samples);
    FrameTarget target;
    ASSERT_TRUE(target.Ensure(64, 48, samples));
    ASSERT_TRUE(target.resolvesByDrawing());
    // Sends the engine's drawing into the target under test, so both resolves below start from the
    // same samples.
    Screen::SetMainFramebuffer(target.fbo());
    engine.Frame(1.0f / 60);
    auto drawn = RenderTexture::Create(64, 48), blitted = RenderTexture::Create(64, 48);
    target.ResolveTo(drawn->BindTarget(), 64, 48);
    const unsigned blitFbo = blitted->BindTarget();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.fbo());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, blitFbo);
    // Blitting from a multisampled framebuffer resolves it. GL requires source and destination
    // rectangles of equal size for that, hence 64 by 48 on both sides.
    glBlitFramebuffer(0, 0, 64, 48, 0, 0, 64, 48, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    const std::vector<uint8_t> a = drawn->ReadPixels(), b = blitted->ReadPixels();
    ASSERT_EQ(a.size(), b.size());
    int blends = 0, off = 0;
    // Four bytes per pixel, of which the three colours are compared and the fourth is skipped. A
    // difference of 1 is allowed for rounding: 127 against 128 passes, 127 against 129 counts.
    for (size_t i = 0; i < a.size(); i += 4) {
      blends += a[i] > 20 && a[i] < 235;
      for (size_t k = 0; k < 3; ++k) off += std::abs(int(a[i + k]) - int(b[i + k])) > 1;
    }
    // Guards the comparison that follows, since two blank pictures would match as well.
    EXPECT_GT(blends, 20) << "the box's edges are resolved into blends";
    EXPECT_EQ(off, 0) << "every pixel matches the GL's own resolve";
    // Back to the default framebuffer before the target goes out of scope at the end of this
    // round.
    Screen::SetMainFramebuffer(0);
  }
  backend->Shutdown();
}

}  // namespace
}  // namespace eng
