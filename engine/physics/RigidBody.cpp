/*
 * Holds a body's settings and passes them to its Bullet body, which PhysicsWorld creates when the
 * component is first enabled. Before that, velocities wait in the component. Changes to mass or
 * kinematic state are deferred to a rebuild, while gravity use, constraints, velocities and forces
 * go straight to Bullet. Moves are either queued for the next step or written to the Transform,
 * depending on whether the body is kinematic and in the world.
 */
#include "engine/physics/RigidBody.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

using namespace bt;

RigidBody::RigidBody() = default;

// Uses Find rather than Instance, so destroying a body never creates a world. RemoveBody takes
// body_ out of the Bullet world before the member is freed.
RigidBody::~RigidBody() {
  if (registered_)
    if (PhysicsWorld* w = PhysicsWorld::Find()) w->RemoveBody(*this);
}

void RigidBody::OnEnable() { PhysicsWorld::Instance().AddBody(*this); }

// body_ is kept, so its velocity survives and enabling the component again reuses it.
void RigidBody::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Find()) w->RemoveBody(*this);
}

namespace {
// Only marks the shape dirty; the rebuild happens in the next Flush, so several changes in a row
// cost one rebuild.
void Changed(RigidBody& b) {
  if (!b.registered_) return;
  if (PhysicsWorld* w = PhysicsWorld::Find()) w->BodyChanged(b);
}
bool Finite(const Vec3& v, const char* what, const RigidBody& b) {
  if (IsFinite(v)) return true;
  log::Warn("physics: ignoring non-finite {} on '{}'", what, b.name());
  return false;
}
}  // namespace

// Needs body_ to exist. RebuildBody calls it after setting the mass, and the setters below call it
// for changes that need no new shape.
void RigidBody::ApplyMassAndFlags() {
  btRigidBody& rb = *body_;
  int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (isKinematic_) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb.forceActivationState(DISABLE_DEACTIVATION);
  } else if (rb.getActivationState() == DISABLE_DEACTIVATION) {
    // Bullet's ordinary setter refuses to leave DISABLE_DEACTIVATION, so a body that stops being
    // kinematic must be forced back to a state in which it can sleep.
    rb.forceActivationState(ACTIVE_TAG);
  }
  rb.setCollisionFlags(flags);
  int f = rb.getFlags();
  // The flag keeps Bullet from overwriting the body's own gravity when the body is added or the
  // world's gravity changes.
  rb.setFlags(useGravity_ ? f & ~BT_DISABLE_WORLD_GRAVITY : f | BT_DISABLE_WORLD_GRAVITY);
  PhysicsWorld* w = PhysicsWorld::Find();
  rb.setGravity(useGravity_ && w ? ToBt(w->gravity()) : btVector3(0, 0, 0));
  // A factor of 0 cancels motion along or around that axis, and 1 leaves it free.
  auto lock = [&](unsigned bit) { return (constraints_ & bit) ? 0.0f : 1.0f; };
  rb.setLinearFactor(btVector3(lock(kFreezePositionX), lock(kFreezePositionY), lock(kFreezePositionZ)));
  rb.setAngularFactor(btVector3(lock(kFreezeRotationX), lock(kFreezeRotationY), lock(kFreezeRotationZ)));
  if (!isKinematic_) {
    // Velocities set before body_ existed are applied once and then cleared, so a later call, such
    // as from SetConstraints, does not replay them.
    if (initialVelocity_ != Vec3(0)) rb.setLinearVelocity(ToBt(initialVelocity_));
    if (initialAngular_ != Vec3(0)) rb.setAngularVelocity(ToBt(initialAngular_));
    initialVelocity_ = initialAngular_ = Vec3(0);
  } else {
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
  }
}

void RigidBody::SetMass(float m) {
  // The mass must stay above zero: AddForce divides by it, and Bullet treats zero mass as
  // immovable.
  if (!std::isfinite(m) || m <= 0) {
    log::Warn("physics: mass {} on '{}' is not positive; keeping {}", m, name(), mass_);
    return;
  }
  mass_ = m;
  Changed(*this);
}

void RigidBody::SetDrag(float d) { drag_ = std::isfinite(d) ? std::max(0.0f, d) : drag_; }
void RigidBody::SetAngularDrag(float d) { angularDrag_ = std::isfinite(d) ? std::max(0.0f, d) : angularDrag_; }

void RigidBody::SetUseGravity(bool on) {
  if (on == useGravity_) return;
  useGravity_ = on;
  if (body_) {
    ApplyMassAndFlags();
    // A sleeping body would otherwise hang where it is until something touches it.
    body_->activate(true);
  }
}

void RigidBody::SetKinematic(bool on) {
  if (on == isKinematic_) return;
  isKinematic_ = on;
  Changed(*this);
}

void RigidBody::SetConstraints(unsigned c) {
  constraints_ = c;
  if (body_) ApplyMassAndFlags();
}

