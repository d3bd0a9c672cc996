#pragma once
/// Gesture recognisers over touches (or the mouse on a desktop that does not feed it as a finger): taps, drags,
/// swipes and plain touches, each raising its own events.
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"

/// What the recognisers share: the touch being read and the gesture's two ends.
class Gesture : public eng::Component {
 public:
  eng::Touch touch;
  eng::Vec2 startPos{0, 0};
  eng::Vec2 endPos{0, 0};
  /// The input routine chosen at creation: the mouse on desktop devices whose mouse is not already a finger.
  bool useMouse = false;

  void Awake() override { useMouse = ChooseMouse(); }
  static bool ChooseMouse();

 protected:
  /// True when the pointer (-1: the mouse) is over an interface element.
  static bool OverGui(int pointerId);
};

class TapGesture : public Gesture {
 public:
  float maxTapTime = 0;
  float maxTapDistance = 10;
  /// Touch mode: a tap is the touch beginning; otherwise a short, still press released.
  bool IsTouch = false;
  float minTimeBetweenTouches = 0;
  bool DenyTouchOverGUI = false;
  eng::Event<eng::Vec2, int> TapReceived;
  eng::Event<eng::Vec2, int> TapEnded;
  float nextFire = 0;
  float timeLeft = 0;

  void Update() override;

 private:
  void TouchMode();
  void TapMode();
  void MouseMode();
  /// Applies the minimum time between taps; true when the tap may fire now.
  bool MayFire(bool limitAlways);
};

/// The arguments of a drag step; one object is reused during a drag.
struct DragGestureArgs {
  eng::Vec2 directionFromStartPosition{0, 0};
  float distance = 0;
  eng::Vec2 startPosition{0, 0};
  eng::Vec2 endPosition{0, 0};
};

class DragGesture : public Gesture {
 public:
  float minimumDragDistance = 10;
  eng::Event<const DragGestureArgs&> DragStarted;
  eng::Event<eng::Vec2> DragEnded;
  bool wasPressed = false;
  /// Present while a drag is under way.
  std::optional<DragGestureArgs> args;

  void Update() override;

 private:
  bool FarEnough(const eng::Vec2& p) const;
  void DragStep(const eng::Vec2& p);
  void DragEnd(const eng::Vec2& p);
};

struct SwipeGestureArgs {
  eng::Vec2 startPos{0, 0};
  eng::Vec2 endPos{0, 0};
  eng::Vec2 direction{0, 0};
  float distance = 0;
};

class SwipeGesture : public Gesture {
 public:
  float minimumSwipeDistance = 10;
  eng::Event<SwipeGesture*, const SwipeGestureArgs&> SwipeReceived;
  bool wasHeldDown = false;

  void Update() override;

 private:
  void EndSwipe();
};

class TouchGesture : public Gesture {
 public:
  eng::Event<eng::Vec2> TouchReceived;
  void Update() override;
};
