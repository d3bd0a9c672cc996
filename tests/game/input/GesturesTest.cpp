// Touch tracking and gestures on a running engine with scripted input: tap against hold, two fingers with one
// lifted, taps that drift, drags and swipes of both axes, the single-touch listener, the mouse routines and the
// keyboard and controller direction sources.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "game/input/DirectionSources.h"
#include "game/input/Gestures.h"
#include "game/input/InputListener.h"
#include "game/input/InputProcessor.h"
#include "game/input/TouchTrack.h"
#include "tests/support/GameEngineTest.h"

namespace {

// Seconds per engine frame. Script events 0.1 s apart are about two frames apart, so a press and
// its release do not fall into one frame.
constexpr float kGestureDt = 0.05f;
using K = eng::InputEvent::Kind;

// Feeds the recognisers timed events: At and Key queue them on the script, and Play runs frames
// until the script has handed them out. Tests create their components and subscribe before calling
// Play, because the callbacks fire while its frames run.
class GesturesTest : public test_support::GameEngineTest {
 protected:
  void SetUp() override {
    GameEngineTest::SetUp();
    // The screen and the input system are given the same size, so a pixel position means the same
    // to both. The listener test relies on it: x = 360 of 720 is the middle of the viewport.
    eng::Screen::SetSize(720, 1280);
    input = engine.AddOwnedSystem(std::make_unique<eng::Input>());
    input->SetScreenSize(720, 1280);
    script = engine.AddOwnedSystem(std::make_unique<eng::ScriptedInput>());
    eng::EventSystem::Install(engine);
  }
  // Queues a pointer event for script time t, on the clock that eng::Time::time() reads. For
  // touches id is the finger; for mouse events it is the button, 0 left and 1 right.
  void At(double t, K kind, eng::Vec2 pos = {0, 0}, int id = 0) {
    eng::InputEvent e;
    e.kind = kind;
    e.id = id;
    e.position = pos;
    script->Add(t, e);
  }
  void Key(double t, K kind, eng::Key k) {
    eng::InputEvent e;
    e.kind = kind;
    e.key = k;
    script->Add(t, e);
  }
  /// Runs until the script is done plus a few frames.
  void Play() {
    // The cap of 400 frames, 20 s at this step, ends the loop if the script never finishes. The
    // three frames after it let the recognisers and the processor react to the last event, which
    // is usually the release a test checks.
    for (int i = 0; i < 400 && !script->finished(); ++i) engine.Frame(kGestureDt);
    engine.RunFrames(3, kGestureDt);
  }
  // Both systems are owned by the engine through AddOwnedSystem; these pointers only borrow them.
  eng::Input* input = nullptr;
  eng::ScriptedInput* script = nullptr;
};

/// A tracker and a processor wired as a scene would, recording what the processor raises.
struct Fingers {
  TouchTrack* track;
  InputProcessor* proc;
  eng::Text* label;
  std::vector<std::string> events;
  // Declared after events and so destroyed before it, which means the subscriptions go before the
  // vector their callbacks write to.
  std::vector<eng::Subscription> subs;

