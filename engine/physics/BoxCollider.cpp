/*
 * Keeps a box's local centre and full size, asks for a rebuild through ShapeChanged whenever
 * either is set, and makes the Bullet box on request.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/core/Log.h"
#include "engine/physics/BulletConvert.h"

namespace eng {

void BoxCollider::SetCenter(const Vec3& c) {
  center_ = c;
  ShapeChanged();
}

void BoxCollider::SetSize(const Vec3& s) {
  size_ = s;
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::CreateShape(const Vec3& scale) const {
  // Bullet wants half extents, and abs admits mirrored scales: size 2 at scale -3 gives 3.
  Vec3 half = glm::abs(size_ * scale) * 0.5f;
  if (!IsFinite(half) || half.x <= 0 || half.y <= 0 || half.z <= 0) {
    log::Warn("physics: box collider on '{}' has size ({}, {}, {}); it collides with nothing", name(), size_.x, size_.y,
              size_.z);
    return nullptr;
  }
  return std::make_unique<btBoxShape>(bt::ToBt(half));
}

}  // namespace eng
