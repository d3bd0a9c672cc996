#pragma once
/// One- and two-finger touch tracking as events: the first finger's press, moves and release, and the second
/// finger's press and release. Polls touches (on the desktop the mouse is finger one), or the mouse buttons when
/// `useMouse` is chosen; nothing while the game is paused.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

class TouchTrack : public eng::Component {
 public:
  bool gotInitialPoint = false;
  eng::Event<eng::Vec3> FirstTouchPressed;
  eng::Event<eng::Vec3> FingerOnePosition;
  eng::Event<> FirstTouchReleased;
  eng::Event<eng::Vec3> SecondTouchPressed;
  eng::Event<> SecondTouchReleased;
  /// The polling routine chosen at creation: the mouse buttons instead of touches.
  bool useMouse = false;
  /// The secondary mouse button is down.
  bool isDown = false;

  void Update() override;

 private:
  void PollTouches();
  int firstFinger_ = -1, secondFinger_ = -1;
  void PollMouse();
};
