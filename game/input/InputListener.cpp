/*
 * Publishes a lone touch through static state. Each Update refreshes the world and viewport
 * positions first, then the touch's phase sets the start and change values and raises the matching
 * event, so listeners read current positions. Awake picks the camera; while there is none, the
 * positions keep their old values but events still go out.
 */
#include "game/input/InputListener.h"

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "game/core/GameSession.h"

namespace {
const bool kRegistered = GameSession::AddPart([] { InputListener::ResetStatics(); });
}

void InputListener::ResetStatics() {
  TouchScreen.Clear();
  ReleaseScreen.Clear();
  HoldScreen.Clear();
  mouseDown = false;
  InputWorldPosition = InputViewportPosition = eng::Vec3(0);
  InputWorldPositionChange = InputViewportPositionChange = eng::Vec3(0);
  InputWorldPositionStart = InputViewportPositionStart = eng::Vec3(0);
  cam = nullptr;
}

void InputListener::Awake() {
  (void)kRegistered;
  eng::Camera* c = eng::Camera::main();
  if (!c && !eng::Camera::allCameras().empty()) c = eng::Camera::allCameras().front();
  cam = c;
}

void InputListener::Update() {
  if (eng::Input::touchCount() != 1) return;
  const eng::Touch t = eng::Input::GetTouch(0);
  const eng::Vec3 screen(t.position.x, t.position.y, kDepth);
  if (eng::Camera* c = cam.get()) {
    InputWorldPosition = c->ScreenToWorldPoint(screen);
    InputWorldPosition.z = 0;
    InputViewportPosition = c->ScreenToViewportPoint(screen);
  }
  switch (t.phase) {
    case eng::TouchPhase::Began:
      InputWorldPositionStart = InputWorldPosition;
      InputViewportPositionStart = InputViewportPosition;
      InputWorldPositionChange = InputViewportPositionChange = eng::Vec3(0);
      TouchScreen.Raise(screen);
      // Set after the event, so a TouchScreen listener still reads false here, and a ReleaseScreen
      // listener still reads true.
      mouseDown = true;
      break;
    case eng::TouchPhase::Ended:
      // A touch begun at world (1, 2) and lifted at (4, 6) leaves a change of (3, 4).
      InputWorldPositionChange = InputWorldPosition - InputWorldPositionStart;
      InputViewportPositionChange = InputViewportPosition - InputViewportPositionStart;
      ReleaseScreen.Raise(screen);
      mouseDown = false;
      break;
    case eng::TouchPhase::Canceled:
      break;
    // Covers a resting finger as well as a moving one.
    default:
      InputWorldPositionChange = InputWorldPosition - InputWorldPositionStart;
      InputViewportPositionChange = InputViewportPosition - InputViewportPositionStart;
      HoldScreen.Raise(screen);
      break;
  }
}
