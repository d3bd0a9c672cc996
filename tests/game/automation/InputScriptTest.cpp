// The --script files: what a valid script holds, every kind of bad entry named by its index, and a script
// played into a headless run (a finger moved about, a widget clicked by name).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "game/automation/AutomationFlags.h"
#include "game/automation/InputScript.h"
#include "tests/support/TempDir.h"

namespace {

using nlohmann::json;

// The folder is static, so every call shares it and it lives until the process exits; the returned
// path stays usable after the call.
std::string TempFile(const std::string& name, const std::string& text) {
  static test_support::TempDir dir;
  dir.Write(name, text);
  return dir.File(name);
}

// No ScriptedInput is set up here: Validate works on parsed JSON alone and returns the entries in
// the order they were written, including the one timed by frame.
TEST(InputScriptTest, AValidScriptKeepsEveryEntryWithItsTimeAndKind) {
  auto entries = input_script::Validate(json::parse(R"([
    {"t": 0.5, "type": "touch_down", "x": 100, "y": 200, "finger": 1},
    {"t": 0.75, "type": "touch_move", "x": 0.5, "y": 0.5, "normalized": true, "finger": 1},
    {"frame": 30, "type": "touch_up", "finger": 1},
    {"t": 1, "type": "key_down", "key": "Escape"},
    {"t": 1.5, "type": "axis", "axis": "LeftX", "value": -0.5},
    {"t": 2, "type": "click", "widget": "PlayButton"}
  ])"));
  // The size is asserted, not just expected, because the lines below index up to entry 5.
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0].event.kind, eng::InputEvent::TouchDown);
  EXPECT_EQ(entries[0].event.id, 1);
  EXPECT_DOUBLE_EQ(entries[0].time, 0.5);
  EXPECT_TRUE(entries[1].normalized);
  EXPECT_EQ(entries[2].frame, 30);
  EXPECT_EQ(entries[3].event.key, eng::Key::Escape);
  EXPECT_FLOAT_EQ(entries[4].event.value, -0.5f);
  // A click has no input event of its own; it travels as a type name plus its JSON fields, from
  // which the widget's name is read.
  EXPECT_EQ(entries[5].customType, "click");
  EXPECT_EQ((*entries[5].customData)["widget"], "PlayButton");
}

// One script that must be refused, with the error it must give. The name becomes part of the
// test's name, so it has to be unique and made of letters and digits.
struct BadScript {
  const char* name;
  const char* script;
  int entry;            // index the error names (-1: the whole script)
  const char* message;  // part of the error text
};

// GoogleTest finds this by argument lookup and uses it to describe the parameter; without it the
// struct would be printed as raw bytes.
void PrintTo(const BadScript& c, std::ostream* os) { *os << c.name << ": " << c.script; }

class BadScriptTest : public ::testing::TestWithParam<BadScript> {};

TEST_P(BadScriptTest, IsRefusedNamingTheEntry) {
  const BadScript& c = GetParam();
  try {
    // Parsing happens outside Validate, so each case must be well-formed JSON; a syntax error
    // would throw the JSON library's own exception, which is not caught here.
    input_script::Validate(json::parse(c.script));
    FAIL() << "accepted " << c.script;
  } catch (const eng::InputScriptError& e) {
    EXPECT_EQ(e.entry(), c.entry) << e.what();
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    // An error about the whole script carries -1 and has no entry to name, so the "entry N" text
    // is only looked for from index 0 up.
    if (c.entry >= 0) {
      EXPECT_NE(std::string(e.what()).find("entry " + std::to_string(c.entry)), std::string::npos) << e.what();
    }
  }
}

