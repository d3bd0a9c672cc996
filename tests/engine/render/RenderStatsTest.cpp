/*
 * Checks the counters that tell how costly drawing was. The first test feeds made-up draw times to
 * the counter and needs no GL context; the second draws a mesh and binds a texture on an offscreen
 * context and counts the uploads these cause. Both work on the one set of counters behind
 * RenderStats::Get(), so each resets it before counting.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/render/MeshBuilders.h"
#include "engine/render/RenderStats.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "tests/support/Offscreen.h"
#include "tests/support/TempDir.h"

namespace eng {
namespace {

TEST(RenderStatsTest, OnlyDrawsOverHalfAMillisecondCountAsStallsAndTheSlowestIsNamed) {
  struct Case {
    double ms;
    const char* what;
    int stallsAfter;
    const char* slowestAfter;
    // Times are listed with one decimal, so 0.51 reads as 0.5 and 3.26 as 3.3.
    const char* stalledAfter;
  } cases[] = {
      {0.2, "grass", 0, "grass", ""},  // quick: not a stall, but the slowest so far
      {0.5, "eyes", 0, "eyes", ""},    // at the threshold: not a stall
      {0.51, "pupils", 1, "pupils", "pupils 0.5"},
      {0.3, "label", 1, "pupils", "pupils 0.5"},  // quicker than the slowest: the name stays
      {12.0, "overlay", 2, "overlay", "pupils 0.5, overlay 12.0"},
      {3.26, "resolve", 3, "overlay", "pupils 0.5, overlay 12.0, resolve 3.3"},  // listed in the order they came
  };
  RenderStats::Reset();
  double stalled = 0;
  // The rows build on each other: every expected value is the total after all rows so far, so
  // their order matters.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RenderStats::Get().CountDraw(c.ms, c.what);
    // The sum is kept here independently and ends at 0.51 + 12.0 + 3.26 = 15.77 ms.
    if (c.ms > 0.5) stalled += c.ms;
    EXPECT_EQ(RenderStats::Get().stalls, c.stallsAfter);
    EXPECT_EQ(RenderStats::Get().slowestDraw, c.slowestAfter);
    EXPECT_EQ(RenderStats::Get().stalledDraws, c.stalledAfter);
    EXPECT_DOUBLE_EQ(RenderStats::Get().stallMs, stalled);
  }
  RenderStats::Reset();
  EXPECT_EQ(RenderStats::Get().stalls, 0);
  EXPECT_TRUE(RenderStats::Get().slowestDraw.empty());
  EXPECT_TRUE(RenderStats::Get().stalledDraws.empty());
}

TEST(RenderStatsTest, UploadsAreCountedOncePerChangeNotPerDraw) {
  test_support::TempDir dir;
  Engine engine;
  engine.AddOwnedSystem(std::make_unique<RenderSystem>());
  auto backend = offscreen::Open(engine, dir.File("stats.png"), 32, 32, 0.2f);
  if (!backend) GTEST_SKIP() << "no OpenGL context on this machine";
  // Resetting after the context is open leaves out uploads made while opening it.
  RenderStats::Reset();
  auto mesh = meshes::Box(Vec3(1));
  mesh->Draw();
  mesh->Draw();
  EXPECT_EQ(RenderStats::Get().meshUploads, 1) << "a kept mesh is uploaded once";
  // A vertex takes 20 floats, 80 bytes, in the buffer, and an index takes 4.
  EXPECT_EQ(RenderStats::Get().meshUploadBytes,
            int64_t(mesh->positions.size() * 20 * sizeof(float) + mesh->indices.size() * sizeof(uint32_t)));
  mesh->MarkChanged();
  mesh->Draw();
  EXPECT_EQ(RenderStats::Get().meshUploads, 2) << "a changed mesh is uploaded again";

  auto tex = Texture::FromPixels(4, 2, std::vector<uint8_t>(4 * 2 * 4, 255));
  tex->Bind(0);
  // The second bind finds the texture already uploaded, so the count stays at one, with 4 * 2
  // texels of 4 bytes making 32.
  tex->Bind(0);
  EXPECT_EQ(RenderStats::Get().textureUploads, 1);
  EXPECT_EQ(RenderStats::Get().textureUploadBytes, 4 * 2 * 4);
  backend->Shutdown();
}

}  // namespace
}  // namespace eng
