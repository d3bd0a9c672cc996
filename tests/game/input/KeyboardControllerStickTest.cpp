// Keys and a game controller steering through the joystick's own events, on a running engine: scripted key,
// stick and button events go through Input; the test reads the joystick's steering and release events and the
// touch / drag / release messages on the bus.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/ScriptedInput.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "game/core/DebugData.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/input/KeyboardControllerStick.h"
#include "game/input/OnscreenJoyStick.h"
#include "tests/game/input/JoystickTestSupport.h"

namespace {

// Checks that held keys, the controller's left stick and the tap buttons produce the same touches,
// drags and releases as a finger, and who gives way when a text field, a finger or a hidden
// joystick is involved. Tests call Make(), take the current game time as `t0`, queue input
// relative to it, and use RunTo() to stop between events and read the rig's counters. The
// checkpoints sit between frames on which something changes, so moving an event means moving the
// checks around it. The constant is the x and y of a unit diagonal, about 0.707.
const float kHalf = std::sqrt(0.5f);

class KeyboardControllerStickTest : public input_test::JoystickRig {
 protected:
  void SetUp() override {
    JoystickRig::SetUp();
    // Set before Make(), so the joystick is built with it. JoystickTest runs with the opposite
    // value.
    settings->DebugBoolSettings().Set("MovableJoystick", false);
  }

  /// Builds and shows the joystick as the match scene does; the keys' source comes with it.
  void Make() {
    // This Make() hides the rig's version, which is not virtual, so the base call has to be
    // spelled out. `keys` is null if the joystick carries no such component.
    JoystickRig::Make();
    keys = stick->gameObject()->GetComponent<KeyboardControllerStick>();
  }

  // The assertion leaves only this helper, not the calling test, which runs on without the event
  // but is already marked as failed. It matters most for tests that expect no steering: a misspelt
  // key name would otherwise let them pass for the wrong reason.
  void Key(double t, eng::InputEvent::Kind kind, const std::string& name) {
    eng::InputEvent e;
    e.kind = kind;
    e.key = eng::KeyFromName(name);
    ASSERT_NE(e.key, eng::Key::Unknown) << name;
    script->Add(t, e);
  }
  // Holds may overlap, and a later call may queue earlier times than the one before it. The tests
  // count on events being played by their time, not in the order they were added.
  void Hold(double from, double to, const std::string& name) {
    Key(from, eng::InputEvent::KeyDown, name);
    Key(to, eng::InputEvent::KeyUp, name);
  }
  // The axis keeps its value until another event changes it, so a single event steers on every
  // following frame and a second one is needed to centre the stick.
  void Stick(double t, eng::ControllerAxis axis, float value) {
    eng::InputEvent e;
    e.kind = eng::InputEvent::ControllerAxis;
    e.id = static_cast<int>(axis);
    e.value = value;
    script->Add(t, e);
  }
  // The button travels in `id`, the same field that carries the finger for touches and the axis
  // for sticks, so `kind` decides how it is read.
  void Button(double t, eng::InputEvent::Kind kind, eng::ControllerButton b) {
    eng::InputEvent e;
    e.kind = kind;
    e.id = static_cast<int>(b);
    script->Add(t, e);
  }
  /// Runs frames until game time `t`.
  void RunTo(double t) {
    while (eng::Time::time() < t - 1e-6) engine.Frame(input_test::kDt);
  }