// Some cases put a valid entry before the bad one and expect index 1, which shows that the index
// is really counted and not just reported as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadScriptTest,
    ::testing::Values(
        BadScript{"NotAList", R"({"t": 1, "type": "key_down", "key": "A"})", -1, "JSON list"},
        BadScript{"EntryNotAnObject", R"([{"t": 0, "type": "key_down", "key": "A"}, 5])", 1, "must be an object"},
        BadScript{"NoTime", R"([{"type": "key_down", "key": "A"}])", 0, "exactly one of"},
        BadScript{"TimeAndFrame", R"([{"t": 1, "frame": 3, "type": "key_down", "key": "A"}])", 0, "exactly one of"},
        BadScript{"NegativeTime", R"([{"t": -1, "type": "key_down", "key": "A"}])", 0, "must not be negative"},
        BadScript{"FractionalFrame", R"([{"frame": 2.5, "type": "key_down", "key": "A"}])", 0, "whole number"},
        BadScript{"UnknownType", R"([{"t": 0, "type": "key_down", "key": "A"}, {"t": 1, "type": "jump"}])", 1,
                  "unknown input type 'jump'"},
        BadScript{"TouchWithoutPoint", R"([{"t": 0, "type": "touch_down"}])", 0, "missing \"x\" and \"y\""},
        BadScript{"NegativeFinger", R"([{"t": 0, "type": "touch_down", "x": 1, "y": 1, "finger": -2}])", 0,
                  "\"finger\""},
        BadScript{"UnknownKey", R"([{"t": 0, "type": "key_down", "key": "Hyper"}])", 0, "unknown key 'Hyper'"},
        BadScript{"AxisOutOfRange", R"([{"t": 0, "type": "axis", "axis": 0, "value": 3}])", 0, "[-1, 1]"},
        BadScript{"ClickWithoutWidget", R"([{"t": 0, "type": "key_down", "key": "A"}, {"t": 1, "type": "click"}])", 1,
                  "needs \"widget\""},
        BadScript{"ClickWidgetNotAName", R"([{"t": 1, "type": "click", "widget": 7}])", 0, "widget's name"},
        BadScript{"ClickEmptyWidget", R"([{"t": 1, "type": "click", "widget": ""}])", 0, "widget's name"},
        BadScript{"ClickBadFinger", R"([{"t": 1, "type": "click", "widget": "A", "finger": 12}])", 0,
                  "\"finger\" must be"},
        BadScript{"ClickUnknownField", R"([{"t": 1, "type": "click", "widget": "A", "x": 3}])", 0,
                  "does not take \"x\""},
        BadScript{"ClickWithoutTime", R"([{"type": "click", "widget": "A"}])", 0, "exactly one of"}),
    [](const ::testing::TestParamInfo<BadScript>& info) { return std::string(info.param.name); });

TEST(InputScriptTest, AFileThatIsNotJsonOrHasABadEntryIsRefusedWithItsName) {
  eng::ScriptedInput scripted;
  input_script::RegisterTypes(scripted);
  // The text stops inside the first object, so parsing itself fails before any entry can be
  // checked.
  const std::string broken = TempFile("broken.json", "[{\"t\": 1,");
  try {
    input_script::LoadFile(scripted, broken);
    FAIL();
  } catch (const eng::InputScriptError& e) {
    EXPECT_NE(std::string(e.what()).find(broken), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("not valid JSON"), std::string::npos) << e.what();
  }
  // Entry 0 is valid and entry 1 lacks its type, so the refusal comes after a good entry has
  // already been seen.
  const std::string bad = TempFile("bad.json", R"([{"t": 0, "type": "key_down", "key": "A"}, {"t": 1}])");
  try {
    input_script::LoadFile(scripted, bad);
    FAIL();
  } catch (const eng::InputScriptError& e) {
    EXPECT_EQ(e.entry(), 1);
    // The whole message is compared, which fixes its order: the entry's index, then the file's
    // path, then the reason.
    EXPECT_EQ(std::string(e.what()), "input script entry 1: " + bad + ": missing \"type\"");
  }
  // Both refused files went into the same ScriptedInput, so this also covers the valid entry 0 of
  // the second one.
  EXPECT_EQ(scripted.remaining(), 0u) << "nothing of a refused script is kept";
  EXPECT_THROW(input_script::LoadFile(scripted, "/nonexistent/script.json"), eng::InputScriptError);
  std::filesystem::remove(broken);
  std::filesystem::remove(bad);
}

/// A headless engine with input and a user interface, driven by StartAutomation with a script.
class ScriptRunTest : public ::testing::Test {
 protected:
  // Screen and Input are given the same 720 by 1280 size. The tests rely on it: a normalized point
  // of 0.5, 0.5 must land at 360, 640.
  void SetUp() override {
    eng::Screen::SetSize(720, 1280);
    input = engine.AddOwnedSystem(std::make_unique<eng::Input>());
    input->SetScreenSize(720, 1280);
    events = eng::EventSystem::Install(engine);
  }
  // Runs before the fixture's members are destroyed, so automation is stopped while the engine
  // still exists.
  void TearDown() override {
    StopAutomation(engine);
    for (auto& f : files) std::filesystem::remove(f);
  }
  // Returns StartAutomation's result, 0 on success. The file's number is the count of scripts
  // started so far, so a second script in one test gets its own file, and each is remembered for
  // TearDown.
  int Start(const std::string& script) {
    AutomationOptions opts;
    opts.scriptPath = TempFile("script-" + std::to_string(files.size()) + ".json", script);
    files.push_back(opts.scriptPath);
    return StartAutomation(engine, opts);
  }
  // With 0.05 s a frame, a script time of 0.1 is reached on the second frame and 0.5 on the tenth;
  // the frame counts in the tests are worked out from this step.
  static constexpr float kDt = 0.05f;
  eng::Engine engine;
  // Borrowed: the engine owns the system, so this must not be deleted.
  eng::Input* input = nullptr;
  eng::EventSystem* events = nullptr;
  std::vector<std::string> files;
};

