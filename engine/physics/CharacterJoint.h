#pragma once
/// A ball joint with a cone swing limit and a twist limit between this body and `connectedBody` (ragdoll bones).
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

class btConeTwistConstraint;

namespace eng {

class RigidBody;

class CharacterJoint : public Component {
 public:
  CharacterJoint();
  ~CharacterJoint() override;

  /// The other body; nullptr detaches the joint. Re-connecting seats it in the current pose.
  RigidBody* connectedBody() const { return connected_.get(); }
  void SetConnectedBody(RigidBody* b);
  /// Joint point in this object's local space.
  const Vec3& anchor() const { return anchor_; }
  void SetAnchor(const Vec3& a);
  /// Twist axis and first swing axis, in this object's local space.
  void SetAxes(const Vec3& twistAxis, const Vec3& swingAxis);
  const Vec3& axis() const { return axis_; }
  const Vec3& swingAxis() const { return swingAxis_; }
  /// Limits in degrees: swing about the swing axis, swing about the third axis, and symmetric twist.
  void SetLimits(float swing1Degrees, float swing2Degrees, float twistDegrees);
  float swing1Limit() const { return swing1_; }
  float swing2Limit() const { return swing2_; }
  float twistLimit() const { return twist_; }
  bool isConnected() const { return constraint_ != nullptr; }

  void OnEnable() override;
  void OnDisable() override;

  // Internal to the physics module.
  std::unique_ptr<btConeTwistConstraint> constraint_;
  RigidBody* builtA_ = nullptr;
  RigidBody* builtB_ = nullptr;
  bool dirty_ = true;

 private:
  Ref<RigidBody> connected_;
  Vec3 anchor_{0};
  Vec3 axis_{1, 0, 0};
  Vec3 swingAxis_{0, 1, 0};
  float swing1_ = 40, swing2_ = 40, twist_ = 20;
};

}  // namespace eng
