#include "game/screens/RankEmblems.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/Math.h"

namespace {

using P = eng::Vec2;
using Poly = std::vector<P>;

constexpr float kPi = 3.14159265f;

/// Signed distance from `p` to the polygon `v` (negative inside), in the polygon's units.
float Distance(const P& p, const Poly& v) {
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1.0f;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
    const P e = v[j] - v[i];
    const P w = p - v[i];
    const P b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::dot(b, b));
    const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

/// Distance from `p` to the open polyline `v`.
float LineDistance(const P& p, const Poly& v) {
  float d = 1e9f;
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    const P e = v[i + 1] - v[i];
    const P w = p - v[i];
    const P b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::length(b));
  }
  return d;
}

Poly Regular(int n, float r, float startDeg) {
  Poly out;
  for (int i = 0; i < n; ++i) {
    const float a = (startDeg + 360.0f * i / n) * kPi / 180.0f;
    out.emplace_back(r * std::cos(a), r * std::sin(a));
  }
  return out;
}

Poly Star(int points, float outer, float inner, P centre = P(0)) {
  Poly out;
  for (int i = 0; i < points * 2; ++i) {
    const float a = (90.0f + 180.0f * i / points) * kPi / 180.0f;
    const float r = i % 2 == 0 ? outer : inner;
    out.push_back(centre + P(r * std::cos(a), r * std::sin(a)));
  }
  return out;
}

Poly Shield() {
  Poly out = {P(-0.8f, 0.86f), P(0.8f, 0.86f), P(0.82f, 0.1f)};
  // The lower edge bows in to the point at the bottom.
  for (int i = 1; i < 12; ++i) {
    const float t = i / 12.0f;
    const P a(0.82f, 0.1f), c(0.72f, -0.6f), b(0.0f, -0.95f);
    out.push_back((1 - t) * (1 - t) * a + 2 * (1 - t) * t * c + t * t * b);
  }
  out.push_back(P(0.0f, -0.95f));
  for (int i = 11; i >= 1; --i) {
    const float t = i / 12.0f;
    const P a(-0.82f, 0.1f), c(-0.72f, -0.6f), b(0.0f, -0.95f);
    out.push_back((1 - t) * (1 - t) * a + 2 * (1 - t) * t * c + t * t * b);
  }
  out.push_back(P(-0.82f, 0.1f));
  return out;
}

Poly Outline(const std::string& shape) {
  if (shape == "shield") return Shield();
  if (shape == "hexagon") return Regular(6, 0.94f, 90.0f);
  if (shape == "diamond") return {P(0, 0.96f), P(0.82f, 0), P(0, -0.96f), P(-0.82f, 0)};
  if (shape == "star") return Star(5, 0.98f, 0.62f, P(0, -0.04f));
  if (shape == "burst") return Star(12, 0.96f, 0.8f);
  return Regular(72, 0.9f, 0.0f);
}

Poly Crown(P centre, float scale) {
  const Poly unit = {P(-0.5f, -0.3f), P(0.5f, -0.3f),   P(0.56f, 0.3f), P(0.25f, 0.02f),
                     P(0.0f, 0.4f),   P(-0.25f, 0.02f), P(-0.56f, 0.3f)};
  Poly out;
  for (const P& p : unit) out.push_back(centre + p * scale);
  return out;
}

/// The bounds of `v` grown by `margin` (min x, min y, max x, max y).
eng::Vec4 Bounds(const Poly& v, float margin) {
  eng::Vec4 b(1e9f, 1e9f, -1e9f, -1e9f);
  for (const P& p : v) b = eng::Vec4(std::min(b.x, p.x), std::min(b.y, p.y), std::max(b.z, p.x), std::max(b.w, p.y));
  return b + eng::Vec4(-margin, -margin, margin, margin);
}

/// One layer of the picture: coverage of a shape at a point and its colour there.
struct Canvas {
  int size;
  std::vector<eng::Color> px;
  explicit Canvas(int s) : size(s), px(static_cast<size_t>(s * s), eng::Color(0, 0, 0, 0)) {}

  /// One pixel in shape units (the shapes span -1..1).
  float Pixel() const { return 2.0f / static_cast<float>(size); }
  P At(int x, int y) const { return P((x + 0.5f) * Pixel() - 1.0f, (y + 0.5f) * Pixel() - 1.0f); }

