/*
 * Turns polled touches or mouse buttons into press, move and release events for two finger roles.
 * Touches take a role by finger id and give it up when they end or are cancelled. In mouse mode
 * button 0 plays the first finger, and button 1 the second while button 0 is held.
 */
#include "game/input/TouchTrack.h"

#include "engine/input/Input.h"

namespace {
eng::Vec3 At(const eng::Vec2& p) { return {p.x, p.y, 0}; }
}  // namespace

void TouchTrack::Update() {
  if (eng::Time::timeScale() <= 0) return;
  if (useMouse)
    PollMouse();
  else
    PollTouches();
}

void TouchTrack::PollTouches() {
  // Fingers keep their role by id: a second finger stays the second when the first is lifted before it.
  for (const eng::Touch& t : eng::Input::touches()) {
    const bool ends = t.phase == eng::TouchPhase::Ended || t.phase == eng::TouchPhase::Canceled;
    if (t.phase == eng::TouchPhase::Began) {
      // A negative id marks a free role. With both taken, a third finger is ignored.
      if (firstFinger_ < 0) {
        firstFinger_ = t.fingerId;
        FirstTouchPressed.Raise(At(t.position));
      } else if (secondFinger_ < 0) {
        secondFinger_ = t.fingerId;
        SecondTouchPressed.Raise(At(t.position));
      }
    } else if (t.fingerId == firstFinger_) {
      if (ends) {
        firstFinger_ = -1;
        FirstTouchReleased.Raise();
      } else {
        FingerOnePosition.Raise(At(t.position));
      }
    } else if (t.fingerId == secondFinger_ && ends) {
      // The second finger's moves raise no event, unlike the first's.
      secondFinger_ = -1;
      SecondTouchReleased.Raise();
    }
  }
}

void TouchTrack::PollMouse() {
  const eng::Vec3 p = At(eng::Input::mousePosition());
  if (eng::Input::GetMouseButton(0)) {
    // The press waits for a subscriber; until then, held frames go out as moves.
    if (!gotInitialPoint && FirstTouchPressed.count() > 0) {
      FirstTouchPressed.Raise(p);
      gotInitialPoint = true;
    } else {
      FingerOnePosition.Raise(p);
    }
    if (eng::Input::GetMouseButtonDown(1)) {
      isDown = true;
      SecondTouchPressed.Raise(p);
    } else if (isDown && eng::Input::GetMouseButtonUp(1)) {
      isDown = false;
      SecondTouchReleased.Raise();
    }
  }
  if (eng::Input::GetMouseButtonUp(0)) {
    gotInitialPoint = false;
    FirstTouchReleased.Raise();
  }
}
