#pragma once
/// Scene helpers that act after a time or on a change of state: enable later, remove or switch off on time,
/// raise authored actions when enabled or disabled, play view transitions, end with an animator state, and keep
/// one object alive across scene loads. All waits run in scaled game time.
#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

/// An authored list of actions, raised in order.
using EventList = eng::Event<>;

/// Activates `obj` `delayTime` seconds after its own first frame.
class DelayedEnable : public eng::Component {
 public:
  float delayTime = 0;
  eng::Ref<eng::GameObject> obj;
  void Start() override;

 private:
  eng::Routine Run(float delay);
};

/// Destroys its own object `destroyTime` seconds after its first frame.
class DestroyTimed : public eng::Component {
 public:
  float destroyTime = 0;
  void Start() override;

 private:
  eng::Routine Run(float delay);
};

/// Every time it is enabled: after `disableAfterSeconds`, destroys its object (`destroy`) or deactivates it.
class DisableTimed : public eng::Component {
 public:
  float disableAfterSeconds = 0;
  bool destroy = false;
  void OnEnable() override;

 private:
  eng::Routine Run(float delay);
};

/// Raises `Enable` `enableDelayTime` seconds after each enabling.
class OnEnabled : public eng::Component {
 public:
  EventList Enable;
  float enableDelayTime = 0;
  void OnEnable() override;

 private:
  eng::Routine Run(float delay);
};

/// Raises `Disabled` at each disabling.
class OnDisabled : public eng::Component {
 public:
  EventList Disabled;
  void OnDisable() override { Disabled.Raise(); }
};

/// Authored actions raised on demand.
class UnityEventComponent : public eng::Component {
 public:
  EventList handlers;
  EventList& Handlers() { return handlers; }
  void Invoke() { handlers.Raise(); }
};

/// Intro and outro actions of a view; the outro switches the view off after a delay.
class ViewTransitionEvents : public eng::Component {
 public:
  bool leaveEnabledAfterOutro = false;
  float disableOutroDelay = 0.6f;
  EventList intro;
  EventList outro;
  void PlayIntro();
  void PlayOutro();

 private:
  eng::Routine DisableAfter(float delay);
};

/// Attached to an animator state: deactivates the animator's object once the state is 80 % through.
struct DisableOnStateEnd {
  static constexpr float kEndAt = 0.8f;
  static void OnStateUpdate(eng::Animator& animator, const eng::AnimatorStateInfo& info);
  /// The behaviour to attach with AnimatorController::AddStateBehaviour.
  static eng::AnimatorStateBehaviour Behaviour();
};

/// Keeps the first object carrying it alive across scene loads; later ones destroy their own object.
class DontDestroy : public eng::Component {
 public:
  static eng::Ref<DontDestroy> instance;
  void Awake() override;
};
