#pragma once
/// A two-state control: each press fires one of two event lists in turn (mute / unmute, vibration on / off), and
/// the lists also switch the control's look.
#include "engine/core/Component.h"
#include "engine/core/Event.h"

class ToggleAction : public eng::Component {
 public:
  /// True: the next press fires onEvents; false: offEvents.
  bool toggleOn = true;
  eng::Event<> onEvents;
  eng::Event<> offEvents;

  /// Fires onEvents when toggleOn is set, else offEvents; then inverts toggleOn.
  void CallNextToggleableAction();
  /// Sets toggleOn to the inverse of `next`.
  void SetNextState(bool next);
  /// When toggleOn is false: fires offEvents and sets toggleOn; otherwise nothing.
  void CallOffActionIfOn();
};
