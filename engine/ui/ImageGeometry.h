#pragma once
/// Triangles for interface images in screen pixels: plain, nine-sliced, and filled (horizontal, vertical,
/// radial 360°) quads, plus aspect fitting. Pure geometry, shared by Image and its tests.
#include <vector>

#include "engine/render/QuadBatch.h"
#include "engine/render/Screen.h"

namespace eng::ui {

enum class FillMethod { Horizontal, Vertical, Radial360 };
/// Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
using FillOrigin = int;

using Triangles = std::vector<BatchVertex>;

void AddQuad(Triangles& out, const Rect& r, const Vec2& uvMin, const Vec2& uvMax, const Vec4& color);
/// `r` shrunk to the aspect `aspect` (width/height), keeping the point at `pivot` fixed.
Rect FitAspect(const Rect& r, float aspect, const Vec2& pivot);
/// Nine slices with corner sizes `border` (left, bottom, right, top) in pixels on screen and `uvBorder` in uv.
void AddSliced(Triangles& out, const Rect& r, const Vec2& uvMin, const Vec2& uvMax, const Vec4& border,
               const Vec4& uvBorder, const Vec4& color);
/// The part of the quad `amount` (0..1) fills, with matching uvs.
void AddFilled(Triangles& out, const Rect& r, const Vec2& uvMin, const Vec2& uvMax, FillMethod method,
               FillOrigin origin, bool clockwise, float amount, const Vec4& color);
/// Total area of a triangle list (for checks).
float TriangleArea(const Triangles& t);

}  // namespace eng::ui
