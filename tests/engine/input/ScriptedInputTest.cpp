/*
 * Loads JSON scripts into ScriptedInput and checks that each entry reaches Input on the frame it
 * falls due. Loading checks and queues the entries; Engine::Frame then releases the due ones, and
 * their effect shows in the static Input queries after that same frame. The tests also cover entry
 * order, the choice of clock, custom types, loading from a file and scripts that are refused.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/input/ScriptedInput.h"

namespace eng {
namespace {

// With this step an entry at time t falls due on frame t / 0.1, so t = 0.3 is the third frame.
constexpr float kScriptDt = 0.1f;

class ScriptedInputTest : public ::testing::Test {
 protected:
  ScriptedInputTest() {
    input = engine.AddOwnedSystem(std::make_unique<Input>());
    script = engine.AddOwnedSystem(std::make_unique<ScriptedInput>());
    input->SetScreenSize(720, 1280);
  }
  Engine engine;
  Input* input;
  ScriptedInput* script;
};

TEST_F(ScriptedInputTest, JsonScriptDrivesTouchesKeysAndAxesAtTheirTimes) {
  // Normalized coordinates are scaled by the screen size: 0.5 * 720 = 360 and 0.25 * 1280 = 320,
  // with no flip of y. The later entries name no finger and still act on finger 0.
  script->LoadText(R"([
    {"t": 0.3, "type": "touch_down", "x": 0.5, "y": 0.25, "normalized": true, "finger": 0},
    {"t": 0.5, "type": "touch_move", "x": 400, "y": 300},
    {"t": 0.7, "type": "touch_up"},
    {"t": 1.0, "type": "key_down", "key": "Escape"},
    {"t": 1.1, "type": "key_up", "key": "Escape"},
    {"t": 1.2, "type": "axis", "axis": 0, "value": -1}
  ])");
  EXPECT_EQ(script->remaining(), 6u);
  engine.RunFrames(2, kScriptDt);  // t = 0.2
  EXPECT_EQ(Input::touchCount(), 0);
  engine.Frame(kScriptDt);  // t = 0.3: due this very frame
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(360, 320));
  engine.RunFrames(2, kScriptDt);  // t = 0.5
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(400, 300));
  engine.RunFrames(2, kScriptDt);  // t = 0.7
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(400, 300));  // an up without x/y keeps the last position
  engine.RunFrames(3, kScriptDt);                          // t = 1.0
  EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
  engine.Frame(kScriptDt);
  EXPECT_TRUE(Input::GetKeyUp(Key::Escape));
  engine.Frame(kScriptDt);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);
  EXPECT_TRUE(script->finished());
}

TEST_F(ScriptedInputTest, EntriesOutOfOrderAreSortedAndTiesKeepScriptOrder) {
  // Sorting by time must be stable: both entries at 0.1 apply in one frame, and the down has to
  // come before its move. The move shifts the new touch to (5, 1), but its phase stays Began for
  // that frame.
  script->LoadText(R"([
    {"t": 0.2, "type": "touch_up", "finger": 2},
    {"t": 0.1, "type": "touch_down", "x": 1, "y": 1, "finger": 2},
    {"t": 0.1, "type": "touch_move", "x": 5, "y": 1, "finger": 2}
  ])");
  engine.Frame(kScriptDt);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(5, 1));
  engine.Frame(kScriptDt);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
}

TEST_F(ScriptedInputTest, FrameNumberedEntriesAndUnscaledClock) {
  script->SetClock(ScriptedInput::Clock::UnscaledTime);
  engine.time().timeScale = 0;  // a paused game must not hold an unscaled script
  // The two entries use different measures: A waits for the second frame, whatever the clock says,
  // and B for 0.3 s of unscaled time, which is the third frame.
  script->LoadText(R"([{"frame": 2, "type": "key_down", "key": "A"}, {"t": 0.3, "type": "key_down", "key": "B"}])");
  engine.Frame(kScriptDt);
  EXPECT_FALSE(Input::GetKey(Key::A));
  engine.Frame(kScriptDt);
  EXPECT_TRUE(Input::GetKeyDown(Key::A));
  engine.Frame(kScriptDt);
  EXPECT_TRUE(Input::GetKeyDown(Key::B));
}

TEST_F(ScriptedInputTest, BadEntriesAreReportedWithTheirIndexAndNothingIsAdded) {
  // The entry field is the zero-based index the error must report, or -1 when the script as a
  // whole cannot be read as a list. The message is a fragment looked for in the error text, not
  // the full wording.
  struct Case {
    const char* script;
    int entry;
    const char* message;
  };
  // The second script has a valid entry before the bad one, which shows that loading is all or
  // nothing. Its "click" type is unknown here because this test registers no handler for it.
  const Case cases[] = {
      {R"({"t": 1})", -1, "JSON list"},
      {R"([{"t": 0, "type": "key_down", "key": "A"}, {"t": 1, "type": "click", "widget": "Play"}])", 1,
       "unknown input type 'click'"},
      {R"([{"type": "touch_down", "x": 1, "y": 1}])", 0, "\"t\""},
      {R"([{"t": 1, "frame": 3, "type": "touch_up"}])", 0, "exactly one"},
      {R"([{"t": -1, "type": "touch_up"}])", 0, "negative"},
      {R"([{"t": 1, "type": "key_down", "key": "Hyper"}])", 0, "unknown key 'Hyper'"},
      {R"([{"t": 1, "type": "axis", "axis": 0, "value": 2}])", 0, "[-1, 1]"},
      {R"([{"t": 1, "type": "axis", "axis": "Wheel", "value": 0}])", 0, "unknown axis"},
      {R"([{"t": 1, "type": "touch_down", "x": "left", "y": 1}])", 0, "\"x\" must be a number"},
      {R"([{"t": 1, "type": "touch_move"}])", 0, "missing \"x\""},
      {R"([{"t": 1, "type": "mouse_down", "x": 1, "y": 1, "button": 5}])", 0, "\"button\""},
      {R"([{"t": 1}])", 0, "missing \"type\""},
      {R"([3])", 0, "object"},
      {R"([{"t": 1,)", -1, "not valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    try {
      script->LoadText(c.script);
      ADD_FAILURE() << "no error";
    } catch (const InputScriptError& e) {
      EXPECT_EQ(e.entry(), c.entry);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // Checked after every case, since the same ScriptedInput is used throughout and a leftover
    // entry would carry into the next one.
    EXPECT_EQ(script->remaining(), 0u);
  }
}

TEST_F(ScriptedInputTest, CustomTypesAreHandedTheirEntryWhenDue) {
  std::vector<std::string> clicked;
  // Registered before loading, because LoadText refuses types it does not know. The handler
  // receives the whole JSON entry and holds a reference to clicked, so no frame may release the
  // entry after this test body ends.
  script->RegisterCustomType("click", [&](const nlohmann::json& j) { clicked.push_back(j.at("widget")); });
  script->LoadText(R"([{"t": 0.2, "type": "click", "widget": "Play"}])");
  engine.Frame(kScriptDt);
  EXPECT_TRUE(clicked.empty());
  engine.Frame(kScriptDt);
  EXPECT_EQ(clicked, std::vector<std::string>{"Play"});
}

TEST_F(ScriptedInputTest, LoadsFromAFileAndReportsAMissingOne) {
  std::string path = std::string(PLUMBO_BINARY_DIR) + "/scripted_input_test.json";
  {
    // The inner scope closes the stream, which writes the text out before LoadFile opens the same
    // path.
    std::ofstream f(path);
    f << R"([{"t": 0, "type": "text", "text": "hey"}])";
  }
  script->LoadFile(path);
  engine.Frame(kScriptDt);
  EXPECT_EQ(Input::inputString(), "hey");
  // Deleting the file turns the path that just worked into a missing one; that failure uses the
  // same exception type as a bad script.
  std::remove(path.c_str());
  EXPECT_THROW(script->LoadFile(path), InputScriptError);
}

}  // namespace
}  // namespace eng
