/*
 * Drives Input with hand-built events, scripted entries and raw SDL events, then checks what the
 * static queries report. Events wait in a queue until the next Engine::Frame, so the usual pattern
 * is push, step one frame, assert. Down and up edges, text and touch deltas describe a single
 * frame, while held keys, positions and axis values carry over. The static queries answer from the
 * live Input instance, which the fixture's engine owns; the SDL tests reuse that fixture and add
 * the translation from SDL's units and origin.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"

namespace eng {
namespace {

// A tenth of a second per frame keeps the smoothed axis steps easy to work out: a sensitivity of 3
// moves 0.3 a frame.
constexpr float kDt = 0.1f;

class InputTest : public ::testing::Test {
 protected:
  // The engine takes ownership of both systems, and the raw pointers are only borrowed from it.
  // The 720 x 1280 size is what positions are clamped to and what SDL finger coordinates are
  // scaled by.
  InputTest() {
    input = engine.AddOwnedSystem(std::make_unique<Input>());
    script = engine.AddOwnedSystem(std::make_unique<ScriptedInput>());
    input->SetScreenSize(720, 1280);
  }
  // The meaning of id depends on the kind: a finger, a mouse button, a controller axis or a
  // controller button. The device is left at its default, so tests with several controllers set it
  // themselves.
  InputEvent Ev(InputEvent::Kind k, int id = 0, Vec2 pos = {0, 0}) {
    InputEvent e;
    e.kind = k;
    e.id = id;
    e.position = pos;
    return e;
  }
  InputEvent KeyEv(InputEvent::Kind k, Key key) {
    InputEvent e;
    e.kind = k;
    e.key = key;
    return e;
  }
  Engine engine;
  Input* input;
  ScriptedInput* script;
};

TEST_F(InputTest, InstanceIsTheLiveSystem) {
  EXPECT_EQ(Input::Instance(), input);
  {
    // A second Input takes over as the live instance while it exists, and its destruction hands
    // the role back to the earlier one.
    Input inner;
    EXPECT_EQ(Input::Instance(), &inner);
  }
  EXPECT_EQ(Input::Instance(), input);
}

TEST_F(InputTest, TouchGoesThroughItsPhasesFrameByFrame) {
  // Frames are numbered from 1, so row i of the table is frame i + 1. Events arrive on frames 1, 3
  // and 5; the frames between them must read Stationary with a zero delta. The move gives (130 -
  // 100, 190 - 200) = (30, -10). The ended touch is still listed on frame 5 and gone on frame 6.
  script->AddAtFrame(1, Ev(InputEvent::TouchDown, 3, {100, 200}));
  script->AddAtFrame(3, Ev(InputEvent::TouchMove, 3, {130, 190}));
  script->AddAtFrame(5, Ev(InputEvent::TouchUp, 3, {130, 190}));
  struct Step {
    int count;
    TouchPhase phase;
    Vec2 pos, delta;
  };
  const Step steps[] = {
      {1, TouchPhase::Began, {100, 200}, {0, 0}},    {1, TouchPhase::Stationary, {100, 200}, {0, 0}},
      {1, TouchPhase::Moved, {130, 190}, {30, -10}}, {1, TouchPhase::Stationary, {130, 190}, {0, 0}},
      {1, TouchPhase::Ended, {130, 190}, {0, 0}},    {0, TouchPhase::Began, {0, 0}, {0, 0}},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    engine.Frame(kDt);
    ASSERT_EQ(Input::touchCount(), steps[i].count);
    // The last row expects no touch, so its phase and positions are mere filler and must not be
    // compared.
    if (steps[i].count == 0) continue;
    Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.fingerId, 3);
    EXPECT_EQ(t.phase, steps[i].phase);
    EXPECT_EQ(t.position, steps[i].pos);
    EXPECT_EQ(t.deltaPosition, steps[i].delta);
  }
  EXPECT_TRUE(script->finished());
}

TEST_F(InputTest, TapWithinOneFrameStillShowsBeganThenEnded) {
  // Both events are queued before the first frame. The release is held back to the second frame,
  // as otherwise code polling once per frame would miss the Began phase.
  input->Push(Ev(InputEvent::TouchDown, 0, {10, 10}));
  input->Push(Ev(InputEvent::TouchUp, 0, {10, 10}));
  engine.Frame(kDt);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  engine.Frame(kDt);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  engine.Frame(kDt);
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, TwoFingersKeepTheirIdsAndMoveInOneFrameSums) {
  input->Push(Ev(InputEvent::TouchDown, 0, {10, 10}));
  input->Push(Ev(InputEvent::TouchDown, 1, {500, 500}));
  engine.Frame(kDt);
  // Two moves of finger 1 merge into one delta: 10 + 10 = 20 in x and 0 + 5 = 5 in y. Finger 0 got
  // no event in this frame and so reads Stationary.
  input->Push(Ev(InputEvent::TouchMove, 1, {510, 500}));
  input->Push(Ev(InputEvent::TouchMove, 1, {520, 505}));
  engine.Frame(kDt);
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(1).deltaPosition, Vec2(20, 5));
}

TEST_F(InputTest, OutOfRangeTouchGivesADefaultTouch) {
  // No touch exists here, so any index is out of range; the query returns a default touch instead
  // of failing.
  Touch t = Input::GetTouch(4);
  EXPECT_EQ(t.fingerId, 0);
  EXPECT_EQ(t.position, Vec2(0, 0));
}

TEST_F(InputTest, MouseLeftButtonActsAsFingerZero) {
  input->Push(Ev(InputEvent::MouseDown, 0, {50, 60}));
  engine.Frame(kDt);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);

  input->Push(Ev(InputEvent::MouseMove, 0, {70, 60}));
  engine.Frame(kDt);
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(70, 60));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(20, 0));

  // Ev fills in (0, 0) as the position. Clearing hasPosition makes Input ignore it, so the touch
  // ends at the last known place, (70, 60).
  InputEvent up = Ev(InputEvent::MouseUp);
  up.hasPosition = false;
  input->Push(up);
  engine.Frame(kDt);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(70, 60));
  engine.Frame(kDt);
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, MouseIsNoTouchWhenSwitchedOffAndRightButtonNeverIs) {
  // Sent while the mouse still acts as a touch, which shows that this button makes none even then.
  // Its button state is tracked all the same.
  input->Push(Ev(InputEvent::MouseDown, 1, {5, 5}));
  engine.Frame(kDt);
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_EQ(Input::touchCount(), 0);
  // The switch affects only the touch made from the left button; GetMouseButton(0) goes on
  // reporting the press.
  input->SetMouseAsTouch(false);
  input->Push(Ev(InputEvent::MouseDown, 0, {5, 5}));
  engine.Frame(kDt);
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, KeysReportDownHeldUp) {
  input->Push(KeyEv(InputEvent::KeyDown, Key::Escape));
  engine.Frame(kDt);
  EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
  EXPECT_TRUE(Input::GetKey(Key::Escape));
  input->Push(KeyEv(InputEvent::KeyDown, Key::Escape));  // a repeat changes nothing
  engine.Frame(kDt);
  EXPECT_FALSE(Input::GetKeyDown(Key::Escape));
  EXPECT_TRUE(Input::GetKey(Key::Escape));
  input->Push(KeyEv(InputEvent::KeyUp, Key::Escape));
  engine.Frame(kDt);
  EXPECT_TRUE(Input::GetKeyUp(Key::Escape));
  EXPECT_FALSE(Input::GetKey(Key::Escape));
  engine.Frame(kDt);
  // The up edge lasts one frame, just as the down edge does.
  EXPECT_FALSE(Input::GetKeyUp(Key::Escape));
}

TEST_F(InputTest, RawAxesFromKeysAndStickWithDeadZone) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    float stickX, stickY;
    float horizontal, vertical;
  };
  // The stick figures fit a dead zone of 0.2 with the rest stretched to the full range: 0.6 gives
  // (0.6 - 0.2) / (1 - 0.2) = 0.5, while 0.15 and -0.19 fall inside and read 0. Opposite keys
  // cancel even across the arrow and letter sets.
  const Case cases[] = {
      {"right arrow", {Key::Right}, 0, 0, 1, 0},
      {"A", {Key::A}, 0, 0, -1, 0},
      {"left and right cancel", {Key::Left, Key::Right}, 0, 0, 0, 0},
      {"W and down arrow cancel", {Key::W, Key::Down}, 0, 0, 0, 0},
      {"up arrow", {Key::Up}, 0, 0, 0, 1},
      {"S", {Key::S}, 0, 0, 0, -1},
      {"stick inside dead zone", {}, 0.15f, -0.19f, 0, 0},
      {"stick rescaled past dead zone", {}, 0.6f, -0.6f, 0.5f, -0.5f},
      {"stick full", {}, -1, 1, -1, 1},
      {"key beats stick", {Key::D}, -1, 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own engine and Input, since keys and stick values would otherwise stay
    // held into the next case. The new Input is the live instance until the end of the loop body.
    Engine e;
    auto* in = e.AddOwnedSystem(std::make_unique<Input>());
    for (Key k : c.keys) in->Push(KeyEv(InputEvent::KeyDown, k));
    // Axis 0 feeds Horizontal and axis 1 feeds Vertical. Both are sent in the key cases too, with
    // zero where the stick is at rest.
    for (auto [axis, v] : {std::pair{0, c.stickX}, std::pair{1, c.stickY}}) {
      InputEvent a = Ev(InputEvent::ControllerAxis, axis);
      a.value = v;
      in->Push(a);
    }
    e.Frame(kDt);
    EXPECT_NEAR(Input::GetAxisRaw("Horizontal"), c.horizontal, 1e-5);
    EXPECT_NEAR(Input::GetAxisRaw("Vertical"), c.vertical, 1e-5);
  }
  // An unknown axis name reads as zero rather than raising an error.
  EXPECT_EQ(Input::GetAxisRaw("Sideways"), 0.0f);
}

TEST_F(InputTest, SmoothedAxisMovesTowardRawAtAFixedRate) {
  input->SetAxisSensitivity(3.0f);
  input->Push(KeyEv(InputEvent::KeyDown, Key::Right));
  // Each frame adds 3.0 * 0.1 = 0.3, and the fourth step stops at 1.0 instead of reaching 1.2. The
  // raw axis is at 1 from the first frame.
  const float rising[] = {0.3f, 0.6f, 0.9f, 1.0f, 1.0f};
  for (float expected : rising) {
    engine.Frame(kDt);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), expected, 1e-5);
  }
  // Reversing starts from zero rather than sliding back through the old side.
  input->Push(KeyEv(InputEvent::KeyUp, Key::Right));
  // Both key changes land in the same frame. The result is 0 - 0.3 = -0.3, not 1.0 - 0.3 = 0.7.
  input->Push(KeyEv(InputEvent::KeyDown, Key::Left));
  engine.Frame(kDt);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.3f, 1e-5);
  // With no key held the value returns to zero at the same rate: -0.3 + 0.3 = 0.
  input->Push(KeyEv(InputEvent::KeyUp, Key::Left));
  engine.Frame(kDt);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.0f, 1e-5);
}

TEST_F(InputTest, Fire1FromSpaceMouseAndControllerSouth) {
  input->Push(KeyEv(InputEvent::KeyDown, Key::Space));
  engine.Frame(kDt);
  EXPECT_TRUE(Input::GetButtonDown("Fire1"));
  input->Push(KeyEv(InputEvent::KeyUp, Key::Space));
  engine.Frame(kDt);
  EXPECT_TRUE(Input::GetButtonUp("Fire1"));
  EXPECT_FALSE(Input::GetButton("Fire1"));
  // No ControllerAdded event came first; the press still registers on controller 0. Space was
  // released a frame earlier, so this counts as a fresh Fire1 press.
  input->Push(Ev(InputEvent::ControllerButtonDown, static_cast<int>(ControllerButton::South)));
  engine.Frame(kDt);
  EXPECT_TRUE(Input::GetButtonDown("Fire1"));
  EXPECT_TRUE(Input::GetControllerButton(0, ControllerButton::South));
  EXPECT_FALSE(Input::GetButton("Jump"));
}

TEST_F(InputTest, ControllersConnectAndDisconnectByInstanceId) {
  InputEvent add = Ev(InputEvent::ControllerAdded);
  // Events name a controller by its instance id, while the queries take its place in connection
  // order: id 7 becomes index 0 and id 9 index 1.
  add.device = 7;
  add.text = "Pad Seven";
  input->Push(add);
  add.device = 9;
  add.text = "Pad Nine";
  input->Push(add);
  engine.Frame(kDt);
  EXPECT_EQ(Input::GetJoystickNames(), (std::vector<std::string>{"Pad Seven", "Pad Nine"}));
  InputEvent axis = Ev(InputEvent::ControllerAxis, 0);
  axis.device = 9;  // the second pad does not steer
  axis.value = 1;
  input->Push(axis);
  engine.Frame(kDt);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
  EXPECT_EQ(Input::GetControllerAxis(1, ControllerAxis::LeftX), 1.0f);
  // Removing id 7 moves id 9 up to index 0. Its stick value was kept, so it now steers Horizontal
  // with no new axis event.
  InputEvent remove = Ev(InputEvent::ControllerRemoved);
  remove.device = 7;
  input->Push(remove);
  engine.Frame(kDt);
  EXPECT_EQ(Input::GetJoystickNames(), (std::vector<std::string>{"Pad Nine"}));
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
  EXPECT_FALSE(input->RumbleFirstController(1, 1, 10));  // a scripted pad has no motor
}

TEST_F(InputTest, TypedTextLastsOneFrame) {
  // Text events within one frame are joined in arrival order, and the next frame starts with an
  // empty string.
  InputEvent t = Ev(InputEvent::TextInput);
  t.text = "ab";
  input->Push(t);
  t.text = "c";
  input->Push(t);
  engine.Frame(kDt);
  EXPECT_EQ(Input::inputString(), "abc");
  engine.Frame(kDt);
  EXPECT_EQ(Input::inputString(), "");
}

TEST_F(InputTest, PositionsAreClampedToTheScreen) {
  // Each coordinate is clamped on its own: -20 becomes 0 and 5000 becomes 1280, the screen height
  // itself being allowed.
  input->Push(Ev(InputEvent::TouchDown, 0, {-20, 5000}));
  engine.Frame(kDt);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(0, 1280));
}

// A plain TEST, because the InputTest fixture would create an Input. The assertion on Instance
// guards that precondition before the idle values are checked.
TEST(InputNoSystem, StaticQueriesReadAsIdle) {
  ASSERT_EQ(Input::Instance(), nullptr);
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_TRUE(Input::touches().empty());
  EXPECT_FALSE(Input::GetKey(Key::Escape));
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  EXPECT_TRUE(Input::GetJoystickNames().empty());
}

TEST(KeyNames, RoundTripAndAliases) {
  // Walks the enum by number from 1 up to Count, so a key added before Count is checked without
  // changing this test, and it fails if that key's name does not map back.
  for (int k = 1; k < static_cast<int>(Key::Count); ++k)
    EXPECT_EQ(KeyFromName(KeyName(static_cast<Key>(k))), static_cast<Key>(k)) << KeyName(static_cast<Key>(k));
  EXPECT_EQ(KeyFromName("escape"), Key::Escape);
  EXPECT_EQ(KeyFromName("Back"), Key::Escape);
  EXPECT_EQ(KeyFromName("7"), Key::Num7);
  EXPECT_EQ(KeyFromName("Hyper"), Key::Unknown);
}

class SdlInputTest : public InputTest {
 protected:
  // SDL_Event is a union, so only the member that belongs to the type may be filled in. Zeroing it
  // first leaves the mouse id at 0, which keeps the event from looking like one made from a touch.
  SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.x = x;
      e.button.y = y;
      e.button.button = button;
    }
    return e;
  }
};

TEST_F(SdlInputTest, MouseYIsFlippedToBottomLeftOrigin) {
  // SDL counts y down from the top; with a height of 1280 it becomes 1280 - 1000 = 280.
  input->HandleSdlEvent(Mouse(SDL_MOUSEBUTTONDOWN, 100, 1000), 1280);
  engine.Frame(kDt);
  EXPECT_EQ(Input::mousePosition(), Vec2(100, 280));
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(100, 280));
}

TEST_F(SdlInputTest, MouseEventsMadeFromTouchesAreDropped) {
  SDL_Event e = Mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  // SDL marks mouse events it makes from touches with this id. The finger event arrives as well,
  // so queuing both would count one finger twice.
  e.button.which = SDL_TOUCH_MOUSEID;
  input->HandleSdlEvent(e, 1280);
  EXPECT_EQ(input->pendingEventCount(), 0);
}

TEST_F(SdlInputTest, FingersAreScaledToPixelsAndNumberedFromOne) {
  // SDL gives finger positions as fractions from the top left: x is 0.5 * 720 = 360 and y is (1 -
  // 0.25) * 1280 = 960. The large SDL finger id is replaced by a small number.
  SDL_Event e{};
  e.type = SDL_FINGERDOWN;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = 123456;
  e.tfinger.x = 0.5f;
  e.tfinger.y = 0.25f;
  input->HandleSdlEvent(e, 1280);
  engine.Frame(kDt);
  ASSERT_EQ(Input::touchCount(), 1);
  // Finger 0 is kept for the mouse while it acts as a touch.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(360, 960));
  // Reuses the same event so that the touch and finger ids match those of the press; the release
  // is paired with its touch through them.
  e.type = SDL_FINGERUP;
  input->HandleSdlEvent(e, 1280);
  engine.Frame(kDt);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
}

TEST_F(SdlInputTest, KeysTextAndControllerAxes) {
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.keysym.sym = SDLK_AC_BACK;
  input->HandleSdlEvent(k, 1280);
  k.key.keysym.sym = SDLK_w;
  input->HandleSdlEvent(k, 1280);
  k.key.keysym.sym = SDLK_F12;  // not a key the game knows
  input->HandleSdlEvent(k, 1280);
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  std::snprintf(t.text.text, sizeof t.text.text, "%s", "hi");
  input->HandleSdlEvent(t, 1280);
  SDL_Event a{};
  a.type = SDL_CONTROLLERAXISMOTION;
  a.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
  a.caxis.value = 32767;  // SDL: stick pulled back
  input->HandleSdlEvent(a, 1280);
  // Back, W, the text and the axis are queued; F12 is dropped on arrival. The back key arrives as
  // Escape, and the stick's y sign is flipped so that pulling back reads -1.
  EXPECT_EQ(input->pendingEventCount(), 4);
  engine.Frame(kDt);
  EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
  EXPECT_TRUE(Input::GetKey(Key::W));
  EXPECT_EQ(Input::inputString(), "hi");
  EXPECT_FLOAT_EQ(Input::GetControllerAxis(0, ControllerAxis::LeftY), -1.0f);
}

}  // namespace
}  // namespace eng
