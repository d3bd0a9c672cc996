#pragma once
/// The engine's physics system on Bullet: fixed-tick stepping, the bodies and colliders of the scene, their layers
/// (a LayerTable) and the trigger/collision notifications of each tick (a ContactTracker).
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/physics/ContactTracker.h"
#include "engine/physics/LayerTable.h"
#include "engine/physics/Physics.h"

class btDiscreteDynamicsWorld;
class btCollisionObject;

namespace eng {

class Collider;
class RigidBody;
class CharacterJoint;

class PhysicsWorld final : public EngineSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// The current engine's world, created (and owned by the engine) on first use.
  static PhysicsWorld& Instance();
  /// The current engine's world if it has one.
  static PhysicsWorld* Find();

  void FixedStep(float dt) override;
  int order() const override { return -100; }

  Vec3 gravity() const { return gravity_; }
  void SetGravity(const Vec3& g);

  /// Layer names (process-wide, set by the program at start); an unnamed layer reads as "".
  static std::string LayerToName(int layer);
  /// The index of a named layer, or -1.
  static int NameToLayer(const std::string& name);
  static void SetLayerName(int layer, const std::string& name);
  /// Mask of the named layers; unknown names are logged and skipped.
  static uint32_t GetMask(std::initializer_list<const char*> names);

  /// Symmetric: ignoring (a, b) ignores (b, a).
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  bool GetIgnoreLayerCollision(int a, int b) const;
  /// Layers that collide with `layer`.
  uint32_t CollisionMask(int layer) const;

  btDiscreteDynamicsWorld* bullet() const;
  uint64_t stepCount() const { return steps_; }
  size_t contactPairCount() const { return contacts_.pairCount(); }

  // Registration, called by the components.
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void ColliderChanged(Collider& c);
  void AddBody(RigidBody& b);
  void RemoveBody(RigidBody& b);
  void BodyChanged(RigidBody& b);
  void AddJoint(CharacterJoint& j);
  void RemoveJoint(CharacterJoint& j);
  /// The registered collider of a handle; nullptr once it was removed.
  Collider* Lookup(ColliderHandle h) const;
  /// The collider behind a Bullet object (and compound child index); nullptr if unknown.
  Collider* Resolve(const btCollisionObject* obj, int childIndex) const;
  /// Applies pending registrations and shape changes (queries call it so they see new colliders).
  void Flush();
  /// Whether a query may report `c`.
  bool Accepts(const Collider* c, uint32_t mask, QueryTriggerInteraction triggers) const;
  /// Whether a query narrowed by `filter` leaves the Bullet object out before its exact test.
  bool Excludes(const btCollisionObject* obj, const QueryFilter& filter) const;

 private:
  struct Impl;

  void ResolveOwners();
  void RebuildBody(RigidBody& b);
  void DetachFromOwner(Collider& c);
  void AddStandalone(Collider& c);
  void RemoveStandalone(Collider& c);
  void SyncStandalone(Collider& c);
  void PreStep(float dt);
  void PostStep(float dt);
  void RebuildJoint(CharacterJoint& j);
  void DropJoint(CharacterJoint& j);
  void RefreshFilters();

  std::unique_ptr<Impl> impl_;
  Vec3 gravity_{0, -9.81f, 0};
  LayerTable layers_;
  std::vector<Collider*> slots_;
  std::vector<uint32_t> generations_;
  std::vector<uint32_t> freeSlots_;
  std::vector<Collider*> colliders_;
  std::vector<RigidBody*> bodies_;
  std::vector<CharacterJoint*> joints_;
  ContactTracker contacts_;
  bool ownersDirty_ = false;
  bool bodiesUnsorted_ = false;
  uint64_t steps_ = 0;
  float lastDt_ = 0.02f;
};

}  // namespace eng