  Fingers() {
    eng::GameObject* g = eng::GameObject::Create("input");
    track = g->AddComponent<TouchTrack>();
    proc = g->AddComponent<InputProcessor>();
    proc->touchTracker = track;
    // Divides taps from holds in the tests below: a press of 0.1 or 0.2 s is a tap, one of 0.7 or
    // 0.8 s a hold.
    proc->MaxTapTime = 0.3f;
    label = eng::GameObject::Create("label")->AddComponent<eng::Text>();
    proc->output = label;
    subs.push_back(proc->FingerOneTapped.Subscribe([this](eng::Vec2) { events.push_back("tap1"); }));
    subs.push_back(proc->FingerOneHoldStarted.Subscribe([this](eng::Vec2) { events.push_back("hold1"); }));
    subs.push_back(proc->FingerOneHoldReleased.Subscribe([this] { events.push_back("holdup1"); }));
    subs.push_back(proc->FingerTwoTapped.Subscribe([this](eng::Vec2) { events.push_back("tap2"); }));
    subs.push_back(proc->FingerTwoHoldStarted.Subscribe([this](eng::Vec2) { events.push_back("hold2"); }));
    subs.push_back(proc->FingerTwoHoldReleased.Subscribe([this] { events.push_back("holdup2"); }));
    // Positions may arrive on many frames in a row, so a run of them is recorded as a single
    // move1. A different event in between starts a new run. This keeps the expected lists
    // independent of the number of frames.
    subs.push_back(proc->FirstTouchPosition.Subscribe([this](eng::Vec2) {
      if (events.empty() || events.back() != "move1") events.push_back("move1");
    }));
  }
};

TEST_F(GesturesTest, AShortPressIsATapAndALongOneAHold) {
  struct Case {
    double upAt;
    std::vector<std::string> want;
    const char* label;
  };
  const Case cases[] = {
      {0.2, {"tap1"}, "Tap Released Finger 1"},
      {0.8, {"hold1", "move1", "holdup1"}, "Hold Released Finger 1"},  // still frames count as positions
  };
  for (const Case& c : cases) {
    Fingers f;
    engine.Frame(kGestureDt);
    // Engine time runs on from one case to the next, so the script times are counted from now
    // rather than from zero.
    const double t0 = eng::Time::time() + 0.05;
    At(t0, K::TouchDown, {100, 100});
    At(t0 + c.upAt, K::TouchUp, {100, 100});
    Play();
    EXPECT_EQ(f.events, c.want) << c.upAt;
    EXPECT_EQ(f.label->text, c.label);
    EXPECT_FALSE(f.proc->fingerOnePressed);
    EXPECT_FALSE(f.proc->fingerOneHold);
    // The callbacks point into f, which dies at the end of this pass, and a surviving processor
    // would also react to the next case's touches. The object is therefore destroyed here and a
    // frame is run before the next case.
    engine.Destroy(f.proc->gameObject());
    engine.Frame(kGestureDt);
  }
}

TEST_F(GesturesTest, ASecondFingerIsTrackedWhileTheFirstHoldsAndMovesOn) {
  Fingers f;
  engine.Frame(kGestureDt);
  At(0.1, K::TouchDown, {100, 100}, 0);
  At(0.6, K::TouchMove, {150, 120}, 0);  // finger one holds, its moves are forwarded
  At(0.7, K::TouchDown, {400, 400}, 1);  // a quick second finger: a tap
  At(0.8, K::TouchUp, {400, 400}, 1);
  At(0.9, K::TouchDown, {500, 500}, 1);  // a second finger that stays: a hold
  At(1.0, K::TouchUp, {150, 120}, 0);    // finger one lifted first
  At(1.6, K::TouchUp, {500, 500}, 1);
  Play();
  // Finger two keeps its role after finger one is lifted.
  const std::vector<std::string> want = {"hold1", "move1", "tap2", "move1", "holdup1", "hold2", "holdup2"};
  EXPECT_EQ(f.events, want);
}

TEST_F(GesturesTest, TheMouseRoutineCountsTheLeftButtonAsTheFirstFingerAndTheRightAsTheSecond) {
  // Stops the mouse from being fed in as a finger, so the tracker's own mouse routine, switched on
  // below, is what gets tested.
  input->SetMouseAsTouch(false);
  Fingers f;
  f.track->useMouse = true;
  engine.Frame(kGestureDt);
  At(0.1, K::MouseDown, {100, 100}, 0);
  At(0.2, K::MouseDown, {100, 100}, 1);
  At(0.3, K::MouseUp, {100, 100}, 1);
  At(0.9, K::MouseUp, {100, 100}, 0);
  Play();
  // The right button is down from 0.2 to 0.3, a tap that ends before the left button, down since
  // 0.1, has been held for 0.3 s. So tap2 comes before hold1.
  const std::vector<std::string> want = {"tap2", "hold1", "move1", "holdup1"};
  EXPECT_EQ(f.events, want);
  EXPECT_FALSE(f.track->gotInitialPoint);
  EXPECT_FALSE(f.track->isDown);
}

TEST_F(GesturesTest, TapModeRejectsDriftingPressesAndSpacesTapsApart) {
  auto* tap = eng::GameObject::Create("tap")->AddComponent<TapGesture>();
  tap->maxTapTime = 0.5f;
  // The third press starts at 1.2, just 0.1 s after the accepted tap ended, and is dropped. The
  // fourth starts at 2.0, 0.9 s after it, and counts.
  tap->minTimeBetweenTouches = 0.5f;
  std::vector<eng::Vec2> taps;
  auto sub = tap->TapReceived.Subscribe([&](eng::Vec2 p, int) { taps.push_back(p); });
  At(0.1, K::TouchDown, {100, 100});
  At(0.2, K::TouchMove, {103, 125});  // drifts 25 px up: not a tap
  At(0.3, K::TouchUp, {103, 125});
  At(1.0, K::TouchDown, {200, 200});  // a tap
  // Ends 4 and 6 px from where it began, which is still within the drift a tap may have.
  At(1.1, K::TouchUp, {204, 206});
  At(1.2, K::TouchDown, {300, 300});  // too soon after the last one
  At(1.3, K::TouchUp, {300, 300});
  At(2.0, K::TouchDown, {400, 400});
  At(2.1, K::TouchUp, {400, 400});
  Play();
  ASSERT_EQ(taps.size(), 2u);
  EXPECT_EQ(taps[0], eng::Vec2(200, 200)) << "a tap reports where it began";
  EXPECT_EQ(taps[1], eng::Vec2(400, 400));
}

TEST_F(GesturesTest, TouchModeTapsOnTheBeginningAndEndsOnTheRelease) {
  auto* tap = eng::GameObject::Create("tap")->AddComponent<TapGesture>();
  // In this mode neither the 200 px move nor the 0.4 s press matters: the beginning raises
  // TapReceived once and the release raises TapEnded once.
  tap->IsTouch = true;
  int began = 0, ended = 0;
  auto a = tap->TapReceived.Subscribe([&](eng::Vec2, int) { ++began; });
  auto b = tap->TapEnded.Subscribe([&](eng::Vec2, int) { ++ended; });
  At(0.1, K::TouchDown, {100, 100});
  At(0.3, K::TouchMove, {300, 100});
  At(0.5, K::TouchUp, {300, 100});
  Play();
  EXPECT_EQ(began, 1);
  EXPECT_EQ(ended, 1);
}

TEST_F(GesturesTest, DragStepsNeedTheMinimumDistanceAndEndOnTheRelease) {
  auto* drag = eng::GameObject::Create("drag")->AddComponent<DragGesture>();
  std::vector<DragGestureArgs> steps;
  std::vector<eng::Vec2> ends;
  auto a = drag->DragStarted.Subscribe([&](const DragGestureArgs& g) { steps.push_back(g); });
  auto b = drag->DragEnded.Subscribe([&](eng::Vec2 p) { ends.push_back(p); });
  At(0.1, K::TouchDown, {100, 100});
  At(0.2, K::TouchMove, {106, 104});  // short in both axes: nothing
  At(0.3, K::TouchMove, {100, 140});  // 40 up
  At(0.4, K::TouchUp, {100, 140});
  Play();
  // The finger rests at (100, 140) until 0.4 without raising a second step. The ignored move to
  // (106, 104) has not shifted the start, so the distance is measured from (100, 100).
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].startPosition, eng::Vec2(100, 100));
  EXPECT_EQ(steps[0].endPosition, eng::Vec2(100, 140));
  EXPECT_FLOAT_EQ(steps[0].distance, 40);
  EXPECT_EQ(steps[0].directionFromStartPosition, eng::Vec2(0, -1)) << "from the end back towards the start";
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0], eng::Vec2(100, 140));
  EXPECT_FALSE(drag->args) << "the drag's arguments are dropped at its end";
}

