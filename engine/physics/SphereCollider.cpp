/*
 * Builds the Bullet shape for a sphere and calls ShapeChanged after each edit; the centre is not
 * part of the shape.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/core/Log.h"
#include "engine/physics/BulletConvert.h"

namespace eng {

void SphereCollider::SetCenter(const Vec3& c) {
  center_ = c;
  ShapeChanged();
}

void SphereCollider::SetRadius(float r) {
  radius_ = r;
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::CreateShape(const Vec3& scale) const {
  // Mirrored axes count by size: radius 0.5 at scale (1, -3, 2) gives 1.5.
  Vec3 s = glm::abs(scale);
  float r = radius_ * std::max({s.x, s.y, s.z});
  if (!std::isfinite(r) || r <= 0) {
    log::Warn("physics: sphere collider on '{}' has radius {}; it collides with nothing", name(), radius_);
    return nullptr;
  }
  return std::make_unique<btSphereShape>(r);
}

}  // namespace eng
