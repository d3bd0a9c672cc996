#include "engine/render/ViewFrustum.h"

#include <cmath>

namespace eng {

ViewFrustum ViewFrustum::FromViewProjection(const Mat4& m) {
  // Rows of the matrix (glm stores columns): clip = row · world.
  auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  ViewFrustum f;
  f.planes[0] = r3 + r0;  // left
  f.planes[1] = r3 - r0;  // right
  f.planes[2] = r3 + r1;  // bottom
  f.planes[3] = r3 - r1;  // top
  f.planes[4] = r3 + r2;  // near
  f.planes[5] = r3 - r2;  // far
  for (Vec4& p : f.planes) {
    const float len = glm::length(Vec3(p));
    if (len > 0) p /= len;
  }
  return f;
}

bool ViewFrustum::Intersects(const Bounds& local, const Mat4& m, float margin) const {
  // The world box around the transformed local box: centre moved, extents through |M|.
  const Vec3 c = Vec3(m * Vec4(local.center(), 1.0f));
  const Vec3 e = local.size() * 0.5f;
  Vec3 we;
  for (int i = 0; i < 3; ++i)
    we[i] = std::fabs(m[0][i]) * e.x + std::fabs(m[1][i]) * e.y + std::fabs(m[2][i]) * e.z + margin;
  for (const Vec4& p : planes) {
    const float dist = p.x * c.x + p.y * c.y + p.z * c.z + p.w;
    const float radius = std::fabs(p.x) * we.x + std::fabs(p.y) * we.y + std::fabs(p.z) * we.z;
    if (dist + radius < 0) return false;
  }
  return true;
}

}  // namespace eng
