/*
 * Ties a collider's lifetime and property changes to the physics world, which is told of a change
 * only while the collider is registered.
 */
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace eng {

Collider::Collider() = default;

Collider::~Collider() {
  // Normally OnDisable has unregistered; this covers a world that outlived the engine's shutdown order.
  if (registered_)
    if (PhysicsWorld* w = PhysicsWorld::Find()) w->RemoveCollider(*this);
}

void Collider::OnEnable() { PhysicsWorld::Instance().AddCollider(*this); }

void Collider::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Find()) w->RemoveCollider(*this);
}

void Collider::SetTrigger(bool on) {
  if (on == isTrigger_) return;
  isTrigger_ = on;
  ShapeChanged();
}

void Collider::ShapeChanged() {
  // A setter may run before OnEnable; its value is then just stored.
  if (!registered_) return;
  if (PhysicsWorld* w = PhysicsWorld::Find()) w->ColliderChanged(*this);
}

Vec3 Collider::ClosestPointOnBounds(const Vec3& p) const {
  const btCollisionShape* s = shape_.get();
  // CreateShape returns null for an invalid size, which leaves no box to clamp to.
  if (!s) return transform()->position();
  btTransform pose = bt::Pose(transform()->TransformPoint(localCenter()), transform()->rotation());
  btVector3 lo, hi;
  s->getAabb(pose, lo, hi);
  // Clamping works per world axis: with a box from 0 to 2, (3, 1, -1) gives (2, 1, 0), and a point
  // inside comes back unchanged.
  return glm::clamp(p, bt::FromBt(lo), bt::FromBt(hi));
}

}  // namespace eng
