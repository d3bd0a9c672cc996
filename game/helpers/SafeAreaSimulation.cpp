/*
 * Turns the desktop flags into a safe area rectangle and holds the screen to it. The flags are
 * parsed into one shared options object, which StartSafeAreaSimulation reads, so registration must
 * come before the command line is parsed and the start after it. The system it adds works the
 * rectangle out again from the current window size at each frame's start, so insets survive a
 * resize.
 */
#include "game/helpers/SafeAreaSimulation.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/core/Log.h"
#include "engine/platform/CommandLine.h"
#include "engine/platform/Device.h"

namespace {

// A 19.5:9 phone's insets as shares of its screen (the housing band is 44 points of 812 in portrait; the home bar
// 34 points in portrait, 21 points of 375 in landscape).
constexpr float kHousingShare = 44.0f / 812.0f;
constexpr float kHomeBarPortraitShare = 34.0f / 812.0f;
constexpr float kHomeBarLandscapeShare = 21.0f / 375.0f;

}  // namespace

std::optional<SafeAreaInsets> ParseSafeAreaInsets(const std::string& text) {
  SafeAreaInsets in;
  char extra = 0;
  // The fifth conversion catches leftovers: "10,20,30,40px" converts five items and is refused,
  // while spaces after the last number still give four.
  if (std::sscanf(text.c_str(), " %f , %f , %f , %f %c", &in.left, &in.top, &in.right, &in.bottom, &extra) != 4)
    return std::nullopt;
  // Reading with %f also accepts "nan" and "inf", so a successful scan is not enough.
  for (float v : {in.left, in.top, in.right, in.bottom})
    if (!std::isfinite(v) || v < 0) return std::nullopt;
  return in;
}

// A square screen counts as portrait. For 1125 × 2436 the top is 2436 × 44 / 812 = 132 and the
// bottom 102; turned to 2436 × 1125, both sides are 132 and the bottom 63.
SafeAreaInsets NotchInsets(int w, int h) {
  SafeAreaInsets in;
  if (w <= h) {
    in.top = std::round(h * kHousingShare);
    in.bottom = std::round(h * kHomeBarPortraitShare);
  } else {
    in.left = in.right = std::round(w * kHousingShare);
    in.bottom = std::round(h * kHomeBarLandscapeShare);
  }
  return in;
}

eng::Rect SafeAreaFromInsets(const SafeAreaInsets& in, int w, int h) {
  const float W = static_cast<float>(std::max(w, 1)), H = static_cast<float>(std::max(h, 1));
  const float x = std::min(in.left, W), y = std::min(in.bottom, H);
  // The left and bottom insets win when opposite ones meet: on a width of 100, left 80 and right
  // 60 give x = 80 and width 0.
  return eng::Rect{x, y, std::max(W - in.right - x, 0.0f), std::max(H - in.top - y, 0.0f)};
}

void SimulatedSafeArea::Apply() const {
  const int w = eng::Screen::width(), h = eng::Screen::height();
  const eng::Rect r = SafeAreaFromInsets(notch_ ? NotchInsets(w, h) : insets_, w, h);
  // This runs every frame, so the screen and the device are only told when the rectangle differs.
  if (eng::Screen::safeArea() == r) return;
  eng::Screen::SetSafeArea(r);
  eng::Device::SetSafeArea(eng::ScreenRect{r.x, r.y, r.width, r.height});
}

SafeAreaFlags& SafeAreaOptions() {
  // Static because the command line parser keeps references to these fields and writes to them
  // later, during parsing.
  static SafeAreaFlags flags;
  return flags;
}

void RegisterSafeAreaFlags() {
  eng::RegisterFlags([](CLI::App& cli) {
    SafeAreaFlags& o = SafeAreaOptions();
    CLI::Option* insets =
        cli.add_option("--safe-area", o.insets,
                       "Simulate a safe area inset by L,T,R,B pixels from the left, top, right and bottom edges")
            ->check(CLI::Validator(
                [](std::string& s) {
                  // For a CLI11 validator an empty string means the value is accepted; other text
                  // is the error shown.
                  return ParseSafeAreaInsets(s) ? std::string() : "expected L,T,R,B: four pixel counts >= 0";
                },
                "L,T,R,B"));
    cli.add_flag("--notch", o.notch,
                 "Simulate a tall phone's notch and home bar (top and bottom in portrait, the sides in landscape)")
        ->excludes(insets);
  });
}

void StartSafeAreaSimulation(eng::Engine& engine) {
  const SafeAreaFlags& o = SafeAreaOptions();
  if (!o.active()) return;
  // With the notch the fixed insets are not used, so zeros are passed.
  const SafeAreaInsets insets = o.notch ? SafeAreaInsets{} : ParseSafeAreaInsets(o.insets).value_or(SafeAreaInsets{});
  auto* sim = engine.AddOwnedSystem(std::make_unique<SimulatedSafeArea>(insets, o.notch));
  // Applied before the first BeginFrame, so the log below reports the simulated rectangle.
  sim->Apply();
  const eng::Rect r = eng::Screen::safeArea();
  eng::log::Info("simulated safe area: {}x{} at ({}, {}) of {}x{}", r.width, r.height, r.x, r.y, eng::Screen::width(),
                 eng::Screen::height());
}