  /// The pixel range [lo, hi) covering the shape units [a, b], both axes the same.
  void Span(float a, float b, int& lo, int& hi) const {
    lo = std::clamp(static_cast<int>(std::floor((a + 1.0f) / Pixel())) - 1, 0, size);
    hi = std::clamp(static_cast<int>(std::ceil((b + 1.0f) / Pixel())) + 1, 0, size);
  }

  /// Paints colour `colourAt(p)` where `distance(p)` is negative, with a one-pixel soft edge (wider with `soft`),
  /// looking only inside `box` (min x, min y, max x, max y in shape units).
  template <class D, class C>
  void Fill(D&& distance, C&& colourAt, float soft = 1.0f, eng::Vec4 box = eng::Vec4(-1, -1, 1, 1)) {
    const float edge = Pixel() * soft;
    int x0, x1, y0, y1;
    Span(box.x - edge, box.z + edge, x0, x1);
    Span(box.y - edge, box.w + edge, y0, y1);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const P p = At(x, y);
        const float cover = std::clamp(0.5f - distance(p) / edge, 0.0f, 1.0f);
        if (cover <= 0.0f) continue;
        eng::Color c = colourAt(p);
        const float a = c.a * cover;
        eng::Color& dst = px[static_cast<size_t>(y * size + x)];
        const float outA = a + dst.a * (1 - a);
        if (outA <= 0) continue;
        dst.r = (c.r * a + dst.r * dst.a * (1 - a)) / outA;
        dst.g = (c.g * a + dst.g * dst.a * (1 - a)) / outA;
        dst.b = (c.b * a + dst.b * dst.a * (1 - a)) / outA;
        dst.a = outA;
      }
  }
};

eng::Color Shade(const eng::Color& c, float k) {
  // k > 0 lightens towards white, k < 0 darkens towards black.
  const eng::Color to = k > 0 ? eng::Color(1, 1, 1, c.a) : eng::Color(0, 0, 0, c.a);
  return eng::Color::Lerp(c, to, std::abs(k));
}

/// Where the marks of an emblem sit (centres) and how big each is.
struct Layout {
  std::vector<P> centres;
  float scale;
};

Layout MarkLayout(const std::string& mark, int n, bool crown) {
  const float lift = crown ? -0.08f : 0.0f;
  if (mark == "chevron") {
    Layout l{{}, 1.0f};
    const float step = 0.27f;
    for (int i = 0; i < n; ++i) l.centres.push_back(P(0, lift + (i - (n - 1) * 0.5f) * step));
    return l;
  }
  if (mark == "star") {
    if (n == 1) return {{P(0, lift)}, 0.42f};
    if (n == 2) return {{P(-0.25f, lift), P(0.25f, lift)}, 0.26f};
    return {{P(0, lift + 0.2f), P(-0.27f, lift - 0.16f), P(0.27f, lift - 0.16f)}, 0.25f};
  }
  return {{P(0, lift)}, 0.9f};  // a crown as the mark
}