TEST_F(GesturesTest, SwipesOfEitherAxisAreReportedAndShortOnesAreNot) {
  struct Case {
    eng::Vec2 to;
    bool reported;
  };
  // From (100, 100) the first two travel 200 px along one axis. The last goes 8 right and 5 down,
  // about 9.4 px, too short to report.
  const Case cases[] = {{{100, 300}, true}, {{300, 100}, true}, {{108, 95}, false}};
  for (const Case& c : cases) {
    auto* swipe = eng::GameObject::Create("swipe")->AddComponent<SwipeGesture>();
    std::vector<SwipeGestureArgs> got;
    auto sub = swipe->SwipeReceived.Subscribe([&](SwipeGesture*, const SwipeGestureArgs& a) { got.push_back(a); });
    const double t0 = eng::Time::time() + 0.05;
    At(t0, K::TouchDown, {100, 100});
    At(t0 + 0.1, K::TouchMove, c.to);
    At(t0 + 0.2, K::TouchUp, c.to);
    Play();
    ASSERT_EQ(got.size(), c.reported ? 1u : 0u) << c.to.x << "," << c.to.y;
    if (c.reported) {
      // The direction points from the end back to the start, as it does for drags: a swipe to
      // (100, 300) gives d = (0, -200), distance 200 and direction (0, -1).
      const eng::Vec2 d = eng::Vec2(100, 100) - c.to;
      EXPECT_FLOAT_EQ(got[0].distance, glm::length(d));
      EXPECT_NEAR(got[0].direction.x, d.x / glm::length(d), 1e-6f);
      EXPECT_NEAR(got[0].direction.y, d.y / glm::length(d), 1e-6f);
    }
    // Keeps this recogniser, whose callback writes to the local got, from seeing the next case's
    // touches.
    engine.Destroy(swipe->gameObject());
    engine.Frame(kGestureDt);
  }
}

