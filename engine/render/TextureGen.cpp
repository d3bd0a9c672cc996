/*
 * Computes small textures pixel by pixel from distance formulas and keeps them in one process-wide
 * map. Each public function clamps its arguments, looks up a slot by shape number and parameters,
 * and paints only when the slot is empty. Shapes go through Paint, which varies alpha over white;
 * surfaces go through PaintGrey, which varies an opaque grey. Callers with equal parameters share
 * one texture object, so changing a returned texture changes it for all of them.
 */
#include "engine/render/TextureGen.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace eng::textures {
namespace {

// Calls alphaAt at pixel centres, hence the half-pixel offsets, and clamps the result, so shape
// formulas may return values outside 0..1.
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
// The first number of the key is the shape and must be unique per function, or two shapes with
// equal parameters would share a texture.
std::map<Key, std::shared_ptr<Texture>>& Cache() {
  static std::map<Key, std::shared_ptr<Texture>> cache;
  return cache;
}

}  // namespace

std::shared_ptr<Texture> SoftDisc(int size, float hardness) {
  // Clamping comes before the key is built, so sizes 2 and 4 share one entry.
  size = std::clamp(size, 4, 1024);
  auto& slot = Cache()[Key{0, size, 0, hardness}];
  if (!slot)
    slot = Paint(size, size, [&](float x, float y) {
      const float r = std::hypot(x - size * 0.5f, y - size * 0.5f) / (size * 0.5f);
      // With hardness 0.5 and r 0.75, t is 0.25 / 0.5 = 0.5, and smoothstep gives alpha 0.5. The
      // 1e-3 floor prevents a division by zero at hardness 1.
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
      // The edge fades over one pixel: for size 128, R is 63, so alpha is 1 at distance 62.5, 0.5
      // at 63 and 0 at 63.5. A ring of width 10 fades the same way around 53.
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
      // (cx, cy) is the nearest point of the rectangle shrunk by the radius. With radius 8, the
      // corner pixel at (0.5, 0.5) lies about 10.6 from (8, 8), giving 8 - 10.6 + 0.5, which
      // clamps to clear.
      const float cx = std::clamp(x, float(radius), float(width - radius));
      const float cy = std::clamp(y, float(radius), float(height - radius));
      const float d = std::hypot(x - cx, y - cy);
      return radius - d + 0.5f;
    });
  return slot;
}

namespace {

/// A repeatable pseudo-random 0..1 value per tile.
float Hash(int x, int y) {
  // Unsigned arithmetic makes the overflow wrap in a defined way, so a tile gets the same tone on
  // each run.
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
  h = (h ^ (h >> 13)) * 0x5bd1e995u;
  return float((h ^ (h >> 15)) & 0xffffu) / 65535.0f;
}

template <class F>
std::shared_ptr<Texture> PaintGrey(int size, F&& greyAt) {
  std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const uint8_t g = static_cast<uint8_t>(std::lround(std::clamp(greyAt(x + 0.5f, y + 0.5f), 0.0f, 1.0f) * 255));
      uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 4];
      p[0] = p[1] = p[2] = g;
      p[3] = 255;
    }
  return Texture::FromPixels(size, size, std::move(px));
}

}  // namespace

std::shared_ptr<Texture> BevelTiles(int size, int tilesAcross, float strength) {
  size = std::clamp(size, 16, 1024);
  // Keeps each tile at least 8 pixels wide: size 16 allows at most 2 across.
  tilesAcross = std::clamp(tilesAcross, 1, size / 8);
  strength = std::clamp(strength, 0.0f, 1.0f);
  auto& slot = Cache()[Key{3, size, tilesAcross, strength}];
  if (!slot) {
    const float cell = float(size) / float(tilesAcross);
    slot = PaintGrey(size, [&](float x, float y) {
      const int cx = int(x / cell), cy = int(y / cell);
      // u and v run 0..1 within one tile, with v growing upwards because the bottom row comes
      // first.
      const float u = x / cell - float(cx), v = y / cell - float(cy);
      const float grout = 0.035f, bevel = 0.11f;
      // Distance inside the tile from each of its edges.
      const float dl = u - grout, dr = 1.0f - grout - u, db = v - grout, dt = 1.0f - grout - v;
      const float inside = std::min({dl, dr, db, dt});
      if (inside < 0) return 1.0f - 0.22f * strength;  // grout
      // Below white, so the lit bevel has room to be brighter.
      float g = 1.0f - strength * (0.08f + 0.05f * Hash(cx % tilesAcross, cy % tilesAcross));
      if (inside < bevel) {
        // Light from the top left: those edges catch it, the others turn away.
        const float k = 1.0f - inside / bevel;
        // The nearest edge decides the side; on the diagonal where both sides tie, the pixel
        // counts as lit.
        const bool lit = std::min(dl, dt) <= std::min(dr, db);
        g += (lit ? 0.08f : -0.12f) * strength * k;
      }
      // A soft sheen across the middle of each tile.
      g += 0.03f * strength * (1.0f - std::hypot(u - 0.4f, v - 0.6f));
      return std::min(g, 1.0f);
    });
    slot->wrapMode = WrapMode::Repeat;
    slot->name = "BevelTiles";
  }
  return slot;
}

std::shared_ptr<Texture> BurnerRings(int size, int rings) {
  size = std::clamp(size, 16, 1024);
  rings = std::clamp(rings, 1, 8);
  auto& slot = Cache()[Key{4, size, rings, 0.0f}];
  if (!slot) {
    slot = PaintGrey(size, [&](float x, float y) {
      const float r = std::hypot(x - size * 0.5f, y - size * 0.5f) / (size * 0.5f);
      if (r > 0.93f) return 0.18f;                                // dark rim
      const float hot = 0.55f + 0.45f * std::exp(-r * r * 6.0f);  // hotter towards the centre
      // The cosine completes one period per ring between centre and rim: with 3 rings it peaks at
      // r 0, 0.31, 0.62 and 0.93.
      const float band = 0.5f + 0.5f * std::cos(r / 0.93f * float(rings) * 2.0f * 3.14159265f);
      // Bands below 0.15 become flat grooves and those above 0.65 flat coils, with a ramp between.
      const float groove = std::clamp((band - 0.15f) * 2.0f, 0.0f, 1.0f);
      return hot * (0.3f + 0.7f * groove);
    });
    slot->wrapMode = WrapMode::Clamp;
    slot->name = "BurnerRings";
  }
  return slot;
}

}  // namespace eng::textures
