/*
 * Polls keys or the controller every frame and passes directions to optional callbacks. The
 * keyboard source repeats its vector while it is non-zero; the controller source reports only
 * changes of the stick.
 */
#include "game/input/DirectionSources.h"

#include "game/input/KeyboardControllerStick.h"

void KeyboardInput::Update() {
  const eng::Vec2 previous = result;
  // Rebuilt from zero each frame, so opposite keys cancel out and two crossing keys give an
  // unnormalised (±1, ±1).
  result = eng::Vec2(0, 0);
  if (eng::Input::GetKey(upKey)) result.y += 1;
  if (eng::Input::GetKey(downKey)) result.y -= 1;
  // The horizontal sense is mirrored: right is −x, left +x.
  if (eng::Input::GetKey(rightKey)) result.x -= 1;
  if (eng::Input::GetKey(leftKey)) result.x += 1;
  const eng::Vec2 zero(0, 0);
  // The previous value lets the return to zero through once.
  if ((previous != zero || result != zero) && RegisteredActions) RegisteredActions(result);
}

void USBControllerTracker::Update() {
  if (eng::Input::GetJoystickNames().empty()) return;
  const eng::Vec2 axes = KeyboardControllerStick::ReadAxes();
  if (axes != lastInputSent) {
    lastInputSent = axes;
    const float len = glm::length(axes);
    // A centred stick has no direction, so zero is sent instead of dividing by zero.
    if (directionalInput) directionalInput(len > 0 ? axes / len : eng::Vec2(0), len);
  }
  if (eng::Input::GetButtonDown("Fire1") && button1Press) button1Press();
}
