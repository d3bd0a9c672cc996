/*
 * Builds a Bullet triangle-mesh shape from the stored vertices and indices, with the scale
 * multiplied into the vertices. Bullet reads the arrays in place, so scaled_, triangles_ and
 * array_ have to outlive the shape.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/core/Log.h"
#include "engine/physics/BulletConvert.h"

namespace eng {

MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

void MeshCollider::SetMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices) {
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> MeshCollider::CreateShape(const Vec3& scale) const {
  // Refilling these buffers changes the data under a shape from an earlier call, so that shape
  // must be out of use by now.
  scaled_.clear();
  triangles_.clear();
  for (const Vec3& v : vertices_) {
    Vec3 p = v * scale;
    scaled_.insert(scaled_.end(), {p.x, p.y, p.z});
  }
  size_t bad = 0;
  // The bound i + 2 drops an incomplete last triple: of 7 indices, 0-2 and 3-5 are read.
  for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
    uint32_t a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
    if (a >= vertices_.size() || b >= vertices_.size() || c >= vertices_.size()) {
      ++bad;
      continue;
    }
    triangles_.insert(triangles_.end(), {int(a), int(b), int(c)});
  }
  if (bad) log::Warn("physics: mesh collider on '{}' skips {} triangles with indices out of range", name(), bad);
  if (triangles_.empty()) {
    log::Warn("physics: mesh collider on '{}' has no triangles; it collides with nothing", name());
    return nullptr;
  }
  array_ = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(triangles_.size() / 3), triangles_.data(), 3 * static_cast<int>(sizeof(int)),
      static_cast<int>(vertices_.size()), scaled_.data(), 3 * static_cast<int>(sizeof(float)));
  return std::make_unique<btBvhTriangleMeshShape>(array_.get(), true);
}

}  // namespace eng
