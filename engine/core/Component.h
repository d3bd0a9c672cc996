#pragma once
/// Base of every behaviour attached to a GameObject, with the lifecycle hooks of the frame.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace eng {

class GameObject;
class Transform;
class Collider;
struct Collision;
class Engine;

/// Update phases a component takes part in, and the physics notifications it handles; worked out at compile time
/// from the hooks it overrides.
enum Phase : unsigned {
  kPhaseUpdate = 1,
  kPhaseLateUpdate = 2,
  kPhaseFixedUpdate = 4,
  kHandlesTriggers = 8,     ///< overrides OnTriggerEnter, OnTriggerStay or OnTriggerExit
  kHandlesCollisions = 16,  ///< overrides OnCollisionEnter or OnCollisionExit
};

class Component : public std::enable_shared_from_this<Component> {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(const std::string& t) const;

  /// The component's own switch; the object's active state gates it too.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  /// Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Lifecycle hooks (override what you need).
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnApplicationFocus(bool) {}
  virtual void OnApplicationPause(bool) {}

  /// Starts a routine owned by this component; its first step runs at once.
  RoutineHandle StartRoutine(Routine r);
  void StopRoutine(RoutineHandle& h);
  void StopAllRoutines();

  template <class T>
  T* GetComponent() const;

  // Engine bookkeeping.
  unsigned phaseMask_ = 0;
  int phaseSlot_[3] = {-1, -1, -1};
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not
  bool destroyed_ = false;
  bool startQueued_ = false;
  bool attachPending_ = false;
  bool enabled_ = true;
  GameObject* gameObject_ = nullptr;
  std::vector<std::weak_ptr<RoutineTask>> routines_;
};

/// Phase mask of T from the hooks it overrides.
template <class T>
constexpr unsigned PhaseMaskOf() {
  unsigned m = 0;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kPhaseUpdate;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= kPhaseLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= kPhaseFixedUpdate;
  using TriggerHook = void (Component::*)(Collider&);
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), TriggerHook> ||
                !std::is_same_v<decltype(&T::OnTriggerStay), TriggerHook> ||
                !std::is_same_v<decltype(&T::OnTriggerExit), TriggerHook>)
    m |= kHandlesTriggers;
  using CollisionHook = void (Component::*)(const Collision&);
  if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter), CollisionHook> ||
                !std::is_same_v<decltype(&T::OnCollisionExit), CollisionHook>)
    m |= kHandlesCollisions;
  return m;
}

}  // namespace eng
