#pragma once
/// A simulated body: its colliders (on its object and children without a body of their own) move together.
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class btRigidBody;
class btCompoundShape;
class btCollisionShape;

namespace eng {

class Collider;

/// How AddForce / AddTorque values are applied.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

/// Axis locks, as bit flags.
enum RigidbodyConstraints : unsigned {
  kConstraintNone = 0,
  kFreezePositionX = 2,
  kFreezePositionY = 4,
  kFreezePositionZ = 8,
  kFreezeRotationX = 16,
  kFreezeRotationY = 32,
  kFreezeRotationZ = 64,
  kFreezePosition = 14,
  kFreezeRotation = 112,
  kFreezeAll = 126,
};

class RigidBody : public Component {
 public:
  RigidBody();
  ~RigidBody() override;

  float mass() const { return mass_; }
  void SetMass(float m);
  /// Linear drag: velocity is multiplied by max(0, 1 - drag * dt) each step.
  float drag() const { return drag_; }
  void SetDrag(float d);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float d);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool on);
  bool isKinematic() const { return isKinematic_; }
  void SetKinematic(bool on);
  unsigned constraints() const { return constraints_; }
  void SetConstraints(unsigned c);
  /// Convenience for kFreezeRotation on/off.
  void SetFreezeRotation(bool on);

  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  Vec3 angularVelocity() const;
  void SetAngularVelocity(const Vec3& w);
  void AddForce(const Vec3& f, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vec3& t, ForceMode mode = ForceMode::Force);
  /// World position of the body (the object's transform origin).
  Vec3 position() const;
  Quat rotation() const;
  /// Kinematic bodies: moves to `p` during the next step (touching bodies are pushed); others teleport.
  void MovePosition(const Vec3& p);
  void MoveRotation(const Quat& q);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  void OnEnable() override;
  void OnDisable() override;

  // Internal to the physics module.
  /// Colliders whose body this is, in compound child order.
  std::vector<Collider*> colliders_;
  /// Collider of each compound child (or the single shape at 0).
  std::vector<Collider*> parts_;
  int depth_ = 0;
  Vec3 builtScale_{1};
  std::unique_ptr<btRigidBody> body_;
  std::unique_ptr<btCompoundShape> compound_;
  std::unique_ptr<btCollisionShape> emptyShape_;
  bool shapeDirty_ = true;
  bool inWorld_ = false;
  bool registered_ = false;
  uint64_t writtenVersion_ = ~0ull;
  int seenLayer_ = -1;
  /// Update revision of the Bullet object at its last broadphase box update (-1: none since it joined the world).
  int boxRevision_ = -1;
  Vec3 pendingForce_{0}, pendingTorque_{0};
  std::optional<Vec3> movePosition_;
  std::optional<Quat> moveRotation_;
  void ApplyMassAndFlags();

 private:
  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  unsigned constraints_ = kConstraintNone;
  Vec3 initialVelocity_{0}, initialAngular_{0};
};

}  // namespace eng
