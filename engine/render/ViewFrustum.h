#pragma once
/// The six planes of a camera's view volume, for skipping meshes that cannot reach the screen.
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

namespace eng {

struct ViewFrustum {
  /// Planes as (normal, distance), normals pointing inside; a point p is inside when dot(n, p) + d >= 0 for all.
  Vec4 planes[6];

  /// The view volume of a view-projection matrix (clip space -w ≤ x, y, z ≤ w).
  static ViewFrustum FromViewProjection(const Mat4& viewProj);
  /// False only when the box `local` placed by `localToWorld`, grown by `margin` world units on every side, lies
  /// wholly outside one plane (the test is conservative: a box near a corner may pass while off screen).
  bool Intersects(const Bounds& local, const Mat4& localToWorld, float margin = 0.0f) const;
};

}  // namespace eng
