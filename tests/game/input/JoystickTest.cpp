// The on-screen joystick on a running engine: scripted touches and mouse presses go through Input and the
// joystick's own polling; the test reads the bus messages, the steering events and the knob.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../core/CoreTestSupport.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "game/core/DebugData.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/input/OnscreenJoyStick.h"
#include "tests/game/input/JoystickTestSupport.h"

namespace {

// Checks how presses, drags and releases turn into steering: dead zone, rim limit, double taps,
// screen elements that cover the joystick, and hiding it. A scripted test sets its options first,
// calls Make() to build and show the joystick, queues input with At(), then runs frames and reads
// counters that the rig's subscriptions raise. Make() has to come before anything that reads the
// knob or the base width, since `stick` is null until then. A few tests skip the script and call
// the joystick, the event system or the touch surface directly, so their effects are checked
// without running a frame in between.
class JoystickTest : public input_test::JoystickRig {
 protected:
  void SetUp() override {
    JoystickRig::SetUp();
    settings->DebugBoolSettings().Set("JoystickVisibility", true);
    settings->DebugBoolSettings().Set("MovableJoystick", true);
    settings->DebugFloatSettings().Set("JoyStickSize", 1.0f);
  }

  // `t` is game time, not a delay from now. Make() has already used one 0.05 s frame, so the tests
  // queue their first event at 0.1 or later. The default `id` of 0 makes successive touch events
  // belong to the same finger.
  void At(double t, eng::InputEvent::Kind kind, eng::Vec2 pos, int id = 0) {
    eng::InputEvent e;
    e.kind = kind;
    e.id = id;
    e.position = pos;
    script->Add(t, e);
  }
  /// Runs until the script is done plus one frame.
  void Play() {
    // The cap of 400 frames is 20 s of game time, so a script that never finishes ends in failed
    // expectations and not in a hang.
    for (int i = 0; i < 400 && !script->finished(); ++i) engine.Frame(input_test::kDt);
    engine.Frame(input_test::kDt);
  }
  // Measured from the knob's anchor, so (0, 0) is the knob at rest in the centre.
  eng::Vec2 KnobPosition() const { return stick->Knob->rectTransform()->anchoredPosition; }
  float BaseWidth() const { return stick->rectTrans->rect().width; }
};

TEST_F(JoystickTest, TouchDragReleaseSendsTheMessagesAndSteers) {
  Make();
  const eng::Vec2 p0(200, 400);
  // Drag lengths are given as shares of the base width, so the expected percentages hold whatever
  // size the joystick is built at.
  const float w = BaseWidth();
  At(0.1, eng::InputEvent::TouchDown, p0);
  At(0.2, eng::InputEvent::TouchMove, p0 + eng::Vec2(0.1f * w, 0));
  At(0.3, eng::InputEvent::TouchUp, p0 + eng::Vec2(0.1f * w, 0));
  Play();
  EXPECT_EQ(touches, 1);
  EXPECT_GE(drags, 1);
  EXPECT_EQ(drags, moves) << "every drag message comes with a steering event";
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(releaseTaps, 1);
  EXPECT_NEAR(lastDir.x, 1.0f, 1e-4f);
  EXPECT_NEAR(lastDir.y, 0.0f, 1e-4f);
  // The deflection is the drag as a share of the base width, divided by the rig's
  // JoystickMagnitude of 0.5: a drag of 0.1 of the width reads 0.1 / 0.5 = 0.2.
  EXPECT_NEAR(lastPercent, 0.1f / 0.5f, 1e-4f);
  EXPECT_FALSE(stick->isTouching);
  EXPECT_EQ(stick->tapLocation, eng::Vec2(0, 0));
  EXPECT_EQ(KnobPosition(), eng::Vec2(0, 0)) << "a release re-centres the knob";
}

// Three frames of 0.05 s are enough to play the touch at 0.1. The centre is worked out from the
// rectangle's corner plus half its size, and has to land within half a pixel of the finger.
TEST_F(JoystickTest, MovableJoystickJumpsToTheTouch) {
  Make();
  At(0.1, eng::InputEvent::TouchDown, eng::Vec2(500, 700));
  engine.RunFrames(3, input_test::kDt);
  const eng::Rect r = stick->rectTrans->worldRect();
  EXPECT_NEAR(r.x + r.width * 0.5f, 500.0f, 0.5f);
  EXPECT_NEAR(r.y + r.height * 0.5f, 700.0f, 0.5f);
  EXPECT_EQ(stick->tapLocation, eng::Vec2(500, 700));
}

// The knob follows the finger even when the drag is too short to steer, so the player sees a
// response 8 units up while the bus and the steering event stay silent. No TouchUp is queued,
// because a release would put the knob back to the centre before it is read.
TEST_F(JoystickTest, DragInsideTheDeadZoneMovesTheKnobOnly) {
  Make();
  const eng::Vec2 p0(300, 500);
  At(0.1, eng::InputEvent::TouchDown, p0);
  At(0.2, eng::InputEvent::TouchMove, p0 + eng::Vec2(0, 8));
  engine.RunFrames(6, input_test::kDt);
  EXPECT_EQ(touches, 1);
  EXPECT_EQ(drags, 0);
  EXPECT_EQ(moves, 0);
  EXPECT_NEAR(KnobPosition().y, 8.0f, 0.01f);
  EXPECT_NEAR(KnobPosition().x, 0.0f, 0.01f);
}

TEST_F(JoystickTest, FarDragKeepsTheKnobOnTheRimAndFollowsTheFinger) {
  Make();
  const eng::Vec2 p0(500, 300);
  const float w = BaseWidth();
  At(0.1, eng::InputEvent::TouchDown, p0);
  // The finger ends about 1.41 base widths away, far past the knob's limit. The knob stops at 0.4
  // of the width, which caps the deflection at 0.4 / 0.5 = 0.8, while the direction keeps unit
  // length at about (-0.707, 0.707).
  At(0.2, eng::InputEvent::TouchMove, p0 + eng::Vec2(-1.0f * w, 1.0f * w));
  engine.RunFrames(6, input_test::kDt);
  const eng::Vec2 knob = KnobPosition();
  EXPECT_NEAR(glm::length(knob), 0.4f * w, 0.05f);
  EXPECT_NEAR(lastDir.x, -std::sqrt(0.5f), 1e-3f);
  EXPECT_NEAR(lastDir.y, std::sqrt(0.5f), 1e-3f);
  EXPECT_NEAR(lastPercent, 0.4f / 0.5f, 1e-4f);
}

TEST_F(JoystickTest, InvisibleJoystickStillSteers) {
  // Overrides the value from SetUp(), and does so before Make() so that the joystick is built and
  // shown with it. Hiding works through the images' alpha; the object stays active, which is why
  // it can still steer.
  settings->DebugBoolSettings().Set("JoystickVisibility", false);
  Make();
  for (eng::Image* img : stick->gameObject()->GetComponentsInChildren<eng::Image>(true))
    EXPECT_EQ(img->color.a, 0.0f) << img->gameObject()->name();
  const eng::Vec2 p0(360, 500);
  At(0.1, eng::InputEvent::TouchDown, p0);
  At(0.2, eng::InputEvent::TouchMove, p0 + eng::Vec2(0, 60));
  Play();
  EXPECT_GE(moves, 1);
  EXPECT_NEAR(lastDir.y, 1.0f, 1e-4f);
}

// `gap` runs from the first touch down to the second touch down, not from the release between
// them.
struct TapCase {
  std::string name;
  double gap;
  bool doubleTap;
};
// gtest finds this by argument lookup, so it has to stay in the same namespace as TapCase. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name << " gap " << c.gap << " s"; }

class DoubleTapTest : public JoystickTest, public ::testing::WithParamInterface<TapCase> {};

// Both touches count as ordinary touches in either case; only the extra callback depends on the
// gap. With 0.3 the downs are at 0.5 and 0.8, with 0.4 at 0.5 and 0.9, so the limit is pinned
// between those two gaps.
TEST_P(DoubleTapTest, TwoTouchDownsCloseTogetherAreADoubleTap) {
  Make();
  int doubles = 0;
  stick->DoubleTapped = [&] { ++doubles; };
  const double gap = GetParam().gap;
  At(0.5, eng::InputEvent::TouchDown, eng::Vec2(300, 300));
  At(0.5 + 0.1, eng::InputEvent::TouchUp, eng::Vec2(300, 300));
  At(0.5 + gap, eng::InputEvent::TouchDown, eng::Vec2(300, 300));
  At(0.5 + gap + 0.1, eng::InputEvent::TouchUp, eng::Vec2(300, 300));
  Play();
  EXPECT_EQ(touches, 2);
  EXPECT_EQ(doubles, GetParam().doubleTap ? 1 : 0);
}

// The case names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Gaps, DoubleTapTest,
                         ::testing::Values(TapCase{"ThreeTenths", 0.3, true}, TapCase{"FourTenths", 0.4, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(JoystickTest, ATouchOnAnInterfaceElementIsNotATouchDown) {
  eng::GameObject* button = eng::GameObject::Create("Button", canvasObj->transform());
  // A 200-unit square in the middle of the 720×1280 screen. The touch starts at its centre and
  // moves 60 up, which is still inside the 100 units to its edge.
  button->AddComponent<eng::RectTransform>()->Set(eng::Vec2(0.5f), eng::Vec2(0.5f), eng::Vec2(0), eng::Vec2(200, 200));
  button->AddComponent<eng::Image>();
  Make();
  At(0.1, eng::InputEvent::TouchDown, eng::Vec2(360, 640));
  At(0.2, eng::InputEvent::TouchMove, eng::Vec2(360, 700));
  At(0.3, eng::InputEvent::TouchUp, eng::Vec2(360, 700));
  Play();
  EXPECT_EQ(touches, 0);
  EXPECT_EQ(drags, 0) << "the pointer stays over the element";
  EXPECT_EQ(releases, 1) << "the release step runs whether or not the pointer is over an element";
  EXPECT_FALSE(stick->isTouching);
}

// With the mouse also reported as a touch, one press could be counted twice; the exact counts of
// one touch and one release rule that out. The pointer goes up, then right, so the last direction
// must point up and right with unit length.
TEST_F(JoystickTest, MouseDragActsAsOneTouch) {
  input->SetMouseAsTouch(true);
  Make();
  At(0.1, eng::InputEvent::MouseDown, eng::Vec2(300, 400));
  At(0.2, eng::InputEvent::MouseMove, eng::Vec2(300, 460));
  At(0.3, eng::InputEvent::MouseMove, eng::Vec2(360, 460));
  At(0.4, eng::InputEvent::MouseUp, eng::Vec2(360, 460));
  Play();
  EXPECT_EQ(touches, 1);
  EXPECT_GE(drags, 2);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(releaseTaps, 1);
  EXPECT_NEAR(glm::length(lastDir), 1.0f, 1e-4f);
  EXPECT_GT(lastDir.x, 0.0f);
  EXPECT_GT(lastDir.y, 0.0f);
}

// The same gesture has to work when Input reports no touches for the mouse, so the joystick must
// read the mouse itself. The drag goes 100 pixels down, which gives a direction of -1 in y.
TEST_F(JoystickTest, MouseWithoutTouchEmulationDrivesItToo) {
  input->SetMouseAsTouch(false);
  Make();
  At(0.1, eng::InputEvent::MouseDown, eng::Vec2(300, 400));
  At(0.2, eng::InputEvent::MouseMove, eng::Vec2(300, 300));
  At(0.3, eng::InputEvent::MouseUp, eng::Vec2(300, 300));
  Play();
  EXPECT_EQ(touches, 1);
  EXPECT_GE(drags, 1);
  EXPECT_EQ(releases, 1);
  EXPECT_NEAR(lastDir.y, -1.0f, 1e-4f);
}

TEST_F(JoystickTest, EachReleaseCallSendsExactlyOneReleasePair) {
  Make();
  stick->TouchDown(eng::Vec2(100, 100));
  stick->Release(eng::Vec2(100, 100));
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(releaseTaps, 1);
  // No touch is in progress here, yet the pair is sent again. Release() does not filter repeated
  // calls, so a caller that wants one release must call it once.
  stick->Release(eng::Vec2(0, 0));
  EXPECT_EQ(releases, 2);
  EXPECT_EQ(releaseTaps, 2);
}

TEST_F(JoystickTest, ATouchSurfaceDrivesItThroughItsEvents) {
  eng::GameObject* surfaceObj = eng::GameObject::Create("Surface", canvasObj->transform());
  surfaceObj->AddComponent<eng::RectTransform>()->Stretch();
  surfaceObj->AddComponent<eng::Image>()->color = eng::Color(1, 1, 1, 0);
  auto* surface = surfaceObj->AddComponent<UITouchTracker>();
  eng::GameObject* obj = BuildJoystick(canvasObj->transform());
  stick = obj->GetComponent<OnscreenJoyStick>();
  // The surface is assigned while the joystick is still inactive, so that it is in place when the
  // joystick is shown. Make() activates straight after building and leaves no room for this, hence
  // the hand-written steps and the separate steering subscription.
  stick->touchTracker = surface;
  obj->SetActive(true);
  moveSub = stick->JoyStickMoved.Subscribe([this](eng::Vec2 d, float) {
    lastDir = d;
    ++moves;
  });
  engine.Frame(input_test::kDt);
  // The pointer calls below go to the event system and not through Input, so this one subscription
  // is the joystick's only way to hear of them.
  ASSERT_EQ(surface->TouchDown.count(), 1u);
  eng::EventSystem* es = eng::EventSystem::current();
  es->PointerDown(3, eng::Vec2(360, 300));
  EXPECT_EQ(touches, 1) << "the polling sees no touch: the pointer is over the surface";
  EXPECT_TRUE(stick->isTouching);
  es->PointerMove(3, eng::Vec2(360, 380));
  EXPECT_EQ(drags, 1);
  EXPECT_NEAR(lastDir.y, 1.0f, 1e-4f);
  es->PointerUp(3, eng::Vec2(360, 380));
  EXPECT_EQ(releases, 1);
  EXPECT_FALSE(stick->isTouching);
}

TEST(UITouchTrackerEvents, RaisedOnlyWithListeners) {
  eng::Engine engine;
  auto* tracker = eng::GameObject::Create("Surface")->AddComponent<UITouchTracker>();
  eng::PointerEventData e;
  e.position = eng::Vec2(12, 34);
  tracker->OnPointerDown(e);  // no listener: nothing to call
  std::vector<std::string> seen;
  auto a = tracker->TouchDown.Subscribe([&](eng::Vec2 p) { seen.push_back(fmt::format("down {} {}", p.x, p.y)); });
  auto b = tracker->TouchPosition.Subscribe([&](eng::Vec2 p) { seen.push_back(fmt::format("drag {} {}", p.x, p.y)); });
  auto c = tracker->TouchUp.Subscribe([&](eng::Vec2 p) { seen.push_back(fmt::format("up {} {}", p.x, p.y)); });
  tracker->OnPointerDown(e);
  // The same event object is reused, so the drag and the release both report the new position. The
  // press made before anyone subscribed does not appear in the list: events are not replayed to
  // later listeners.
  e.position = eng::Vec2(50, 60);
  tracker->OnDrag(e);
  tracker->OnPointerUp(e);
  EXPECT_EQ(seen, (std::vector<std::string>{"down 12 34", "drag 50 60", "up 50 60"}));
}

TEST_F(JoystickTest, HidingTheJoystickStopsItsPolling) {
  Make();
  // Hidden only after Make() has shown it and run a frame, so the joystick had already been
  // polling. The counters only ever go up, so a sum of 0 means that each of them is 0.
  stick->gameObject()->SetActive(false);
  At(0.1, eng::InputEvent::TouchDown, eng::Vec2(300, 300));
  At(0.2, eng::InputEvent::TouchMove, eng::Vec2(300, 400));
  At(0.3, eng::InputEvent::TouchUp, eng::Vec2(300, 400));
  Play();
  EXPECT_EQ(touches + drags + releases, 0);
}

}  // namespace
