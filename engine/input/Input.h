#pragma once
/// Touches, mouse, keys, named axes and game controllers; fed by the SDL backend or a script.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

union SDL_Event;

namespace eng {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// One finger on the screen. Positions are in pixels, origin bottom-left, y up.
struct Touch {
  int fingerId = 0;
  Vec2 position{0, 0};
  Vec2 deltaPosition{0, 0};
  TouchPhase phase = TouchPhase::Began;
};

/// Keys the game uses, independent of the backend. Escape is the device back key.
enum class Key {
  Unknown, Escape, Space, Enter, Backspace, Tab, Left, Right, Up, Down,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9, LeftShift, RightShift, LeftCtrl, F1, F2, F3, F4,
  Count
};

/// A raw input event, as a backend (SDL or a script) delivers it; applied at the next BeginFrame.
struct InputEvent {
  enum Kind { TouchDown, TouchMove, TouchUp, MouseDown, MouseMove, MouseUp, KeyDown, KeyUp, ControllerAxis,
              ControllerButtonDown, ControllerButtonUp, ControllerAdded, ControllerRemoved, TextInput } kind;
  int id = 0;          // finger id, mouse button (0 left, 1 right, 2 middle), controller axis or button index
  Vec2 position{0, 0}; // pixels, origin bottom-left
  Key key = Key::Unknown;
  float value = 0;     // controller axis value in [-1, 1]
  std::string text;    // TextInput
};

/// The input system: an EngineSystem that turns queued events into per-frame state in BeginFrame.
/// Static accessors read the current instance (like the platform's own Input API).
class Input : public EngineSystem {
 public:
  Input();
  ~Input() override;
  static Input* Instance();

  void BeginFrame() override;
  int order() const override { return -100; }

  /// Queues an event for the next frame.
  void Push(const InputEvent& e);
  /// Translates an SDL event (window backend) into queued events; `windowHeight` flips y.
  void HandleSdlEvent(const SDL_Event& e, int windowHeight);
  /// Screen size in pixels, for scripted inputs given in normalised coordinates and for clamping.
  void SetScreenSize(int w, int h);
  /// When true, the mouse's left button acts as finger 0 (desktop default).
  void SetMouseAsTouch(bool on);

  static int touchCount();
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();
  static bool GetMouseButtonDown(int button);  // pressed this frame
  static bool GetMouseButton(int button);      // held
  static bool GetMouseButtonUp(int button);    // released this frame
  static Vec2 mousePosition();                 // pixels, origin bottom-left
  static bool GetKeyDown(Key k);
  static bool GetKey(Key k);
  static bool GetKeyUp(Key k);
  /// "Horizontal" / "Vertical": arrows, WASD and the first controller's left stick, in [-1, 1].
  static float GetAxisRaw(const std::string& axis);
  static float GetAxis(const std::string& axis);
  /// "Fire1": left mouse, Space, Left Ctrl or the controller's south button.
  static bool GetButtonDown(const std::string& button);
  static bool GetButton(const std::string& button);
  static bool GetButtonUp(const std::string& button);
  static std::vector<std::string> GetJoystickNames();
  /// Text typed this frame (for text input widgets).
  static const std::string& inputString();
  static int screenWidth();
  static int screenHeight();
};

}  // namespace eng
