#pragma once
/// A sphere collider; a non-uniform scale uses its largest axis.
#include "engine/physics/Collider.h"

namespace eng {

class SphereCollider : public Collider {
 public:
  const Vec3& center() const { return center_; }
  float radius() const { return radius_; }
  void SetCenter(const Vec3& c);
  void SetRadius(float r);

  std::unique_ptr<btCollisionShape> CreateShape(const Vec3& scale) const override;
  Vec3 localCenter() const override { return center_; }

 private:
  Vec3 center_{0};
  float radius_ = 0.5f;
};

}  // namespace eng
