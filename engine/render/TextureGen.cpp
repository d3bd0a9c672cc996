#include "engine/render/TextureGen.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace eng::textures {
namespace {

template <class F>
std::shared_ptr<Texture> Paint(int w, int h, F&& alphaAt) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float a = std::clamp(alphaAt(x + 0.5f, y + 0.5f), 0.0f, 1.0f);
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(std::lround(a * 255));
    }
  auto t = Texture::FromPixels(w, h, std::move(px));
  t->wrapMode = WrapMode::Clamp;
  return t;
}

using Key = std::tuple<int, int, int, float>;
std::map<Key, std::shared_ptr<Texture>>& Cache() {
  static std::map<Key, std::shared_ptr<Texture>> cache;
  return cache;
}

}  // namespace

std::shared_ptr<Texture> SoftDisc(int size, float hardness) {
  size = std::clamp(size, 4, 1024);
  auto& slot = Cache()[Key{0, size, 0, hardness}];
  if (!slot)
    slot = Paint(size, size, [&](float x, float y) {
      const float r = std::hypot(x - size * 0.5f, y - size * 0.5f) / (size * 0.5f);
      const float t = std::clamp((1.0f - r) / std::max(1.0f - hardness, 1e-3f), 0.0f, 1.0f);
      return t * t * (3 - 2 * t);
    });
  return slot;
}

std::shared_ptr<Texture> Disc(int size, float ringWidth) {
  size = std::clamp(size, 4, 1024);
  auto& slot = Cache()[Key{1, size, 0, ringWidth}];
  if (!slot)
    slot = Paint(size, size, [&](float x, float y) {
      const float R = size * 0.5f - 1.0f;
      const float d = std::hypot(x - size * 0.5f, y - size * 0.5f);
      float a = R - d + 0.5f;
      if (ringWidth > 0) a = std::min(a, d - (R - ringWidth) + 0.5f);
      return a;
    });
  return slot;
}

std::shared_ptr<Texture> RoundedRect(int width, int height, int radius) {
  width = std::clamp(width, 2, 2048);
  height = std::clamp(height, 2, 2048);
  radius = std::clamp(radius, 0, std::min(width, height) / 2);
  auto& slot = Cache()[Key{2, width, height, float(radius)}];
  if (!slot)
    slot = Paint(width, height, [&](float x, float y) {
      const float cx = std::clamp(x, float(radius), float(width - radius));
      const float cy = std::clamp(y, float(radius), float(height - radius));
      const float d = std::hypot(x - cx, y - cy);
      return radius - d + 0.5f;
    });
  return slot;
}

}  // namespace eng::textures
