/*
 * Sorts each finger's press into a tap or a hold by how long it lasts. A press records its time
 * and place, Update promotes it to a hold once MaxTapTime has passed, and the release reports
 * either the hold's end or a tap, depending on whether that promotion happened. Start connects
 * these handlers to the tracker and joystick, and subscriptions_ keeps the connections until
 * OnDestroy.
 */
#include "game/input/InputProcessor.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "game/input/OnscreenJoyStick.h"
#include "game/input/TouchTrack.h"

void InputProcessor::Start() {
  if (TouchTrack* t = touchTracker.get()) {
    subscriptions_.push_back(t->FirstTouchPressed.Subscribe([this](eng::Vec3 p) { FingerOnePress(p); }));
    subscriptions_.push_back(t->FingerOnePosition.Subscribe([this](eng::Vec3 p) { FingerOneMove(p); }));
    subscriptions_.push_back(t->FirstTouchReleased.Subscribe([this] { FingerOneRelease(); }));
    subscriptions_.push_back(t->SecondTouchPressed.Subscribe([this](eng::Vec3 p) { FingerTwoPress(p); }));
    subscriptions_.push_back(t->SecondTouchReleased.Subscribe([this] { FingerTwoRelease(); }));
  }
  if (OnscreenJoyStick* j = joyStick.get()) {
    subscriptions_.push_back(j->JoyStickMoved.Subscribe([this](eng::Vec2 d, float pct) { OnJoyStick.Raise(d, pct); }));
    // A finger-two press still in progress is closed first, so its tap or hold release reaches
    // listeners before the hidden event.
    subscriptions_.push_back(j->OnJoyStickHidden.Subscribe([this] {
      FingerTwoRelease();
      OnJoyStickHidden.Raise();
    }));
  }
}

void InputProcessor::Label(const char* text) {
  if (eng::Text* t = output.get()) t->text = text;
}

void InputProcessor::DisableUI() {
  if (OnscreenJoyStick* j = joyStick.get()) j->gameObject()->SetActive(false);
}

void InputProcessor::FingerOnePress(eng::Vec3 p) {
  fingerOneTapStart = eng::Time::time();
  fingerOneTapPosition = {p.x, p.y};
  fingerOnePressed = true;
  Label("Touched Finger 1");
}

void InputProcessor::FingerTwoPress(eng::Vec3 p) {
  fingerTwoTapStart = eng::Time::time();
  fingerTwoTapPosition = {p.x, p.y};
  fingerTwoPressed = true;
  Label("Touched Finger 2");
}

void InputProcessor::Update() {
  const float now = eng::Time::time();
  // With MaxTapTime 0.2, a press at 1.0 becomes a hold in the first Update at or after 1.2; lifted
  // before that Update, it is a tap. The hold flag keeps the start from being raised again.
  if (fingerOnePressed && !fingerOneHold && now >= fingerOneTapStart + MaxTapTime) {
    fingerOneHold = true;
    Label("Hold started. Finger 1");
    FingerOneHoldStarted.Raise(fingerOneTapPosition);
  }
  if (fingerTwoPressed && !fingerTwoHold && now >= fingerTwoTapStart + MaxTapTime) {
    fingerTwoHold = true;
    Label("Hold Started! Finger 2");
    FingerTwoHoldStarted.Raise(fingerTwoTapPosition);
  }
}

void InputProcessor::FingerOneMove(eng::Vec3 p) {
  // Moves made before the hold starts are dropped.
  if (fingerOneHold) FirstTouchPosition.Raise({p.x, p.y});
}

void InputProcessor::FingerOneRelease() {
  if (fingerOneHold) {
    Label("Hold Released Finger 1");
    FingerOneHoldReleased.Raise();
  } else if (fingerOnePressed) {
    Label("Tap Released Finger 1");
    FingerOneTapped.Raise(fingerOneTapPosition);
  }
  fingerOnePressed = fingerOneHold = false;
}

void InputProcessor::FingerTwoRelease() {
  if (fingerTwoHold) {
    Label("Hold Released Finger 2");
    FingerTwoHoldReleased.Raise();
  } else if (fingerTwoPressed) {
    Label("Tap Released Finger 2");
    FingerTwoTapped.Raise(fingerTwoTapPosition);
  }
  // With both flags cleared, a further release without a new press raises nothing.
  fingerTwoPressed = fingerTwoHold = false;
}