std::shared_ptr<eng::Texture> PaintNew(const RankEmblem& e, int size) {
  Canvas c(size);
  const Poly outline = Outline(e.shape);
  // The outline's distance is read by four layers: computed once per pixel (the shadow's offset is a whole number
  // of pixels only approximately, so it keeps its own).
  std::vector<float> outlineDistance(static_cast<size_t>(size * size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) outlineDistance[static_cast<size_t>(y * size + x)] = Distance(c.At(x, y), outline);
  auto outer = [&](P p) {
    const int x = std::clamp(static_cast<int>((p.x + 1.0f) / c.Pixel()), 0, size - 1);
    const int y = std::clamp(static_cast<int>((p.y + 1.0f) / c.Pixel()), 0, size - 1);
    return outlineDistance[static_cast<size_t>(y * size + x)];
  };
  const float rim = 0.12f;

  // A soft shadow under the badge, then the rim, the face with its gradient and a gloss over the top.
  c.Fill([&](P p) { return Distance(p + P(0, 0.05f), outline) + 0.02f; },
         [](P) { return eng::Color(0.1f, 0.06f, 0.2f, 0.35f); }, 6.0f);
  c.Fill(outer, [&](P p) { return Shade(e.rim, p.y * 0.15f); });
  c.Fill([&](P p) { return outer(p) + rim; }, [&](P p) { return Shade(e.fill, p.y * 0.28f); });
  c.Fill([&](P p) { return std::max(outer(p) + rim + 0.03f, 0.18f - p.y + 0.15f * p.x * p.x); },
         [](P) { return eng::Color(1, 1, 1, 0.22f); }, 3.0f);

  // The marks: light shapes with a dark outline in the rim's colour.
  const eng::Color markColour = eng::Color::FromHex(0xFFF8E7);
  const eng::Color gold = eng::Color::FromHex(0xFFD54A);
  const eng::Color ink = Shade(e.rim, -0.35f);
  const float outlineW = 0.055f;
  const Layout l = MarkLayout(e.mark, e.marks, e.crown);
  for (const P& centre : l.centres) {
    if (e.mark == "chevron") {
      const Poly v = {centre + P(-0.42f, -0.12f), centre + P(0, 0.14f), centre + P(0.42f, -0.12f)};
      const float half = 0.075f;
      const eng::Vec4 box = Bounds(v, half + outlineW);
      c.Fill([&](P p) { return LineDistance(p, v) - half - outlineW; }, [&](P) { return ink; }, 1.0f, box);
      c.Fill([&](P p) { return LineDistance(p, v) - half; }, [&](P) { return markColour; }, 1.0f, box);
    } else {
      const Poly shape = e.mark == "star" ? Star(5, l.scale, l.scale * 0.45f, centre) : Crown(centre, l.scale * 0.7f);
      const eng::Color face = e.mark == "star" ? markColour : gold;
      const eng::Vec4 box = Bounds(shape, outlineW);
      c.Fill([&](P p) { return Distance(p, shape) - outlineW; }, [&](P) { return ink; }, 1.0f, box);
      c.Fill([&](P p) { return Distance(p, shape); }, [&](P p) { return Shade(face, p.y * 0.2f); }, 1.0f, box);
    }
  }
  if (e.crown) {
    const Poly crown = Crown(P(0, 0.62f), 0.5f);
    const eng::Vec4 box = Bounds(crown, outlineW);
    c.Fill([&](P p) { return Distance(p, crown) - outlineW; }, [&](P) { return ink; }, 1.0f, box);
    c.Fill([&](P p) { return Distance(p, crown); }, [&](P p) { return Shade(gold, (p.y - 0.6f) * 0.6f); }, 1.0f, box);
  }

  std::vector<uint8_t> rgba(static_cast<size_t>(size * size * 4));
  for (size_t i = 0; i < c.px.size(); ++i) {
    const eng::Color& p = c.px[i];
    rgba[i * 4 + 0] = static_cast<uint8_t>(std::clamp(p.r, 0.0f, 1.0f) * 255.0f + 0.5f);
    rgba[i * 4 + 1] = static_cast<uint8_t>(std::clamp(p.g, 0.0f, 1.0f) * 255.0f + 0.5f);
    rgba[i * 4 + 2] = static_cast<uint8_t>(std::clamp(p.b, 0.0f, 1.0f) * 255.0f + 0.5f);
    rgba[i * 4 + 3] = static_cast<uint8_t>(std::clamp(p.a, 0.0f, 1.0f) * 255.0f + 0.5f);
  }
  auto tex = eng::Texture::FromPixels(size, size, std::move(rgba));
  tex->wrapMode = eng::WrapMode::Clamp;
  tex->name = "rank_emblem_" + e.shape;
  return tex;
}

/// Everything a painted emblem depends on.
using EmblemKey = std::tuple<std::string, std::array<float, 4>, std::array<float, 4>, std::string, int, bool, int>;

EmblemKey KeyOf(const RankEmblem& e, int size) {
  return {e.shape, {e.fill.r, e.fill.g, e.fill.b, e.fill.a}, {e.rim.r, e.rim.g, e.rim.b, e.rim.a}, e.mark, e.marks,
          e.crown, size};
}

}  // namespace

namespace RankEmblems {

std::shared_ptr<eng::Texture> Paint(const RankEmblem& e, int size) {
  // Painting takes about as long as a hundred match frames; each match builds the rank widgets again from the same
  // few emblems, so a picture is painted once per process.
  static std::map<EmblemKey, std::shared_ptr<eng::Texture>> painted;
  std::shared_ptr<eng::Texture>& slot = painted[KeyOf(e, size)];
  if (!slot) slot = PaintNew(e, size);
  return slot;
}

void Dress(PlayerRanks& ranks) {
  for (int i = 0; i < static_cast<int>(ranks.ranks.size()); ++i) Dress(ranks, i);
}

void Dress(PlayerRanks& ranks, int index) {
  if (index < 0 || index >= static_cast<int>(ranks.ranks.size())) return;
  Rank& r = ranks.ranks[static_cast<size_t>(index)];
  if (!r.titleSprite) r.titleSprite = eng::Sprite::Create(Paint(r.emblem));
}

}  // namespace RankEmblems
