#pragma once
/// Base of the collision shapes attached to objects: a solid part of a body, a static obstacle, or a trigger volume.
#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/physics/Physics.h"

class btCollisionShape;
class btCollisionObject;

namespace eng {

class RigidBody;
class PhysicsWorld;

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool on);
  /// The body this collider belongs to (the nearest RigidBody in its parents), or nullptr when static.
  RigidBody* attachedRigidbody() const { return owner_; }

  /// Notification streams of this collider; the value is the other collider.
  Stream<Collider*> triggerEnter() const { return triggerEnter_.AsStream(); }
  Stream<Collider*> triggerStay() const { return triggerStay_.AsStream(); }
  Stream<Collider*> triggerExit() const { return triggerExit_.AsStream(); }
  Stream<const Collision*> collisionEnter() const { return collisionEnter_.AsStream(); }
  Stream<const Collision*> collisionExit() const { return collisionExit_.AsStream(); }

  /// The closest point of this collider's bounding box to `p` (world space).
  Vec3 ClosestPointOnBounds(const Vec3& p) const;

  void OnEnable() override;
  void OnDisable() override;

  // Internal to the physics module.
  /// Builds the Bullet shape for the given world scale; nullptr (with a log line) when the size is invalid.
  virtual std::unique_ptr<btCollisionShape> CreateShape(const Vec3& scale) const = 0;
  /// Pose of the shape's centre relative to the object's transform, before scaling.
  virtual Vec3 localCenter() const = 0;
  /// Rebuilds after a property change.
  void ShapeChanged();

  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
  bool registered_ = false;
  RigidBody* owner_ = nullptr;
  int childIndex_ = -1;
  std::unique_ptr<btCollisionShape> shape_;
  std::unique_ptr<btCollisionObject> standalone_;  // triggers and static colliders
  uint64_t seenVersion_ = ~0ull;
  Vec3 builtScale_{1};
  int seenLayer_ = -1;
  /// Update revision of the Bullet object at its last broadphase box update (-1: none since it joined the world).
  int boxRevision_ = -1;
  Subject<Collider*> triggerEnter_, triggerStay_, triggerExit_;
  Subject<const Collision*> collisionEnter_, collisionExit_;

 private:
  bool isTrigger_ = false;
};

}  // namespace eng
