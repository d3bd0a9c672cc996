#pragma once
/// The on-screen joystick of the match: a touch sets its origin, dragging moves the knob and steers the local
/// character, lifting the finger attacks. It also announces touch, drag and release on the match's event bus.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "game/input/UITouchTracker.h"

class OnscreenJoyStick : public eng::Component {
 public:
  /// The touch surface whose pointer events drive the joystick (may be empty: polling alone then drives it).
  eng::Ref<UITouchTracker> touchTracker;
  /// The knob; its anchored position shows the stick's deflection.
  eng::Ref<eng::Image> Knob;
  /// The base area; deflections are measured in its local space, in units of its size.
  eng::Ref<eng::RectTransform> rectTrans;
  /// The visual joystick, scaled by "JoyStickSize".
  eng::Ref<eng::RectTransform> joystickTrans;
  /// The joystick jumps to where a touch begins ("MovableJoystick").
  bool movable = false;
  /// Largest deflection, in units of the base size.
  float maxMagnitude = 0.4f;
  /// Steering output: unit direction (x right, y up the screen) and deflection / "JoystickMagnitude".
  eng::Event<eng::Vec2, float> JoyStickMoved;
  /// A touch began, or the screen was tapped through TapScreen / TapInput (screen position).
  eng::Event<eng::Vec2> Tap;
  /// The touch ended.
  eng::Event<> ReleaseTap;
  /// Two touch-downs within 0.35 s.
  std::function<void()> DoubleTapped;
  /// Declared for listeners; the joystick never raises them.
  eng::Event<> OnTouch;
  eng::Event<> OnJoyStickHidden;
  /// Game time of the last touch-down.
  float tapDelta = -1000.0f;
  /// Where the current touch began (screen pixels); (0, 0) when not touching.
  eng::Vec2 tapLocation{0, 0};
  /// A touch is in progress.
  bool isTouching = false;

  /// Seconds between two touch-downs that count as a double tap.
  static constexpr float kDoubleTapSeconds = 0.35f;

  /// Set-up from the settings asset: visibility, movable, size; subscribes to the touch surface.
  void Start() override;
  /// Polls touches and the primary mouse button.
  void Update() override;
  void OnDisable() override;

  /// Raise Tap with the pointer event's position (for binding to an interface tap handler).
  void TapScreen(const eng::PointerEventData& eventData);
  void TapInput(const eng::PointerEventData& eventData);

  /// Touch-down at screen point p.
  void TouchDown(eng::Vec2 p);
  /// A drag step at screen point p.
  void Drag(eng::Vec2 p);
  /// Release (the position is ignored).
  void Release(eng::Vec2 p);

  /// Dead zone in pixels ("JoystickSensitivity") and magnitude divisor ("JoystickMagnitude") as read at Start.
  float sensitivity() const { return sensitivity_; }
  float magnitudeDivisor() const { return magnitudeDivisor_; }
  /// Overrides the values read at Start (tests and tools).
  void SetTuning(float sensitivityPixels, float magnitudeDivisor) {
    sensitivity_ = sensitivityPixels;
    magnitudeDivisor_ = magnitudeDivisor;
  }

 private:
  static bool PointerOverInterface(eng::Vec2 p);
  eng::Subscription downSub_, dragSub_, upSub_;
  float sensitivity_ = 10.0f;
  float magnitudeDivisor_ = 0.4f;
  bool setUp_ = false;
};

/// Builds the joystick under the match canvas: a full-screen touch surface, the base ring and the knob. The
/// returned object is the one the match manager shows and hides (its OnscreenJoyStick is on it, with the
/// KeyboardControllerStick that steers it from the keys and a controller); it starts hidden.
eng::GameObject* BuildJoystick(eng::Transform* canvas);
