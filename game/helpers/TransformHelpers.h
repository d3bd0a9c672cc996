#pragma once
/// Scene helpers that hold or turn an object: pinned to its parent's origin, a marker that keeps its world size
/// and a fixed view angle under a growing parent, and steady spins per second or per frame.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

/// Sets its local position to zero every frame.
class ChildStayAtZero : public eng::Component {
 public:
  void Update() override;
};

/// Keeps its world size (`FixedScale` ÷ the parent's scale) and the world rotation (45, −45, 0).
class FixedRotaion : public eng::Component {
 public:
  eng::Quat rotation{1, 0, 0, 0};  // kept for authored data; not read
  float FixedScale = 1.0f;
  eng::Ref<eng::GameObject> parent;
  void Update() override;
  void LateUpdate() override;
  /// The fixed world rotation of markers.
  static eng::Vec3 MarkerAngles() { return {45, -45, 0}; }

 protected:
  /// The parent's local scale x (1 without a parent).
  float ParentScale() const;
};

/// FixedRotaion's rules, and a height above the parent that stays put while the parent grows.
class FixedTransform : public FixedRotaion {
 public:
  float FixedPosition = 1.0f;
  void Update() override;
};

/// Turns by `rotationSpeed` degrees per second (Euler) in its own or the world's axes.
class Rotator : public eng::Component {
 public:
  enum class Space { World, Self };
  eng::Vec3 rotationSpeed{0, 0, 0};
  Space rotationSpace = Space::Self;
  void Update() override;
};

/// Turns `Speed` degrees about `Angle` every frame (a fixed step per frame).
class Rotate : public eng::Component {
 public:
  float Speed = 0.1f;
  eng::Vec3 Angle{0, 1, 0};
  void Update() override;
};
