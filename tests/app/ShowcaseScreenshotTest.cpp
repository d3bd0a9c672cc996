// Renders the showcase offscreen through the real window backend and checks the picture is plausible:
// enough non-background pixels, many colours, and content where the scene puts it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "app/showcase/Showcase.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/render/SdlWindowBackend.h"
#include "tests/support/Offscreen.h"

namespace eng {
namespace {

using offscreen::Coverage;
using offscreen::Picture;

/// Runs the showcase with `--screenshot path --at seconds` semantics; empty picture when no GL context.
Picture Capture(const std::string& path, int w, int h, float at, bool& glOk) {
  Engine engine;
  auto backend = offscreen::Open(engine, path, w, h, at);
  glOk = backend != nullptr;
  if (!glOk) return {};
  showcase::BuildShowcaseScene(engine);
  return offscreen::RunAndLoad(engine, *backend, path);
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

  EXPECT_GT(offscreen::Colours(pic), 150u) << "a lit, shaded scene has many colours";
}

}  // namespace
}  // namespace eng
