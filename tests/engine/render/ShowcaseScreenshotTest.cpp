// Renders the showcase offscreen through the real window backend and checks the picture is plausible:
// enough non-background pixels, many colours, and content where the scene puts it.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/render/SdlWindowBackend.h"
#include "engine/render/Showcase.h"

namespace eng {
namespace {

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }  // y from the top
};

/// Runs the showcase with `--screenshot path --at seconds` semantics; empty picture when no GL context.
Picture Capture(const std::string& path, int w, int h, float at, bool& glOk) {
  AppOptions opts;
  opts.windowWidth = w;
  opts.windowHeight = h;
  opts.screenshotPath = path;
  opts.screenshotAt = at;
  Engine engine;
  auto* input = engine.AddOwnedSystem(std::make_unique<Input>());
  (void)input;
  auto backend = CreateSdlWindowBackend();
  glOk = backend->Init(opts);
  Picture pic;
  if (!glOk) return pic;
  BuildShowcaseScene(engine);
  for (int i = 0; i < 1000 && !engine.quitRequested(); ++i) {
    if (!backend->PumpEvents(engine)) break;
    engine.Frame(backend->NextFrameTime(engine));
    backend->EndFrame(engine);
  }
  backend->Shutdown();
  int n = 0;
  unsigned char* data = stbi_load(path.c_str(), &pic.w, &pic.h, &n, 3);
  if (data) {
    pic.rgb.assign(data, data + static_cast<size_t>(pic.w) * pic.h * 3);
    stbi_image_free(data);
  }
  return pic;
}

int Diff(const uint8_t* a, const uint8_t* b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

/// Share of pixels in [x0,x1)×[y0,y1) (fractions of the size, y from the top) that differ from `bg`.
double Coverage(const Picture& p, const uint8_t* bg, double x0, double y0, double x1, double y1) {
  int hit = 0, all = 0;
  for (int y = int(y0 * p.h); y < int(y1 * p.h); ++y)
    for (int x = int(x0 * p.w); x < int(x1 * p.w); ++x, ++all) hit += Diff(p.at(x, y), bg) > 30;
  return all ? double(hit) / all : 0.0;
}

TEST(ShowcaseScreenshot, RendersAPlausibleFrameOffscreen) {
  const std::string path = (std::filesystem::temp_directory_path() / "plumbo_showcase_test.png").string();
  std::remove(path.c_str());
  bool glOk = false;
  const Picture pic = Capture(path, 360, 640, 1.0f, glOk);
  if (!glOk) GTEST_SKIP() << "no OpenGL context could be made on this machine";
  ASSERT_EQ(pic.w, 360);
  ASSERT_EQ(pic.h, 640);
  EXPECT_FALSE(Screen::graphicsAvailable()) << "shutdown leaves no context marked as current";

  // The void colour shows at the left edge above the platform.
  const uint8_t* bg = pic.at(pic.w * 3 / 100, pic.h * 30 / 100);
  const double total = Coverage(pic, bg, 0, 0, 1, 1);
  EXPECT_GT(total, 0.30) << "too little drawn over the background";
  EXPECT_LT(total, 0.97) << "background hardly visible";
  // Platform and characters fill the middle band.
  EXPECT_GT(Coverage(pic, bg, 0.25, 0.45, 0.75, 0.65), 0.9);
  // Interface: title at the top centre, button bottom right, joystick bottom left.
  EXPECT_GT(Coverage(pic, bg, 0.3, 0.05, 0.7, 0.12), 0.1);
  EXPECT_GT(Coverage(pic, bg, 0.62, 0.85, 0.9, 0.91), 0.8);
  EXPECT_GT(Coverage(pic, bg, 0.1, 0.8, 0.3, 0.9), 0.5);

  std::set<int> colours;
  for (int y = 0; y < pic.h; ++y)
    for (int x = 0; x < pic.w; ++x) {
      const uint8_t* c = pic.at(x, y);
      colours.insert((c[0] >> 4) << 8 | (c[1] >> 4) << 4 | (c[2] >> 4));
    }
  EXPECT_GT(colours.size(), 150u) << "a lit, shaded scene has many colours";
}

}  // namespace
}  // namespace eng
