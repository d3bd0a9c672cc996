#pragma once
/// An oriented box collider (centre and full size in the object's local space).
#include "engine/physics/Collider.h"

namespace eng {

class BoxCollider : public Collider {
 public:
  const Vec3& center() const { return center_; }
  const Vec3& size() const { return size_; }
  void SetCenter(const Vec3& c);
  void SetSize(const Vec3& s);

  std::unique_ptr<btCollisionShape> CreateShape(const Vec3& scale) const override;
  Vec3 localCenter() const override { return center_; }

 private:
  Vec3 center_{0};
  Vec3 size_{1};
};

}  // namespace eng
