#include "game/input/KeyboardControllerStick.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "game/core/GameEvents.h"
#include "game/input/OnscreenJoyStick.h"

eng::Vec2 KeyboardControllerStick::ReadAxes() {
  return eng::Vec2(eng::Input::GetAxisRaw("Horizontal"), eng::Input::GetAxisRaw("Vertical"));
}

bool KeyboardControllerStick::AttackPressed() {
  return eng::Input::GetKeyDown(eng::Key::Space) ||
         eng::Input::GetControllerButtonDown(0, eng::ControllerButton::South);
}

bool KeyboardControllerStick::TextFieldHasFocus() {
  const eng::EventSystem* es = eng::EventSystem::current();
  eng::GameObject* selected = es ? es->selected() : nullptr;
  const eng::InputField* field = selected ? selected->GetComponent<eng::InputField>() : nullptr;
  return field && field->isFocused();
}

void KeyboardControllerStick::Update() {
  OnscreenJoyStick* stick = joystick.get();
  if (!stick || !eng::Input::Instance()) return;
  if (TextFieldHasFocus()) {
    // Typing stops the character instead of leaving it running the way it was steered.
    if (isSteering) {
      isSteering = false;
      Release(*stick);
    }
    return;
  }
  if (stick->isTouching) {
    // The finger has the joystick; its own release stops the character.
    isSteering = false;
    return;
  }
  const eng::Vec2 axes = ReadAxes();
  bool released = false;
  if (axes.x != 0.0f || axes.y != 0.0f) {
    if (!isSteering) GameEvents::Publish(GameEvents::PlayerInput::Touch{});
    isSteering = true;
    Steer(*stick, axes);
  } else if (isSteering) {
    isSteering = false;
    Release(*stick);
    released = true;
  }
  if (AttackPressed() && !released) {
    // A tap: pressed and lifted at once, without a drag.
    if (!isSteering) GameEvents::Publish(GameEvents::PlayerInput::Touch{});
    Release(*stick);
  }
}

void KeyboardControllerStick::OnDisable() { isSteering = false; }

void KeyboardControllerStick::Steer(OnscreenJoyStick& stick, eng::Vec2 axes) {
  const float len = glm::length(axes);
  // Keys and a stick pushed to its rim are a full deflection, like a finger past the joystick's rim.
  const float deflection = std::min(len, 1.0f) * stick.maxMagnitude;
  const float divisor = stick.magnitudeDivisor();
  const float percent = divisor != 0.0f ? deflection / divisor : 0.0f;
  GameEvents::Publish(GameEvents::PlayerInput::Drag{});
  stick.JoyStickMoved.Raise(axes / len, percent);
}

void KeyboardControllerStick::Release(OnscreenJoyStick& stick) {
  GameEvents::Publish(GameEvents::PlayerInput::Release{});
  stick.ReleaseTap.Raise();
}