TEST_F(ScriptRunTest, AScriptedTouchMovesAcrossTheScreenAtItsTimes) {
  ASSERT_EQ(Start(R"([
    {"t": 0.1, "type": "touch_down", "x": 100, "y": 200, "finger": 0},
    {"t": 0.3, "type": "touch_move", "x": 0.5, "y": 0.5, "normalized": true, "finger": 0},
    {"t": 0.5, "type": "touch_move", "x": 600, "y": 250, "finger": 0},
    {"t": 0.7, "type": "touch_up", "finger": 0}
  ])"),
            0);
  // One frame brings the clock to 0.05, still short of the first entry at 0.1.
  engine.Frame(kDt);
  EXPECT_EQ(eng::Input::touchCount(), 0);
  engine.Frame(kDt);  // t = 0.1: the touch goes down this very frame
  ASSERT_EQ(eng::Input::touchCount(), 1);
  EXPECT_EQ(eng::Input::GetTouch(0).phase, eng::TouchPhase::Began);
  EXPECT_EQ(eng::Input::GetTouch(0).position, eng::Vec2(100, 200));
  // No entry falls at 0.15, so the finger stays down without moving.
  engine.Frame(kDt);
  EXPECT_EQ(eng::Input::GetTouch(0).phase, eng::TouchPhase::Stationary);
  engine.RunFrames(3, kDt);  // t = 0.3
  // The normalized point scaled by the screen: 0.5 × 720 = 360 and 0.5 × 1280 = 640.
  EXPECT_EQ(eng::Input::GetTouch(0).position, eng::Vec2(360, 640));
  EXPECT_EQ(eng::Input::GetTouch(0).phase, eng::TouchPhase::Moved);
  engine.RunFrames(4, kDt);  // t = 0.5
  EXPECT_EQ(eng::Input::GetTouch(0).position, eng::Vec2(600, 250));
  engine.RunFrames(4, kDt);  // t = 0.7
  EXPECT_EQ(eng::Input::GetTouch(0).phase, eng::TouchPhase::Ended);
  // A lifted touch is still listed, as Ended, in the frame it lifts, so the count is read only
  // after further frames.
  engine.RunFrames(2, kDt);
  EXPECT_EQ(eng::Input::touchCount(), 0);
}

TEST_F(ScriptRunTest, AClickEntryPressesTheWidgetOfThatNameOnly) {
  eng::GameObject* canvasObj = eng::GameObject::Create("Canvas");
  canvasObj->AddComponent<eng::RectTransform>();
  canvasObj->AddComponent<eng::Canvas>()->scaleMode = eng::CanvasScaleMode::ConstantPixelSize;
  // The buttons are 200 wide and placed 300 apart, so they do not overlap and a press on one
  // cannot land on the other.
  auto makeButton = [&](const std::string& name, eng::Vec2 at) {
    eng::GameObject* g = eng::GameObject::Create(name, canvasObj->transform());
    g->AddComponent<eng::RectTransform>()->Set(eng::Vec2(0), eng::Vec2(0), at, eng::Vec2(200, 100));
    g->AddComponent<eng::Image>();
    return g->AddComponent<eng::Button>();
  };
  eng::Button* play = makeButton("PlayButton", eng::Vec2(100, 100));
  eng::Button* other = makeButton("ArenaButton", eng::Vec2(400, 100));
  int plays = 0, others = 0;
  play->onClick.Add([&] { ++plays; });
  other->onClick.Add([&] { ++others; });
  ASSERT_EQ(Start(R"([{"t": 0.2, "type": "click", "widget": "PlayButton"},
                      {"t": 0.6, "type": "click", "widget": "NoSuchButton"}])"),
            0);
  // Three frames reach 0.15, before the click at 0.2, so a count above 0 would mean it came too
  // early.
  engine.RunFrames(3, kDt);
  EXPECT_EQ(plays, 0);
  engine.RunFrames(4, kDt);  // pressed at 0.2, released on the next frame
  EXPECT_EQ(plays, 1);
  // Seventeen frames in all reach 0.85, well past the second click at 0.6.
  engine.RunFrames(10, kDt);  // the unknown widget is logged and clicks nothing
  EXPECT_EQ(plays, 1);
  EXPECT_EQ(others, 0);
}

// The click names no widget. Besides the non-zero result, the engine must be left without a
// ScriptedInput system, so a failed start leaves no script to play.
TEST_F(ScriptRunTest, AnInvalidScriptStopsTheStartWithAnError) {
  EXPECT_NE(Start(R"([{"t": 0.2, "type": "click"}])"), 0);
  EXPECT_EQ(engine.GetSystem<eng::ScriptedInput>(), nullptr);
}

}  // namespace