void RigidBody::SetFreezeRotation(bool on) {
  SetConstraints(on ? (constraints_ | kFreezeRotation) : (constraints_ & ~kFreezeRotation));
}

Vec3 RigidBody::velocity() const { return body_ ? FromBt(body_->getLinearVelocity()) : initialVelocity_; }

void RigidBody::SetVelocity(const Vec3& v) {
  if (!Finite(v, "velocity", *this) || isKinematic_) return;
  if (!body_) {
    initialVelocity_ = v;
    return;
  }
  body_->setLinearVelocity(ToBt(v));
  // Writing zero does not wake the body, so stopping one that is already asleep leaves it asleep.
  if (v != Vec3(0)) body_->activate(true);
}

Vec3 RigidBody::angularVelocity() const { return body_ ? FromBt(body_->getAngularVelocity()) : initialAngular_; }

void RigidBody::SetAngularVelocity(const Vec3& w) {
  if (!Finite(w, "angular velocity", *this) || isKinematic_) return;
  if (!body_) {
    initialAngular_ = w;
    return;
  }
  body_->setAngularVelocity(ToBt(w));
  if (w != Vec3(0)) body_->activate(true);
}

void RigidBody::AddForce(const Vec3& f, ForceMode mode) {
  if (!Finite(f, "force", *this) || isKinematic_) return;
  if (!body_) {
    log::Warn("physics: AddForce on '{}' before it is enabled is ignored", name());
    return;
  }
  btRigidBody& rb = *body_;
  // Frozen axes are masked by hand for the modes that write velocity directly; applyCentralForce
  // applies the factor itself. With mass 2, an x value of 10 adds 5 to the speed as Impulse and 10
  // as VelocityChange, but as Force only 0.1 over a step of 0.02.
  btVector3 v = ToBt(f) * rb.getLinearFactor();
  switch (mode) {
    case ForceMode::Force:  // Bullet clears the accumulator after each step: the force acts over one step
      rb.applyCentralForce(ToBt(f));
      break;
    case ForceMode::Acceleration:
      rb.applyCentralForce(ToBt(f * mass_));
      break;
    case ForceMode::Impulse:
      rb.setLinearVelocity(rb.getLinearVelocity() + v / mass_);
      break;
    case ForceMode::VelocityChange:
      rb.setLinearVelocity(rb.getLinearVelocity() + v);
      break;
  }
  rb.activate(true);
}

void RigidBody::AddTorque(const Vec3& t, ForceMode mode) {
  if (!Finite(t, "torque", *this) || isKinematic_) return;
  if (!body_) return;
  btRigidBody& rb = *body_;
  btVector3 tq = ToBt(t);
  switch (mode) {
    case ForceMode::Force:
      rb.applyTorque(tq);
      break;
    case ForceMode::Acceleration:
      rb.applyTorque(rb.getInvInertiaTensorWorld().inverse() * tq);
      break;
    case ForceMode::Impulse:
      rb.applyTorqueImpulse(tq);
      break;
    case ForceMode::VelocityChange:
      // Setting the velocity directly bypasses Bullet's angular factor, so it is applied here to
      // respect frozen rotation.
      rb.setAngularVelocity(rb.getAngularVelocity() + tq * rb.getAngularFactor());
      break;
  }
  rb.activate(true);
}

// While the body is in the world this is Bullet's pose, so a change to the Transform shows up only
// after the next PreStep.
Vec3 RigidBody::position() const {
  return body_ && inWorld_ ? FromBt(body_->getWorldTransform().getOrigin()) : transform()->position();
}

Quat RigidBody::rotation() const {
  return body_ && inWorld_ ? FromBt(body_->getWorldTransform().getRotation()) : transform()->rotation();
}

// A kinematic body in the world keeps the target until the next step, and a later call replaces
// it. Otherwise the Transform moves at once, and PreStep picks the change up through its version.
void RigidBody::MovePosition(const Vec3& p) {
  if (!Finite(p, "position", *this)) return;
  if (isKinematic_ && inWorld_)
    movePosition_ = p;
  else
    transform()->SetPosition(p);
}

void RigidBody::MoveRotation(const Quat& q) {
  if (!IsFinite(q)) {
    log::Warn("physics: ignoring non-finite rotation on '{}'", name());
    return;
  }
  if (isKinematic_ && inWorld_)
    moveRotation_ = glm::normalize(q);
  else
    transform()->SetRotation(q);
}

void RigidBody::Sleep() {
  if (!body_ || isKinematic_) return;
  // Velocities are cleared first so the body does not resume its old motion when it wakes.
  body_->setLinearVelocity(btVector3(0, 0, 0));
  body_->setAngularVelocity(btVector3(0, 0, 0));
  body_->forceActivationState(ISLAND_SLEEPING);
}

void RigidBody::WakeUp() {
  if (body_ && !isKinematic_) body_->activate(true);
}

bool RigidBody::IsSleeping() const { return body_ && !isKinematic_ && !body_->isActive(); }

}  // namespace eng
