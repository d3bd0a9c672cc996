/*
 * Builds the triangles of interface images and appends them to the caller's list, keeping what is
 * already there. Sliced images and straight fills are cut into rects and go through AddQuad. The
 * radial fill makes a fan around the centre instead, with V deriving each uv from the vertex
 * position and EdgePoint placing the outer vertices on the outline.
 */
#include "engine/ui/ImageGeometry.h"

#include <algorithm>
#include <cmath>

namespace eng::ui {
namespace {

BatchVertex V(const Rect& r, const Vec2& uvMin, const Vec2& uvMax, const Vec2& p, const Vec4& c) {
  // A point a quarter of the way across the rect gets a uv a quarter of the way from uvMin to
  // uvMax. The lower bound avoids dividing by zero.
  const Vec2 t((p.x - r.x) / std::max(r.width, 1e-6f), (p.y - r.y) / std::max(r.height, 1e-6f));
  return BatchVertex{Vec3(p, 0), uvMin + (uvMax - uvMin) * t, c};
}

/// Where the ray from the rect's centre at `angle` (radians, counter-clockwise from +x) leaves the rect.
Vec2 EdgePoint(const Rect& r, float angle) {
  const Vec2 c = r.center();
  const Vec2 d(std::cos(angle), std::sin(angle));
  const float hx = r.width * 0.5f, hy = r.height * 0.5f;
  // Distance along the ray to a vertical side. A nearly vertical ray gets a huge value, so the
  // horizontal side wins in the min below.
  const float tx = std::fabs(d.x) > 1e-6f ? hx / std::fabs(d.x) : 1e30f;
  const float ty = std::fabs(d.y) > 1e-6f ? hy / std::fabs(d.y) : 1e30f;
  return c + d * std::min(tx, ty);
}

}  // namespace

void AddQuad(Triangles& out, const Rect& r, const Vec2& uvMin, const Vec2& uvMax, const Vec4& c) {
  const BatchVertex a{Vec3(r.x, r.y, 0), uvMin, c}, b{Vec3(r.x + r.width, r.y, 0), {uvMax.x, uvMin.y}, c},
      d{Vec3(r.x + r.width, r.y + r.height, 0), uvMax, c}, e{Vec3(r.x, r.y + r.height, 0), {uvMin.x, uvMax.y}, c};
  out.insert(out.end(), {a, b, d, a, d, e});
}

Rect FitAspect(const Rect& r, float aspect, const Vec2& pivot) {
  if (aspect <= 0 || r.width <= 0 || r.height <= 0) return r;
  Rect o = r;
  if (r.width / r.height > aspect) {
    // The rect is too wide: 300x100 at aspect 1 becomes 100 wide, and pivot.x 0.5 shifts x by 100
    // to split the spare width evenly.
    o.width = r.height * aspect;
    o.x = r.x + (r.width - o.width) * pivot.x;
  } else {
    o.height = r.width / aspect;
    o.y = r.y + (r.height - o.height) * pivot.y;
  }
  return o;
}

void AddSliced(Triangles& out, const Rect& r, const Vec2& uvMin, const Vec2& uvMax, const Vec4& border,
               const Vec4& uvBorder, const Vec4& c) {
  // Borders shrink together when the rect is smaller than both borders.
  const float sx = std::min(1.0f, r.width / std::max(border.x + border.z, 1e-6f));
  // With top and bottom borders of 20 in a rect 30 high, sy is 0.75: each border becomes 15 and
  // the middle row has no height.
  const float sy = std::min(1.0f, r.height / std::max(border.y + border.w, 1e-6f));
  const float xs[4] = {r.x, r.x + border.x * sx, r.x + r.width - border.z * sx, r.x + r.width};
  const float ys[4] = {r.y, r.y + border.y * sy, r.y + r.height - border.w * sy, r.y + r.height};
  const float us[4] = {uvMin.x, uvMin.x + uvBorder.x, uvMax.x - uvBorder.z, uvMax.x};
  const float vs[4] = {uvMin.y, uvMin.y + uvBorder.y, uvMax.y - uvBorder.w, uvMax.y};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const Rect cell{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
      // Zero borders, or a rect with no room for the middle, give empty cells.
      if (cell.width <= 0 || cell.height <= 0) continue;
      AddQuad(out, cell, Vec2(us[i], vs[j]), Vec2(us[i + 1], vs[j + 1]), c);
    }
}

void AddFilled(Triangles& out, const Rect& r, const Vec2& uvMin, const Vec2& uvMax, FillMethod method,
               FillOrigin origin, bool clockwise, float amount, const Vec4& c) {
  amount = Clamp01(amount);
  if (amount <= 0) return;
  if (method != FillMethod::Radial360) {
    Rect f = r;
    const bool horizontal = method == FillMethod::Horizontal;
    if (horizontal) {
      f.width = r.width * amount;
      // Keeps the right edge in place: width 100 at amount 0.25 starts 75 further right.
      if (origin == 1) f.x = r.x + r.width - f.width;
    } else {
      f.height = r.height * amount;
      if (origin == 1) f.y = r.y + r.height - f.height;
    }
    // The uvs are cut in the same proportion as the rect, so the picture is uncovered rather than
    // squeezed.
    const Vec2 t0((f.x - r.x) / std::max(r.width, 1e-6f), (f.y - r.y) / std::max(r.height, 1e-6f));
    const Vec2 t1((f.x + f.width - r.x) / std::max(r.width, 1e-6f), (f.y + f.height - r.y) / std::max(r.height, 1e-6f));
    AddQuad(out, f, uvMin + (uvMax - uvMin) * t0, uvMin + (uvMax - uvMin) * t1, c);
    return;
  }
  // Radial: a fan from the centre, sweeping from the origin side; rect corners inside the sweep are kept so
  // the filled shape follows the rect's outline.
  const float start = (-90.0f + 90.0f * std::clamp(origin, 0, 3)) * kDeg2Rad;
  // Negative is clockwise: amount 0.25 from the bottom (-90°) ends at -180°, the left side.
  const float sweep = amount * 2 * kPi * (clockwise ? -1.0f : 1.0f);
  std::vector<float> angles{start};
  const Vec2 ctr = r.center();
  for (int k = 0; k < 4; ++k) {
    const Vec2 corner(k == 0 || k == 3 ? r.x : r.x + r.width, k < 2 ? r.y : r.y + r.height);
    float a = std::atan2(corner.y - ctr.y, corner.x - ctr.x);
    // Angle travelled from the start in the sweep direction, in [0, 2π).
    float rel = clockwise ? start - a : a - start;
    rel = std::fmod(std::fmod(rel, 2 * kPi) + 2 * kPi, 2 * kPi);
    // The strict bounds leave out a corner lying exactly at the start or end, as those angles are
    // listed anyway.
    if (rel > 0 && rel < std::fabs(sweep)) angles.push_back(start + (clockwise ? -rel : rel));
  }
  angles.push_back(start + sweep);
  // Corners were collected in rect order. Only they are sorted, into sweep order, while the start
  // and end stay put; otherwise the fan's triangles would overlap.
  std::sort(angles.begin() + 1, angles.end() - 1, [&](float x, float y) { return clockwise ? x > y : x < y; });
  const BatchVertex cv = V(r, uvMin, uvMax, ctr, c);
  for (size_t i = 0; i + 1 < angles.size(); ++i)
    out.insert(out.end(), {cv, V(r, uvMin, uvMax, EdgePoint(r, angles[i]), c),
                           V(r, uvMin, uvMax, EdgePoint(r, angles[i + 1]), c)});
}

float TriangleArea(const Triangles& t) {
  float a = 0;
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    const Vec2 p(t[i].position), q(t[i + 1].position), s(t[i + 2].position);
    // Half the cross product of two edges; fabs makes the winding irrelevant.
    a += std::fabs((q.x - p.x) * (s.y - p.y) - (s.x - p.x) * (q.y - p.y)) * 0.5f;
  }
  return a;
}

}  // namespace eng::ui