TEST_F(GesturesTest, TheMouseRoutinesTapDragSwipeAndTouchWithTheLeftButton) {
  // Has to come before the components are added, since useMouse already holds its value once
  // AddComponent returns.
  input->SetMouseAsTouch(false);
  eng::GameObject* g = eng::GameObject::Create("gestures");
  auto* tap = g->AddComponent<TapGesture>();
  auto* drag = g->AddComponent<DragGesture>();
  auto* swipe = g->AddComponent<SwipeGesture>();
  auto* touch = g->AddComponent<TouchGesture>();
  EXPECT_TRUE(tap->useMouse) << "a desktop whose mouse is not a finger reads the mouse";
  int taps = 0, drags = 0, dragEnds = 0, swipes = 0, touches = 0, finger = 0;
  auto s1 = tap->TapReceived.Subscribe([&](eng::Vec2, int id) {
    ++taps;
    finger = id;
  });
  auto s2 = drag->DragStarted.Subscribe([&](const DragGestureArgs&) { ++drags; });
  auto s3 = drag->DragEnded.Subscribe([&](eng::Vec2) { ++dragEnds; });
  auto s4 = swipe->SwipeReceived.Subscribe([&](SwipeGesture*, const SwipeGestureArgs&) { ++swipes; });
  auto s5 = touch->TouchReceived.Subscribe([&](eng::Vec2) { ++touches; });
  At(0.1, K::MouseDown, {100, 100});
  At(0.2, K::MouseMove, {100, 200});
  At(0.3, K::MouseUp, {100, 200});
  Play();
  EXPECT_EQ(taps, 1) << "tap mode fires on the release";
  // A tap made with the mouse carries -1 in place of a finger id.
  EXPECT_EQ(finger, -1);
  // The number of steps depends on how the frames sample the movement, so just a lower bound is
  // checked; the end is raised once.
  EXPECT_GE(drags, 1);
  EXPECT_EQ(dragEnds, 1);
  EXPECT_EQ(swipes, 1);
  EXPECT_EQ(touches, 1);
  // With the mouse fed as a finger (the desktop default) the recognisers read touches.
  input->SetMouseAsTouch(true);
  EXPECT_FALSE(eng::GameObject::Create("t")->AddComponent<TouchGesture>()->useMouse);
}

TEST_F(GesturesTest, TheListenerFollowsASingleTouchInTheWorldAndTheViewport) {
  eng::GameObject* camObj = eng::GameObject::Create("cam");
  camObj->transform()->SetPosition({0, 0, -10});
  camObj->AddComponent<eng::Camera>();
  auto* listener = eng::GameObject::Create("listener")->AddComponent<InputListener>();
  // The camera is created before the listener, and the test stops here if the listener's static
  // cam is not set, since the world positions checked below depend on it.
  ASSERT_TRUE(InputListener::cam);
  (void)listener;
  int touched = 0, held = 0, released = 0;
  auto a = InputListener::TouchScreen.Subscribe([&](eng::Vec3 p) {
    ++touched;
    EXPECT_FLOAT_EQ(p.z, InputListener::kDepth);
  });
  auto b = InputListener::HoldScreen.Subscribe([&](eng::Vec3) { ++held; });
  auto c = InputListener::ReleaseScreen.Subscribe([&](eng::Vec3) { ++released; });
  At(0.1, K::TouchDown, {360, 640});
  At(0.2, K::TouchMove, {540, 640});
  At(0.3, K::TouchUp, {540, 640});
  // Five frames cover 0.25 s, past the press at 0.1 and short of the release at 0.3. The check on
  // mouseDown also accepts a release that has already come.
  for (int i = 0; i < 5; ++i) engine.Frame(kGestureDt);
  EXPECT_EQ(touched, 1);
  EXPECT_TRUE(InputListener::mouseDown || released == 1);
  Play();
  EXPECT_GE(held, 1);
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(InputListener::mouseDown);
  EXPECT_NEAR(InputListener::InputViewportPositionStart.x, 0.5f, 1e-4f);
  // The finger moves from x = 360 to 540, and 180 of 720 px is 0.25 of the viewport; y stays at
  // 640, so its change is 0.
  EXPECT_NEAR(InputListener::InputViewportPositionChange.x, 0.25f, 1e-4f);
  EXPECT_NEAR(InputListener::InputViewportPositionChange.y, 0.0f, 1e-4f);
  EXPECT_GT(InputListener::InputWorldPositionChange.x, 0.0f) << "right on the screen is +x in the world";
  // The stored world position lies at z = 0, while the position passed to TouchScreen carries
  // kDepth.
  EXPECT_FLOAT_EQ(InputListener::InputWorldPosition.z, 0.0f);
}

