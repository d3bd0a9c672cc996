// Streamed triangles on a real (offscreen) GL context: several flushes of one batch in a frame each keep their
// own vertices, and the buffers a batch holds stay at the flushes of its busiest frame.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/render/Material.h"
#include "engine/render/QuadBatch.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "tests/support/Offscreen.h"
#include "tests/support/TempDir.h"

namespace eng {
namespace {

/// Paints `flushes` vertical stripes across the target, flushing the batch after each one, each stripe its own
/// colour (red, green, blue, ...), all with the same vertex count, so a buffer reused within the frame would
/// draw a later stripe's vertices in place of an earlier one.
class StripePainter : public RenderOverlay {
 public:
  explicit StripePainter(int flushes) : flushes_(flushes), material_(Material::Create("Sprite")) {}
  void DrawOverlay(int width, int height) override {
    DrawContext ctx;
    ctx.viewProj = glm::ortho(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f);
    ctx.fog = false;
    if (!ctx.Prepare(*material_)) return;
    Shader& s = *material_->shader();
    s.Set("uModel", Mat4(1.0f));
    s.Set("uNormalMat", glm::mat3(1.0f));
    Texture::White()->Bind(0);
    glDisable(GL_DEPTH_TEST);
    const float w = float(width) / float(flushes_);
    for (int i = 0; i < flushes_; ++i) {
      const Vec4 colour(i % 3 == 0, i % 3 == 1, i % 3 == 2, 1);
      const Vec3 c[4] = {
          {w * i, 0, 0}, {w * (i + 1), 0, 0}, {w * (i + 1), float(height), 0}, {w * i, float(height), 0}};
      batch.AddQuad(c, {0, 0}, {1, 1}, colour);
      batch.Flush();
    }
    glEnable(GL_DEPTH_TEST);
  }
  QuadBatch batch;

 private:
  int flushes_;
  std::shared_ptr<Material> material_;
};

TEST(QuadBatchTest, EveryFlushOfAFrameDrawsItsOwnVerticesAndBuffersDoNotGrowAcrossFrames) {
  test_support::TempDir dir;
  const std::string path = dir.File("stripes.png");
  Engine engine;
  auto* rs = engine.AddOwnedSystem(std::make_unique<RenderSystem>());
  auto backend = offscreen::Open(engine, path, 90, 30, 0.2f);
  if (!backend) GTEST_SKIP() << "no OpenGL context on this machine";
  StripePainter painter(3);
  rs->AddOverlay(&painter);
  // Frames before the captured one are drawn as well, so the buffers are reused across frames.
  Screen::SetSkipRendering(false);
  for (int i = 0; i < 5; ++i) engine.Frame(1.0f / 60);
  const size_t buffers = painter.batch.bufferCount();
  const offscreen::Picture pic = offscreen::RunAndLoad(engine, *backend, path);
  rs->RemoveOverlay(&painter);
  ASSERT_EQ(pic.w, 90);
  EXPECT_EQ(buffers, 3u) << "one buffer per flush of a frame, kept for the next frames";
  EXPECT_EQ(painter.batch.bufferCount(), 3u);
  const int expected[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (int stripe = 0; stripe < 3; ++stripe) {
    const uint8_t* p = pic.at(stripe * 30 + 15, 15);
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(p[ch], expected[stripe][ch]) << "stripe " << stripe << " channel " << ch;
  }
}

}  // namespace
}  // namespace eng
