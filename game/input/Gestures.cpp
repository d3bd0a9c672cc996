/*
 * Turns polled touches or mouse state into gesture events. Awake picks the input path once, and
 * each Update then follows it, keeping the start and end points in the shared base fields between
 * frames. There is one such pair per component, so fingers are not tracked separately. Mouse taps
 * carry pointer id -1 where touches carry their finger id.
 */
#include "game/input/Gestures.h"

#include <cmath>

#include "engine/platform/Device.h"
#include "engine/ui/EventSystem.h"

// Without an Input instance at Awake the recogniser reads touches, and the choice is not made
// again later.
bool Gesture::ChooseMouse() {
  const std::string p = eng::Device::platform();
  const bool desktop = p == "Linux" || p == "Windows" || p == "macOS";
  eng::Input* in = eng::Input::Instance();
  return desktop && in && !in->mouseAsTouch();
}

bool Gesture::OverGui(int pointerId) {
  // With no current event system, nothing counts as covered by the interface.
  const eng::EventSystem* es = eng::EventSystem::current();
  return es && es->IsPointerOverGameObject(pointerId);
}

// ------------------------------------------------------------------ tap

bool TapGesture::MayFire(bool limitAlways) {
  const float now = eng::Time::time();
  if (!limitAlways && minTimeBetweenTouches == 0) return true;
  // The exact boundary differs by mode. After a tap at 2.0 with a minimum of 0.5, a time of 2.5
  // passes with limitAlways and is refused without it. A refused tap leaves nextFire alone, so it
  // does not lengthen the wait.
  if (limitAlways ? now < nextFire : now <= nextFire) return false;
  nextFire = now + minTimeBetweenTouches;
  return true;
}

void TapGesture::Update() {
  if (useMouse)
    MouseMode();
  else if (IsTouch)
    TouchMode();
  else
    TapMode();
}

void TapGesture::TouchMode() {
  // Only the first touch is read in this mode. The interface check and the time limit apply to its
  // beginning alone, so TapEnded can arrive without a TapReceived before it.
  if (eng::Input::touchCount() == 0) return;
  touch = eng::Input::GetTouch(0);
  if (touch.phase == eng::TouchPhase::Began) {
    if (DenyTouchOverGUI && OverGui(touch.fingerId)) return;
    if (MayFire(true)) TapReceived.Raise(touch.position, touch.fingerId);
  } else if (touch.phase == eng::TouchPhase::Ended) {
    TapEnded.Raise(touch.position, touch.fingerId);
  }
}

void TapGesture::TapMode() {
  for (const eng::Touch& t : eng::Input::touches()) {
    touch = t;
    const bool began = t.phase == eng::TouchPhase::Began;
    const bool still = t.phase == eng::TouchPhase::Stationary;
    // Leaves the whole method, so the touches after this one are not read in this frame either.
    if (DenyTouchOverGUI && (began || still) && OverGui(t.fingerId)) return;
    if (began) {
      startPos = t.position;
      if (maxTapTime > 0) timeLeft = maxTapTime;
    } else if (still) {
      timeLeft = std::max(0.0f, timeLeft - eng::Time::deltaTime());
    } else if (t.phase == eng::TouchPhase::Ended) {
      endPos = t.position;
      // Measured per axis, and 0 lifts the limit. With a maximum of 10, a move of (9, 9) is still
      // a tap and (10, 0) is not.
      const bool close = maxTapDistance == 0 || (std::abs(endPos.x - startPos.x) < maxTapDistance &&
                                                 std::abs(endPos.y - startPos.y) < maxTapDistance);
      // Reports where the press began, not where it was released.
      if (close && timeLeft <= maxTapTime && MayFire(false)) TapReceived.Raise(startPos, t.fingerId);
    }
  }
}

void TapGesture::MouseMode() {
  // IsTouch chooses the press as the tap, otherwise the release.
  const bool edge = IsTouch ? eng::Input::GetMouseButtonDown(0) : eng::Input::GetMouseButtonUp(0);
  if (!edge) return;
  if (DenyTouchOverGUI && OverGui(-1)) return;
  if (MayFire(false)) TapReceived.Raise(eng::Input::mousePosition(), -1);
}

// ------------------------------------------------------------------ drag

