/*
 * Rewrites transforms every frame, so values set elsewhere on the same properties do not last. The
 * markers undo their parent's scale in Update and its rotation in LateUpdate, after the frame's
 * Update calls have turned it.
 */
#include "game/helpers/TransformHelpers.h"

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"

void ChildStayAtZero::Update() { transform()->SetLocalPosition({0, 0, 0}); }

float FixedRotaion::ParentScale() const {
  // An assigned parent takes precedence over the one in the hierarchy.
  const eng::Transform* p = parent ? parent->transform() : transform()->parent();
  return p ? p->localScale().x : 1.0f;
}

void FixedRotaion::Update() {
  const float s = FixedScale / ParentScale();
  transform()->SetLocalScale({s, s, s});
}

void FixedRotaion::LateUpdate() { transform()->SetRotation(eng::Euler(MarkerAngles())); }

void FixedTransform::Update() {
  FixedRotaion::Update();
  // With both fixed values 1 and a parent scale of 2, y is 1 − (1 − 0.5) = 0.5, which the parent
  // scales back to 1.
  transform()->SetLocalPosition({0, FixedPosition - (FixedScale - FixedScale / ParentScale()), 0});
}

void Rotator::Update() { transform()->Rotate(rotationSpeed * eng::Time::deltaTime(), rotationSpace == Space::World); }

void Rotate::Update() {
  // A zero vector cannot be normalised, so it falls back to the y axis.
  const eng::Vec3 axis = glm::length(Angle) > 0 ? glm::normalize(Angle) : eng::Vec3(0, 1, 0);
  // About the object's own axis, as a turn in its own space.
  transform()->SetRotation(transform()->rotation() * eng::AngleAxis(Speed, axis));
}
