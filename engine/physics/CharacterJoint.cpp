/*
 * Holds a ragdoll joint's settings and keeps it registered with the physics world while enabled.
 * The setters leave the constraint itself untouched and only raise dirty_ to mark it out of date.
 * Destruction removes the joint as disabling does.
 */
#include "engine/physics/CharacterJoint.h"

#include "engine/core/Log.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace eng {

CharacterJoint::CharacterJoint() = default;

CharacterJoint::~CharacterJoint() {
  if (PhysicsWorld* w = PhysicsWorld::Find()) w->RemoveJoint(*this);
}

void CharacterJoint::OnEnable() { PhysicsWorld::Instance().AddJoint(*this); }

void CharacterJoint::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Find()) w->RemoveJoint(*this);
}

void CharacterJoint::SetConnectedBody(RigidBody* b) {
  connected_.Reset(b);
  dirty_ = true;
}

void CharacterJoint::SetAnchor(const Vec3& a) {
  if (!IsFinite(a)) {
    log::Warn("physics: ignoring non-finite joint anchor on '{}'", name());
    return;
  }
  anchor_ = a;
  dirty_ = true;
}

void CharacterJoint::SetAxes(const Vec3& twistAxis, const Vec3& swingAxis) {
  axis_ = twistAxis;
  swingAxis_ = swingAxis;
  dirty_ = true;
}

void CharacterJoint::SetLimits(float swing1Degrees, float swing2Degrees, float twistDegrees) {
  // The finite test comes first because clamp would hand a NaN straight through. So 200 becomes
  // 180, -5 becomes 0, and NaN or infinity becomes 0.
  auto clampLimit = [](float d) { return std::isfinite(d) ? std::clamp(d, 0.0f, 180.0f) : 0.0f; };
  swing1_ = clampLimit(swing1Degrees);
  swing2_ = clampLimit(swing2Degrees);
  twist_ = clampLimit(twistDegrees);
  dirty_ = true;
}

}  // namespace eng