  // Null until Make() has run.
  KeyboardControllerStick* keys = nullptr;
};

// All of `keys` go down and up together. `direction` is the expected steering and has unit length,
// also for diagonals.
struct KeyCase {
  std::string name;
  std::vector<std::string> keys;
  eng::Vec2 direction;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class HeldKeysTest : public KeyboardControllerStickTest, public ::testing::WithParamInterface<KeyCase> {};

// Keys go down at 0.1 and up at 0.6 after `t0`. The first stop, at 0.55, falls inside the hold and
// the second, at 1.0, well after it. Two keys pressed together still make one touch and one
// release, because the source follows the combined direction and not the single keys.
TEST_P(HeldKeysTest, HeldKeysSteerEveryFrameAndLettingGoReleasesOnce) {
  Make();
  ASSERT_NE(keys, nullptr) << "the joystick comes with its keyboard and controller source";
  const double t0 = eng::Time::time();
  for (const std::string& k : GetParam().keys) Hold(t0 + 0.1, t0 + 0.6, k);
  RunTo(t0 + 0.55);
  // Ten frames fall inside the hold; asking for 8 leaves room for rounding of the frame times at
  // either end.
  EXPECT_GE(moves, 8) << "a steering event on every frame the keys are held (10 frames)";
  EXPECT_EQ(drags, moves) << "every steering event comes with a drag message";
  EXPECT_EQ(touches, 1) << "pressing the keys is one touch";
  EXPECT_EQ(releaseTaps, 0);
  EXPECT_NEAR(lastDir.x, GetParam().direction.x, 1e-4f);
  EXPECT_NEAR(lastDir.y, GetParam().direction.y, 1e-4f);
  // The same 0.8 that a finger reaches with the knob on its rim, so keys give the player no more
  // and no less than a full drag.
  EXPECT_NEAR(lastPercent, 0.4f / 0.5f, 1e-4f) << "keys are a full deflection";
  EXPECT_TRUE(keys->isSteering);
  RunTo(t0 + 1.0);
  EXPECT_EQ(releaseTaps, 1) << "letting go is the joystick's release, once";
  EXPECT_EQ(releases, 1);
  // Another 0.5 s is run after the release to show that neither steering nor a second release
  // trails behind.
  const int movesAtRelease = moves;
  RunTo(t0 + 1.5);
  EXPECT_EQ(moves, movesAtRelease) << "no steering after the keys are up";
  EXPECT_EQ(releaseTaps, 1);
  EXPECT_FALSE(keys->isSteering);
}

// The diagonal cases expect about 0.707 on each axis and not 1, so running diagonally is no
// faster. The last case holds both keys for one direction and must give the same result as either
// alone.
INSTANTIATE_TEST_SUITE_P(Keys, HeldKeysTest,
                         ::testing::Values(KeyCase{"D", {"D"}, {1, 0}}, KeyCase{"Right", {"Right"}, {1, 0}},
                                           KeyCase{"A", {"A"}, {-1, 0}}, KeyCase{"Left", {"Left"}, {-1, 0}},
                                           KeyCase{"W", {"W"}, {0, 1}}, KeyCase{"Up", {"Up"}, {0, 1}},
                                           KeyCase{"S", {"S"}, {0, -1}}, KeyCase{"Down", {"Down"}, {0, -1}},
                                           KeyCase{"WAndD", {"W", "D"}, {kHalf, kHalf}},
                                           KeyCase{"DownAndLeft", {"Down", "Left"}, {-kHalf, -kHalf}},
                                           KeyCase{"WAndUpAreOneWay", {"W", "Up"}, {0, 1}}),
                         [](const auto& info) { return info.param.name; });

// D is held from 0.1 to 0.5 and W from 0.3 to 0.8. The steering goes right, then diagonal at 0.45,
// then straight up at 0.75, all within one touch. A release on each key up would be a false attack
// in the middle of a run.
TEST_F(KeyboardControllerStickTest, OnlyTheLastKeyLetGoReleases) {
  Make();
  const double t0 = eng::Time::time();
  Hold(t0 + 0.1, t0 + 0.5, "D");
  Hold(t0 + 0.3, t0 + 0.8, "W");
  RunTo(t0 + 0.45);
  EXPECT_NEAR(lastDir.x, kHalf, 1e-4f);
  EXPECT_NEAR(lastDir.y, kHalf, 1e-4f);
  RunTo(t0 + 0.75);
  EXPECT_EQ(releaseTaps, 0) << "W is still down";
  EXPECT_NEAR(lastDir.x, 0.0f, 1e-4f);
  EXPECT_NEAR(lastDir.y, 1.0f, 1e-4f);
  RunTo(t0 + 1.0);
  EXPECT_EQ(releaseTaps, 1);
  EXPECT_EQ(touches, 1);
}

TEST_F(KeyboardControllerStickTest, SpaceIsATapWithoutMovement) {
  Make();
  const double t0 = eng::Time::time();
  // Held for 0.3 s, about six frames, so a release sent per frame instead of per press would show
  // up in the counts.
  Hold(t0 + 0.1, t0 + 0.4, "Space");
  RunTo(t0 + 0.6);
  EXPECT_EQ(moves, 0);
  EXPECT_EQ(drags, 0);
  EXPECT_EQ(touches, 1);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(releaseTaps, 1) << "one release per press, however long it is held";
}

// The release comes on the press of Space, as it is already counted at 0.45 while Space is still
// down. D then goes on steering without a new touch and sends its own release at 1.0. The result
// is two releases for one touch, so listeners cannot assume that the two come in pairs.
TEST_F(KeyboardControllerStickTest, SpaceWhileSteeringReleasesAndTheKeysSteerOn) {
  Make();
  const double t0 = eng::Time::time();
  Hold(t0 + 0.1, t0 + 1.0, "D");
  Hold(t0 + 0.4, t0 + 0.5, "Space");
  RunTo(t0 + 0.45);
  EXPECT_EQ(releaseTaps, 1);
  const int movesAtSpace = moves;
  RunTo(t0 + 0.9);
  EXPECT_GT(moves, movesAtSpace) << "D is still held";
  EXPECT_NEAR(lastDir.x, 1.0f, 1e-4f);
  RunTo(t0 + 1.2);
  EXPECT_EQ(releaseTaps, 2);
  EXPECT_EQ(touches, 1);
}

// `value` is the raw axis reading before the dead zone is applied. When `steers` is false, the
// test returns before it looks at `direction` and `percent`.
struct StickCase {
  std::string name;
  eng::ControllerAxis axis;
  float value;
  bool steers;
  eng::Vec2 direction;
  float percent;
};
void PrintTo(const StickCase& c, std::ostream* os) { *os << c.name; }

class ControllerStickTest : public KeyboardControllerStickTest, public ::testing::WithParamInterface<StickCase> {};

TEST_P(ControllerStickTest, TheLeftStickSteersPastItsDeadZoneAndCentringReleases) {
  Make();
  const StickCase& c = GetParam();
  const double t0 = eng::Time::time();
  Stick(t0 + 0.1, c.axis, c.value);
  // Back towards the centre, inside the dead zone: a stick at rest rarely reads exactly 0.
  Stick(t0 + 0.6, c.axis, std::copysign(0.05f, c.value));
  RunTo(t0 + 0.55);
  if (!c.steers) {
    // Runs past the move back to the centre at 0.6 as well, so a release without any steering
    // before it would be caught too.
    RunTo(t0 + 1.0);
    EXPECT_EQ(moves, 0) << "inside the dead zone";
    EXPECT_EQ(touches, 0);
    EXPECT_EQ(releaseTaps, 0);
    return;
  }
  EXPECT_GE(moves, 8);
  EXPECT_EQ(touches, 1);
  EXPECT_NEAR(lastDir.x, c.direction.x, 1e-4f);
  EXPECT_NEAR(lastDir.y, c.direction.y, 1e-4f);
  // For a raw reading of -0.6 the travel past the dead zone is (0.6 - 0.2) / 0.8 = 0.5, and half
  // of the full 0.8 gives 0.4. For 0.9 it is 0.7 / 0.8 = 0.875, which gives 0.7.
  EXPECT_NEAR(lastPercent, c.percent, 1e-4f);
  EXPECT_EQ(releaseTaps, 0);
  RunTo(t0 + 1.0);
  EXPECT_EQ(releaseTaps, 1) << "the stick back in its dead zone is the release";
  EXPECT_EQ(releases, 1);
}

// The engine's dead zone is 0.2, the rest of the travel rescaled to 0..1; full deflection reads 0.4 / 0.5.
INSTANTIATE_TEST_SUITE_P(
    Sticks, ControllerStickTest,
    ::testing::Values(StickCase{"RightFully", eng::ControllerAxis::LeftX, 1.0f, true, {1, 0}, 0.8f},
                      StickCase{"LeftHalfway", eng::ControllerAxis::LeftX, -0.6f, true, {-1, 0}, 0.4f},
                      StickCase{"Forward", eng::ControllerAxis::LeftY, 0.9f, true, {0, 1}, 0.7f},
                      StickCase{"BackFully", eng::ControllerAxis::LeftY, -1.0f, true, {0, -1}, 0.8f},
                      StickCase{"InsideTheDeadZone", eng::ControllerAxis::LeftX, 0.15f, false, {0, 0}, 0},
                      StickCase{"TheRightStickDoesNotSteer", eng::ControllerAxis::RightX, 1.0f, false, {0, 0}, 0}),
    [](const auto& info) { return info.param.name; });

// The south button is held for 0.2 s and must count once, like Space. The east button is pressed
// afterwards and never let go, so any effect it had would raise the counts before the checks at
// 0.6.
TEST_F(KeyboardControllerStickTest, TheControllersSouthButtonIsATap) {
  Make();
  const double t0 = eng::Time::time();
  eng::InputEvent added;
  added.kind = eng::InputEvent::ControllerAdded;
  script->Add(t0 + 0.05, added);
  Button(t0 + 0.1, eng::InputEvent::ControllerButtonDown, eng::ControllerButton::South);
  Button(t0 + 0.3, eng::InputEvent::ControllerButtonUp, eng::ControllerButton::South);
  Button(t0 + 0.4, eng::InputEvent::ControllerButtonDown, eng::ControllerButton::East);
  RunTo(t0 + 0.6);
  EXPECT_EQ(moves, 0);
  EXPECT_EQ(touches, 1);
  EXPECT_EQ(releaseTaps, 1) << "the east button does nothing";
}

TEST_F(KeyboardControllerStickTest, KeysTypedIntoAFocusedTextFieldDoNotSteer) {
  eng::GameObject* fieldObj = eng::GameObject::Create("NameField", canvasObj->transform());
  fieldObj->AddComponent<eng::RectTransform>()->Set(eng::Vec2(0.5f), eng::Vec2(0.5f), eng::Vec2(0, 400),
                                                    eng::Vec2(300, 80));
  auto* field = fieldObj->AddComponent<eng::InputField>();
  Make();
  field->ActivateInputField();
  // Without this check the silence below could have another cause than the focus.
  ASSERT_TRUE(KeyboardControllerStick::TextFieldHasFocus());
  const double t0 = eng::Time::time();
  Hold(t0 + 0.1, t0 + 0.5, "D");
  Hold(t0 + 0.2, t0 + 0.3, "Space");
  RunTo(t0 + 0.8);
  EXPECT_EQ(moves + touches + drags + releases + releaseTaps, 0);

  // Focus taken while the keys steer: the character is stopped once, then the keys are the field's.
  field->DeactivateInputField();
  ASSERT_FALSE(KeyboardControllerStick::TextFieldHasFocus());
  // A fresh start time, because the clock has already moved on by 0.8 s.
  const double t1 = eng::Time::time();
  Hold(t1 + 0.1, t1 + 1.0, "A");
  RunTo(t1 + 0.4);
  EXPECT_GT(moves, 0);
  // Focus is taken while A is still down. Steering has to stop at once, and the release has to
  // come from the loss of the keys. When A really goes up at 1.0, it must not add a second one, so
  // the final count stays at 1.
  field->ActivateInputField();
  const int movesAtFocus = moves;
  RunTo(t1 + 1.3);
  EXPECT_EQ(moves, movesAtFocus);
  EXPECT_EQ(releaseTaps, 1);
}

TEST_F(KeyboardControllerStickTest, AHiddenJoystickIgnoresTheKeys) {
  Make();
  // Hidden before any key goes down, so there is no steering to end and both D and Space must pass
  // unnoticed.
  stick->gameObject()->SetActive(false);
  const double t0 = eng::Time::time();
  Hold(t0 + 0.1, t0 + 0.4, "D");
  Hold(t0 + 0.2, t0 + 0.3, "Space");
  RunTo(t0 + 0.6);
  EXPECT_EQ(moves + touches + drags + releases + releaseTaps, 0);
}

// D gets no key up, so it stays down throughout. Hiding the joystick drops the steering without a
// release, which would otherwise swing an attack nobody asked for. Showing it again starts afresh
// with a new touch, so listeners see two touches and no release.
TEST_F(KeyboardControllerStickTest, HiddenWhileHeldOwesNoReleaseAndSteersAgainWhenShown) {
  Make();
  const double t0 = eng::Time::time();
  Key(t0 + 0.1, eng::InputEvent::KeyDown, "D");
  RunTo(t0 + 0.3);
  ASSERT_GT(moves, 0);
  stick->gameObject()->SetActive(false);
  RunTo(t0 + 0.6);
  EXPECT_EQ(releaseTaps, 0);
  const int movesHidden = moves;
  stick->gameObject()->SetActive(true);
  RunTo(t0 + 0.8);
  EXPECT_GT(moves, movesHidden) << "D is still down when the joystick shows again";
  EXPECT_EQ(touches, 2);
}

// The finger rests from 0.1 to 0.5 and D is held from 0.2 to 0.9. While the finger is down, D adds
// neither steering nor a touch. Once it lifts, D begins its own touch and later its own release,
// which makes two of each.
TEST_F(KeyboardControllerStickTest, AFingerOnTheJoystickHasItAndTheKeysTakeOverAfter) {
  Make();
  const double t0 = eng::Time::time();
  const eng::Vec2 p0(200, 400);
  eng::InputEvent down;
  down.kind = eng::InputEvent::TouchDown;
  down.position = p0;
  script->Add(t0 + 0.1, down);
  Key(t0 + 0.2, eng::InputEvent::KeyDown, "D");
  // Copied from the touch down, so the same finger lifts at the same place and no drag is
  // involved.
  eng::InputEvent up = down;
  up.kind = eng::InputEvent::TouchUp;
  script->Add(t0 + 0.5, up);
  Key(t0 + 0.9, eng::InputEvent::KeyUp, "D");
  RunTo(t0 + 0.45);
  EXPECT_EQ(moves, 0) << "a resting finger sends no steering, and the keys wait for it";
  EXPECT_EQ(touches, 1);
  RunTo(t0 + 0.85);
  EXPECT_EQ(releaseTaps, 1) << "the finger's release";
  EXPECT_GT(moves, 0) << "D steers once the finger is up";
  EXPECT_NEAR(lastDir.x, 1.0f, 1e-4f);
  RunTo(t0 + 1.1);
  EXPECT_EQ(releaseTaps, 2);
  EXPECT_EQ(touches, 2);
}

}  // namespace
