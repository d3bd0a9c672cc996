/*
 * Derives a Bullet capsule from a radius, a height and a local axis under the object's scale. The
 * setters store a value and call ShapeChanged; CreateShape does the scaling and picks the Bullet
 * class for the axis.
 */
#include "engine/physics/CapsuleCollider.h"

#include "engine/core/Log.h"
#include "engine/physics/BulletConvert.h"

namespace eng {

void CapsuleCollider::SetCenter(const Vec3& c) {
  center_ = c;
  ShapeChanged();
}

void CapsuleCollider::SetRadius(float r) {
  radius_ = r;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float h) {
  height_ = h;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  // CreateShape indexes the scale vector with this value, so only 0 to 2 may be stored.
  if (axis < 0 || axis > 2) {
    log::Warn("physics: capsule direction {} on '{}' is not 0, 1 or 2; keeping {}", axis, name(), direction_);
    return;
  }
  direction_ = axis;
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::CreateShape(const Vec3& scale) const {
  Vec3 s = glm::abs(scale);
  float along = s[direction_];
  // Wrapping modulo 3 finds the other two axes (direction 1 gives 2 and 0). A capsule has a single
  // radius, so the larger scale wins.
  float across = std::max(s[(direction_ + 1) % 3], s[(direction_ + 2) % 3]);
  float r = radius_ * across;
  float h = height_ * along;
  if (!std::isfinite(r) || !std::isfinite(h) || r <= 0 || h <= 0) {
    log::Warn("physics: capsule collider on '{}' has radius {} and height {}; it collides with nothing", name(),
              radius_, height_);
    return nullptr;
  }
  // The height covers both caps; a capsule shorter than its diameter is a sphere.
  float cylinder = std::max(0.0f, h - 2 * r);
  // Bullet takes the length without the caps: radius 0.5 and height 2 at unit scale pass 1.
  switch (direction_) {
    case 0:
      return std::make_unique<btCapsuleShapeX>(r, cylinder);
    case 2:
      return std::make_unique<btCapsuleShapeZ>(r, cylinder);
    default:
      return std::make_unique<btCapsuleShape>(r, cylinder);
  }
}

}  // namespace eng
