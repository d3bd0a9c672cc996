#pragma once
/// A capsule collider along a local axis (0 = x, 1 = y, 2 = z); height includes both caps.
#include "engine/physics/Collider.h"

namespace eng {

class CapsuleCollider : public Collider {
 public:
  const Vec3& center() const { return center_; }
  float radius() const { return radius_; }
  float height() const { return height_; }
  int direction() const { return direction_; }
  void SetCenter(const Vec3& c);
  void SetRadius(float r);
  void SetHeight(float h);
  void SetDirection(int axis);

  std::unique_ptr<btCollisionShape> CreateShape(const Vec3& scale) const override;
  Vec3 localCenter() const override { return center_; }

 private:
  Vec3 center_{0};
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

}  // namespace eng
