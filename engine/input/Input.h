#pragma once
/// Touches, mouse, keys, named axes and game controllers; fed by the SDL backend or a script.
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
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
  Unknown,
  Escape,
  Space,
  Enter,
  Backspace,
  Tab,
  Left,
  Right,
  Up,
  Down,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  LeftShift,
  RightShift,
  LeftCtrl,
  F1,
  F2,
  F3,
  F4,
  Count
};

/// A raw input event, as a backend (SDL or a script) delivers it; applied at the next BeginFrame.
struct InputEvent {
  enum Kind {
    TouchDown,
    TouchMove,
    TouchUp,
    MouseDown,
    MouseMove,
    MouseUp,
    KeyDown,
    KeyUp,
    ControllerAxis,
    ControllerButtonDown,
    ControllerButtonUp,
    ControllerAdded,
    ControllerRemoved,
    TextInput
  } kind = TouchDown;
  int id = 0;           // finger id, mouse button (0 left, 1 right, 2 middle), controller axis or button index
  Vec2 position{0, 0};  // pixels, origin bottom-left
  Key key = Key::Unknown;
  float value = 0;          // controller axis value in [-1, 1]
  std::string text{};       // TextInput; ControllerAdded: the controller's name
  int device = 0;           // controller instance id for controller events
  bool hasPosition = true;  // TouchUp/MouseUp without a position keep the last one
};

/// Key by name ("Escape", "A", "Left", "Num1", "F2", …), case-insensitive; Key::Unknown when not known.
Key KeyFromName(const std::string& name);
const char* KeyName(Key k);

/// Controller axes and buttons, numbered like SDL's game controller API. Vertical stick axes are y up
/// (the SDL backend flips them), so pushing a stick forward gives +1.
enum class ControllerAxis { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight, Count };
enum class ControllerButton {
  South,
  East,
  West,
  North,
  Back,
  Guide,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  Count = 21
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

  /// Stick values inside this radius read as zero; the rest is rescaled to [0, 1].
  void SetDeadZone(float r) { deadZone_ = r; }
  /// Rate (units per second) at which GetAxis moves toward GetAxisRaw.
  void SetAxisSensitivity(float perSecond) { axisRate_ = perSecond; }
  static float GetControllerAxis(int controller, ControllerAxis axis);  // raw, no dead zone
  static bool GetControllerButton(int controller, ControllerButton b);
  static bool GetControllerButtonDown(int controller, ControllerButton b);
  /// Rumbles the first connected SDL controller; false when there is none.
  bool RumbleFirstController(float lowFrequency, float highFrequency, int durationMs);
  bool mouseAsTouch() const { return mouseAsTouch_; }
  Vec2 screenSize() const { return Vec2(static_cast<float>(width_), static_cast<float>(height_)); }
  int pendingEventCount() const;

  static constexpr int kMouseButtons = 3;
  static constexpr int kButtons = static_cast<int>(ControllerButton::Count);
  static constexpr int kAxes = static_cast<int>(ControllerAxis::Count);

 private:
  struct Controller {
    int instanceId = 0;
    std::string name;
    std::array<float, kAxes> axes{};
    std::array<bool, kButtons> held{}, down{}, up{};
  };
  struct AxisState {
    float smoothed = 0;
  };
  /// Applies one event; false when it must wait for the next frame (a touch-up right after its touch-down).
  bool Apply(const InputEvent& e);
  void TouchDown(int finger, Vec2 pos);
  void TouchMove(int finger, Vec2 pos);
  bool TouchUp(int finger, Vec2 pos, bool hasPos);
  Touch* FindTouch(int finger);
  Controller* FindController(int instanceId);
  float StickValue(ControllerAxis a) const;
  float RawAxis(const std::string& axis) const;
  bool Button(const std::string& button, int which) const;  // which: 0 held, 1 down, 2 up
  Vec2 Clamp(Vec2 p) const;
  int SdlFingerSlot(int64_t sdlFinger, bool create);

  mutable std::mutex queueMutex_;
  std::vector<InputEvent> queue_;
  std::vector<Touch> touches_;
  std::vector<int> touchesBeganThisFrame_;
  std::array<bool, kMouseButtons> mouseHeld_{}, mouseDown_{}, mouseUp_{};
  Vec2 mousePos_{0, 0};
  std::array<bool, static_cast<int>(Key::Count)> keyHeld_{}, keyDown_{}, keyUp_{};
  std::vector<Controller> controllers_;
  std::map<std::string, AxisState> axes_;
  std::string text_;
  int width_ = 1280, height_ = 720;
  bool mouseAsTouch_ = true;
  float deadZone_ = 0.2f;
  float axisRate_ = 3.0f;
  // SDL side: open controller handles and SDL finger ids mapped to small finger numbers.
  std::map<int, void*> sdlControllers_;
  std::map<int64_t, int> sdlFingers_;
  Input* previous_ = nullptr;
};

}  // namespace eng