bool DragGesture::FarEnough(const eng::Vec2& p) const {
  // One axis has to reach the minimum by itself: with 10, a move of (10, 0) is enough, but (8, 8)
  // is not, though it is about 11.3 long.
  return std::abs(p.y - startPos.y) >= minimumDragDistance || std::abs(p.x - startPos.x) >= minimumDragDistance;
}

// Raises DragStarted on every step that is far enough, not just the first. The direction points
// from the current position back to the start: dragging from (0, 0) to (30, 40) gives distance 50
// and direction (−0.6, −0.8).
void DragGesture::DragStep(const eng::Vec2& p) {
  if (!FarEnough(p)) return;
  if (!args) args.emplace();
  args->startPosition = startPos;
  args->endPosition = p;
  args->distance = glm::length(startPos - p);
  // The distance can be 0 when the minimum is 0, hence the guard.
  args->directionFromStartPosition = args->distance > 0 ? (startPos - p) / args->distance : eng::Vec2(0);
  DragStarted.Raise(*args);
}

void DragGesture::DragEnd(const eng::Vec2& p) {
  endPos = p;
  // Judged by the release point alone: a drag brought back near its start ends without an event,
  // but its arguments are still cleared.
  if (FarEnough(p)) DragEnded.Raise(p);
  args.reset();
}

void DragGesture::Update() {
  if (useMouse) {
    const eng::Vec2 p = eng::Input::mousePosition();
    if (eng::Input::GetMouseButtonDown(0)) {
      // Remembers that the press was seen here, so a release that began elsewhere is ignored.
      wasPressed = true;
      startPos = p;
      DragStep(p);
    } else if (wasPressed && eng::Input::GetMouseButtonUp(0)) {
      wasPressed = false;
      DragEnd(p);
    } else if (wasPressed) {
      DragStep(p);
    }
    return;
  }
  for (const eng::Touch& t : eng::Input::touches()) {
    touch = t;
    if (t.phase == eng::TouchPhase::Began) startPos = t.position;
    if (t.phase == eng::TouchPhase::Began || t.phase == eng::TouchPhase::Moved) DragStep(t.position);
    if (t.phase == eng::TouchPhase::Ended) DragEnd(t.position);
  }
}

// ------------------------------------------------------------------ swipe

void SwipeGesture::EndSwipe() {
  const eng::Vec2 d = startPos - endPos;
  // Unlike a drag, a move of exactly the minimum does not count. With a minimum of 0 or more, this
  // also keeps the distance above 0 for the division below.
  if (std::abs(d.y) <= minimumSwipeDistance && std::abs(d.x) <= minimumSwipeDistance) return;
  SwipeGestureArgs a;
  a.startPos = startPos;
  a.endPos = endPos;
  a.distance = glm::length(d);
  a.direction = d / a.distance;
  SwipeReceived.Raise(this, a);
}

void SwipeGesture::Update() {
  if (useMouse) {
    const eng::Vec2 p = eng::Input::mousePosition();
    // Both ends are set, so a press without movement has length 0 and not the previous swipe's
    // end.
    if (eng::Input::GetMouseButtonDown(0)) startPos = endPos = p;
    if (eng::Input::GetMouseButton(0)) {
      wasHeldDown = true;
      endPos = p;
    } else if (wasHeldDown && eng::Input::GetMouseButtonUp(0)) {
      wasHeldDown = false;
      endPos = p;
      EndSwipe();
    }
    return;
  }
  for (const eng::Touch& t : eng::Input::touches()) {
    touch = t;
    if (t.phase == eng::TouchPhase::Began) startPos = endPos = t.position;
    if (t.phase == eng::TouchPhase::Moved) endPos = t.position;
    if (t.phase == eng::TouchPhase::Ended) EndSwipe();
  }
}

// ------------------------------------------------------------------ touch

void TouchGesture::Update() {
  if (useMouse) {
    if (eng::Input::GetMouseButtonDown(0)) TouchReceived.Raise(eng::Input::mousePosition());
    return;
  }
  // Only the touch at index 0 is looked at, so a second finger landing while the first is held
  // raises nothing.
  if (eng::Input::touchCount() > 0) {
    touch = eng::Input::GetTouch(0);
    if (touch.phase == eng::TouchPhase::Began) TouchReceived.Raise(touch.position);
  }
}
