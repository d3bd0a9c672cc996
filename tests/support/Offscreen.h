#pragma once
// Offscreen rendering for tests: opens the real window backend in screenshot mode (Mesa without a display),
// runs frames until the screenshot is written, and reads the PNG back, plus the measures the picture checks use.
#include <stb/stb_image.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/AppBackend.h"
#include "engine/render/SdlWindowBackend.h"

namespace offscreen {

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }  // y from the top
};

/// Reads an RGB PNG; an empty picture when it cannot be read.
inline Picture Load(const std::string& path) {
  Picture pic;
  int n = 0;
  unsigned char* data = stbi_load(path.c_str(), &pic.w, &pic.h, &n, 3);
  if (data) {
    pic.rgb.assign(data, data + static_cast<size_t>(pic.w) * pic.h * 3);
    stbi_image_free(data);
  } else {
    pic.w = pic.h = 0;
  }
  return pic;
}

/// Opens a `w`×`h` offscreen window on `engine` (adding Input when missing) that writes `path` at `at` seconds.
/// Null when no GL context can be made on this machine.
inline std::unique_ptr<eng::AppBackend> Open(eng::Engine& engine, const std::string& path, int w, int h, float at) {
  eng::AppOptions opts;
  opts.windowWidth = w;
  opts.windowHeight = h;
  opts.screenshotPath = path;
  opts.screenshotAt = at;
  if (!engine.GetSystem<eng::Input>()) engine.AddOwnedSystem(std::make_unique<eng::Input>());
  auto backend = eng::CreateSdlWindowBackend();
  if (!backend->Init(opts)) return nullptr;
  return backend;
}

/// Runs frames until the backend has written its screenshot and asked to quit (at most `maxFrames`), shuts the
/// backend down and reads the picture back.
inline Picture RunAndLoad(eng::Engine& engine, eng::AppBackend& backend, const std::string& path,
                          int maxFrames = 1000) {
  for (int i = 0; i < maxFrames && !engine.quitRequested(); ++i) {
    if (!backend.PumpEvents(engine)) break;
    engine.Frame(backend.NextFrameTime(engine));
    backend.EndFrame(engine);
  }
  backend.Shutdown();
  return Load(path);
}

inline int Diff(const uint8_t* a, const uint8_t* b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

/// Share of pixels in [x0,x1)×[y0,y1) (fractions of the size, y from the top) that differ clearly from `bg`.
inline double Coverage(const Picture& p, const uint8_t* bg, double x0, double y0, double x1, double y1) {
  int hit = 0, all = 0;
  for (int y = int(y0 * p.h); y < int(y1 * p.h); ++y)
    for (int x = int(x0 * p.w); x < int(x1 * p.w); ++x, ++all) hit += Diff(p.at(x, y), bg) > 30;
  return all ? double(hit) / all : 0.0;
}

/// Distinct colours after quantising each channel to 16 levels.
inline size_t Colours(const Picture& p) {
  std::set<int> seen;
  for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
    seen.insert((p.rgb[i] >> 4) << 8 | (p.rgb[i + 1] >> 4) << 4 | (p.rgb[i + 2] >> 4));
  return seen.size();
}

}  // namespace offscreen
