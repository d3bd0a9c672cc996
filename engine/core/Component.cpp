/*
 * Connects a component to its object and to the running engine. Identity queries go to the object,
 * with neutral results while unattached; enabling and routine calls go to the engine, which runs
 * the hooks and owns the routines.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace eng {

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const {
  static const std::string empty;
  return gameObject_ ? gameObject_->name() : empty;
}

const std::string& Component::tag() const {
  static const std::string empty;
  return gameObject_ ? gameObject_->tag() : empty;
}

bool Component::CompareTag(const std::string& t) const { return gameObject_ && gameObject_->CompareTag(t); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  // Stored before the engine is told, since ComponentActivated reads it; without an engine or
  // object the flag is all that changes.
  enabled_ = on;
  Engine* e = Engine::Current();
  if (!e || !gameObject_ || destroyed_) return;
  if (on && gameObject_->activeInHierarchy())
    e->ComponentActivated(*this);
  else if (!on)
    e->ComponentDeactivated(*this);
}

RoutineHandle Component::StartRoutine(Routine r) {
  // The component's own enabled flag is not checked: disabling only the component leaves its
  // routines running too, as ComponentDeactivated stops them when the object is inactive.
  if (!gameObject_ || !gameObject_->activeInHierarchy() || destroyed_) {
    log::Warn("routine not started: '{}' is inactive", name());
    return {};
  }
  // Forget finished routines so the list stays short.
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& w) { return w.expired(); }),
                  routines_.end());
  return Engine::Get().routines().Start(std::move(r), this);
}

void Component::StopRoutine(RoutineHandle& h) { h.Stop(); }

void Component::StopAllRoutines() {
  if (Engine* e = Engine::Current()) e->StopRoutinesOf(*this);
}

}  // namespace eng