TEST_F(GesturesTest, KeysSendTheirDirectionAndOneZeroAfterTheLastIsLetGo) {
  auto* keys = eng::GameObject::Create("keys")->AddComponent<KeyboardInput>();
  std::vector<eng::Vec2> sent;
  keys->RegisteredActions = [&](eng::Vec2 v) { sent.push_back(v); };
  // Both keys go down at the same script time, so the first direction sent already combines them:
  // up gives y = 1 and right gives x = -1.
  Key(0.1, K::KeyDown, eng::Key::Up);
  Key(0.1, K::KeyDown, eng::Key::Right);
  Key(0.2, K::KeyUp, eng::Key::Up);
  Key(0.2, K::KeyUp, eng::Key::Right);
  Play();
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent.front(), eng::Vec2(-1, 1)) << "up is +y, right is −x";
  EXPECT_EQ(sent.back(), eng::Vec2(0, 0));
  // Play runs more frames after the keys are let go, so a zero repeated on every idle frame would
  // show up as the second-to-last entry.
  EXPECT_NE(sent[sent.size() - 2], eng::Vec2(0, 0)) << "exactly one zero follows the release";
}

TEST_F(GesturesTest, TheControllerSendsItsStickOnChangeOnlyWhileConnected) {
  auto* pad = eng::GameObject::Create("pad")->AddComponent<USBControllerTracker>();
  std::vector<std::pair<eng::Vec2, float>> sent;
  int presses = 0;
  pad->directionalInput = [&](eng::Vec2 d, float m) { sent.emplace_back(d, m); };
  pad->button1Press = [&] { ++presses; };
  Key(0.1, K::KeyDown, eng::Key::Up);  // no controller: the tracker stays quiet
  Key(0.2, K::KeyUp, eng::Key::Up);
  eng::InputEvent added;
  added.kind = K::ControllerAdded;
  added.text = "pad";
  // The axis and button events below carry the same device number, which ties them to this
  // controller.
  added.device = 7;
  script->Add(0.3, added);
  eng::InputEvent axis;
  axis.kind = K::ControllerAxis;
  axis.device = 7;
  axis.id = static_cast<int>(eng::ControllerAxis::LeftY);
  axis.value = -1.0f;  // the stick pushed up
  script->Add(0.4, axis);
  eng::InputEvent south;
  south.kind = K::ControllerButtonDown;
  south.device = 7;
  south.id = static_cast<int>(eng::ControllerButton::South);
  script->Add(0.5, south);
  Play();
  ASSERT_FALSE(sent.empty());
  // The direction arrives as a unit vector and the strength of the push separately, as the second
  // value.
  EXPECT_NEAR(glm::length(sent.back().first), 1.0f, 1e-4f);
  EXPECT_GT(sent.back().second, 0.5f);
  // Compares direction times magnitude, so a change in either one counts as new, while a stick
  // held still must not be sent again.
  for (size_t i = 1; i < sent.size(); ++i)
    EXPECT_NE(sent[i].first * sent[i].second, sent[i - 1].first * sent[i - 1].second);
  // The script never releases the button, and holding it down still counts as one press.
  EXPECT_EQ(presses, 1);
}

}  // namespace
