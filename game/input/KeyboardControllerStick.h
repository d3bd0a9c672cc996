#pragma once
/// Steering from the keyboard and a game controller, beside the on-screen joystick: the arrow keys, W A S D and
/// the first controller's left stick (the engine's "Horizontal" / "Vertical" axes, whose stick part has a dead
/// zone) raise the joystick's own JoyStickMoved every frame they are held; letting go of the last key, or the
/// stick coming back to centre, raises its ReleaseTap, as lifting the finger does, and so attacks. Space and the
/// controller's south button are a tap: a release with no movement. The match's event bus hears the same
/// touch / drag / release messages as from a finger, so the tutorial's hints follow the keys too.
///
/// It lives on the joystick's object, so it is quiet whenever the joystick is hidden; it is also quiet while a
/// finger (or the mouse) holds the on-screen joystick and while a text field has the keyboard.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

class OnscreenJoyStick;

class KeyboardControllerStick : public eng::Component {
 public:
  /// The joystick whose events this source raises.
  eng::Ref<OnscreenJoyStick> joystick;
  /// Keys or the stick are steering (a release is owed when they let go).
  bool isSteering = false;

  void Update() override;
  /// A joystick hidden while keys are held owes no release (as a finger lifted while it is hidden).
  void OnDisable() override;

  /// The keys and stick as a joystick deflection: "Horizontal" to the right, "Vertical" up the screen.
  static eng::Vec2 ReadAxes();
  /// Space or the controller's south button went down this frame.
  static bool AttackPressed();
  /// A text field is being typed into (the keys are its characters then, not steering).
  static bool TextFieldHasFocus();

 private:
  void Steer(OnscreenJoyStick& stick, eng::Vec2 axes);
  void Release(OnscreenJoyStick& stick);
};
