#include "game/stages/ConveyorBelt.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

void ConveyorBelt::OnTriggerStay(eng::Collider& other) {
  if (!endPoint) return;
  // A collider that is part of a body moves the body (a character's root), not its own child object, which would
  // tear the collider away from its character; each body moves once per step however many of its colliders stay.
  eng::RigidBody* body = other.attachedRigidbody();
  eng::Transform* t = body ? body->transform() : other.transform();
  const double step = eng::Engine::Get().time().fixedTime;
  if (step != stepTime_) {
    stepTime_ = step;
    movedThisStep_.clear();
  }
  for (const auto& moved : movedThisStep_)
    if (moved.get() == t) return;
  movedThisStep_.emplace_back(t);
  t->SetPosition(eng::MoveTowards(t->position(), endPoint->position(), speed * eng::Time::deltaTime()));
}
