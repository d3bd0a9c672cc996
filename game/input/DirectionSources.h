#pragma once
/// Direction sources for listeners other than the joystick: four authored keys as a 2-vector, and the game
/// controller's stick (the same "Horizontal" / "Vertical" axes the keyboard-and-controller steering reads) with its
/// "Fire1" button.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"

class KeyboardInput : public eng::Component {
 public:
  eng::Key upKey = eng::Key::Up;
  eng::Key downKey = eng::Key::Down;
  eng::Key leftKey = eng::Key::Left;
  eng::Key rightKey = eng::Key::Right;
  /// Called every frame a key is held, and once with (0, 0) after the last one is let go.
  std::function<void(eng::Vec2)> RegisteredActions;
  eng::Vec2 result{0, 0};

  void Update() override;
};

class USBControllerTracker : public eng::Component {
 public:
  /// The stick's direction (normalised) and its length, whenever it changes.
  std::function<void(eng::Vec2, float)> directionalInput;
  std::function<void()> button1Press;
  eng::Vec2 lastInputSent{0, 0};

  void Update() override;
};
