// The trace events the automation owns: "pref" on every preference write, "log" for warnings and errors (with
// the data folder hidden), "scene" on every scene load, and the start progress written by the flags.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "../core/CoreTestSupport.h"
#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/automation/AutomationFlags.h"
#include "game/automation/StartProgress.h"
#include "game/automation/TraceHooks.h"
#include "game/core/MatchTrace.h"

namespace {

using nlohmann::json;

// Blank lines are skipped, but a line that is not valid JSON makes json::parse throw, so a
// half-written trace fails the test that reads it.
std::vector<json> Lines(const std::string& text) {
  std::vector<json> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(json::parse(line));
  return out;
}

// Keeps the order of the trace, so tests can index the result. at() throws on a line without an
// "event" field, which makes that field a requirement for every line read, not just the wanted
// ones.
std::vector<json> Events(const std::vector<json>& lines, const std::string& event) {
  std::vector<json> out;
  for (const json& l : lines)
    if (l.at("event") == event) out.push_back(l);
  return out;
}

// SetUp() only chooses the trace path; each test starts the automation itself, so it can change
// opts or register scenes first.
class TraceTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    opts.tracePath = dir.File("trace.jsonl");
  }
  void TearDown() override {
    // Runs even after a test has stopped the automation itself or after a failed start, so
    // StopAutomation() has to accept being called with nothing running. It needs the inherited
    // engine, hence it comes before the base teardown.
    StopAutomation(engine);
    CoreTest::TearDown();
  }
  // Reads the file as it stands at the moment of the call, whether or not the automation is still
  // running.
  std::vector<json> Read() {
    std::ifstream f(opts.tracePath);
    std::stringstream ss;
    ss << f.rdbuf();
    return Lines(ss.str());
  }
  AutomationOptions opts;
};

TEST_F(TraceTest, EveryPreferenceWriteIsTracedWithItsKeyTypeAndValue) {
  ASSERT_EQ(StartAutomation(engine, opts, dir.File("")), 0);
  eng::PlayerPrefs::SetInt("ChosenPlumbo", 4);
  // Advances the trace clock by 0.25 s, so the writes below carry t = 0.25 while the first one
  // keeps t = 0.0.
  engine.Frame(0.25f);
  eng::PlayerPrefs::SetFloat("ArenaUnlocked", 2.0f);
  eng::PlayerPrefs::SetString("PlayedOB", "True");
  eng::PlayerPrefs::SetInt("ChosenPlumbo", 4);  // the same value again is still a write
  StopAutomation(engine);
  // Comes after the stop, so it must add no event: the test makes five writes and expects four.
  eng::PlayerPrefs::SetInt("NotTraced", 1);

  auto prefs = Events(Read(), "pref");
  ASSERT_EQ(prefs.size(), 4u);
  EXPECT_EQ(prefs[0]["key"], "ChosenPlumbo");
  EXPECT_EQ(prefs[0]["type"], "Int");
  EXPECT_EQ(prefs[0]["value"], 4);
  EXPECT_EQ(prefs[0]["t"], 0.0);
  EXPECT_EQ(prefs[1]["key"], "ArenaUnlocked");
  EXPECT_EQ(prefs[1]["type"], "Float");
  EXPECT_DOUBLE_EQ(prefs[1]["value"].get<double>(), 2.0);
  EXPECT_DOUBLE_EQ(prefs[1]["t"].get<double>(), 0.25);
  EXPECT_EQ(prefs[2]["type"], "String");
  EXPECT_EQ(prefs[2]["value"], "True");
  EXPECT_EQ(prefs[3]["key"], "ChosenPlumbo");
  // Field order is fixed: t, frame, event, then the event's own fields by name.
  std::ifstream f(opts.tracePath);
  std::string first;
  std::getline(f, first);
  // Compared as raw text because nlohmann::json sorts object keys when parsing, which would hide a
  // change in field order.
  EXPECT_EQ(first, R"({"t":0.0,"frame":0,"event":"pref","key":"ChosenPlumbo","type":"Int","value":4})");
}

TEST_F(TraceTest, WarningsAndErrorsAreTracedWithTheDataFolderHiddenAndInfoIsNot) {
  const std::string data = dir.File("");
  ASSERT_EQ(StartAutomation(engine, opts, data), 0);
  eng::log::Info("just talking");
  // The hidden folder is also the format argument, so the whole of it becomes $DATA and the
  // message runs straight on into "prefs.db".
  eng::log::Warn("cannot read {}prefs.db, using a fresh one", data);
  eng::log::Error("boom");
  StopAutomation(engine);
  // Must not reach the closed trace; together with the Info line this leaves two of the four
  // messages.
  eng::log::Error("after the trace closed");

  auto logs = Events(Read(), "log");
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0]["level"], "Warning");
  EXPECT_EQ(logs[0]["message"], "cannot read $DATAprefs.db, using a fresh one");
  EXPECT_EQ(logs[1]["level"], "Error");
  EXPECT_EQ(logs[1]["message"], "boom");
}

TEST_F(TraceTest, ScrubReplacesEveryOccurrenceAndLeavesOtherTextAlone) {
  EXPECT_EQ(TraceHooks::Scrub("/d/x and /d/y", "/d"), "$DATA/x and $DATA/y");
  EXPECT_EQ(TraceHooks::Scrub("nothing here", "/d"), "nothing here");
  // An empty folder means nothing to hide. It needs its own case because an empty search text
  // matches at every position.
  EXPECT_EQ(TraceHooks::Scrub("/d/x", ""), "/d/x");
}

// The cases fix the limits of the mask. A time needs two-digit hours and minutes, with seconds and
// a fraction optional, so "12:3" stays. A longer run of digits is no match either, so "123:45" and
// the five-digit year stay. The T and Z around an ISO time are kept.
TEST(MatchTraceTest, WallClockTextIsMaskedAndOtherNumbersAreKept) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c :
       {Case{"2026-12-22 20:01:02", "<date> <time>"}, Case{"at 09:30 sharp", "at <time> sharp"},
        Case{"launch 2026-01-05T07:08:09.125Z", "launch <date>T<time>Z"},
        Case{"score 12:3 and 123:45", "score 12:3 and 123:45"}, Case{"v1.3.0_BigArenaD", "v1.3.0_BigArenaD"},
        Case{"20261-12-22", "20261-12-22"}, Case{"Bot#8726 x 10", "Bot#8726 x 10"}, Case{"", ""}})
    EXPECT_EQ(MatchTrace::MaskClock(c.in), c.out) << c.in;
}

// The mask belongs to the trace alone: it makes traces of the same run comparable, while the store
// must keep what the game wrote.
TEST_F(TraceTest, ADateWrittenToThePreferencesIsTracedWithoutTheClock) {
  ASSERT_EQ(StartAutomation(engine, opts), 0);
  eng::PlayerPrefs::SetString("AppLaunchDate", "2026-12-22 20:01:02");
  StopAutomation(engine);
  auto prefs = Events(Read(), "pref");
  ASSERT_EQ(prefs.size(), 1u);
  EXPECT_EQ(prefs[0]["value"], "<date> <time>");
  EXPECT_EQ(eng::PlayerPrefs::GetString("AppLaunchDate"), "2026-12-22 20:01:02") << "the store keeps the real value";
}

TEST_F(TraceTest, SceneLoadsAreTracedByNameAndIndex) {
  engine.RegisterScene(0, "Boot", [](eng::Scene&) {});
  engine.RegisterScene(1, "Match", [](eng::Scene&) {});
  ASSERT_EQ(StartAutomation(engine, opts), 0);
  engine.LoadScene(0);
  engine.Frame(0.1f);
  engine.LoadScene("Match");
  engine.Frame(0.1f);
  // Loads the scene that is already current. A reload is still a load, so three events are
  // expected, and an index must be traced with the same data as a name.
  engine.LoadScene(1);
  engine.Frame(0.1f);
  // Read without stopping first, so the scene events must already have reached the file while the
  // automation is running.
  auto scenes = Events(Read(), "scene");
  ASSERT_EQ(scenes.size(), 3u);
  EXPECT_EQ(scenes[0]["name"], "Boot");
  EXPECT_EQ(scenes[0]["index"], 0);
  EXPECT_EQ(scenes[1]["name"], "Match");
  EXPECT_EQ(scenes[1]["index"], 1);
  EXPECT_EQ(scenes[2]["index"], 1);
}

TEST_F(TraceTest, ATraceThatCannotBeWrittenStopsTheStart) {
  opts.tracePath = dir.File("no/such/folder/trace.jsonl");
  EXPECT_NE(StartAutomation(engine, opts), 0);
}

// A start request and its name. Level 0 means that no level was asked for; jumps to a level are
// covered by LevelJumpTest.
struct StartCase {
  const char* name;
  int level;
  bool tutorial;
  bool arena;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartProgressTest : public core_test::CoreTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartProgressTest, FlagsWriteTheProgressBeforeTheGameReadsIt) {
  const StartCase& c = GetParam();
  // Both keys begin as if the tutorial had been finished, so the tutorial case has to undo them
  // and the arena case shows that they are left alone.
  eng::PlayerPrefs::SetString("ClearedOB", "True");
  eng::PlayerPrefs::SetString("PlayedOB", "True");
  AutomationOptions o;
  o.level = c.level;
  o.tutorial = c.tutorial;
  o.arena = c.arena;
  ASSERT_EQ(StartAutomation(engine, o), 0);
  if (c.tutorial) {
    EXPECT_EQ(eng::PlayerPrefs::GetString("PlayedOB"), "False");
    // The key is removed, not set to "False" as PlayedOB is; code that asks HasKey() would see the
    // difference.
    EXPECT_FALSE(eng::PlayerPrefs::HasKey("ClearedOB"));
  } else {
    EXPECT_EQ(eng::PlayerPrefs::GetString("PlayedOB"), "True");
    EXPECT_EQ(eng::PlayerPrefs::GetString("ClearedOB"), "True");
  }
  // Without the arena flag the default of 0 is read, so this holds for an absent key as well as
  // for a stored 0.
  EXPECT_EQ(eng::PlayerPrefs::GetFloat("ArenaUnlocked", 0.0f), c.arena ? 2.0f : 0.0f);
  StopAutomation(engine);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartProgressTest,
                         ::testing::Values(StartCase{"FreshTutorial", 0, true, false},
                                           StartCase{"Arena", 0, false, true}),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// The expected values follow from level - 1 = cleared: stage is cleared % stageCount, loops is
// cleared / stageCount, and layout is loops % 4 + 1. Level 30 of 13 gives cleared 29, stage 3,
// loops 2, layout 3; level 53 gives loops 4, and the layout wraps to 1.
struct JumpCase {
  const char* name;
  int level, stageCount;
  int stage, loops, cleared, layout;
};

void PrintTo(const JumpCase& c, std::ostream* os) { *os << c.name << " level " << c.level << " of " << c.stageCount; }

class LevelJumpTest : public core_test::CoreTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(LevelJumpTest, WritesTheFourProgressVariablesAndClearsTheTutorial) {
  const JumpCase& c = GetParam();
  // Starts from an unplayed tutorial, so the "True" expected at the end can only come from the
  // jump.
  eng::PlayerPrefs::SetString("PlayedOB", "False");
  ApplyStartLevel(c.level, c.stageCount);
  // The default of -1 is no valid result, so a variable that was never written cannot pass for a
  // 0.
  EXPECT_EQ(eng::PlayerPrefs::GetInt("CurrentStage", -1), c.stage);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Loops", -1), c.loops);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("DifficultyFactor", -1), c.cleared);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("LayoutGroupIndex", -1), c.layout);
  EXPECT_EQ(eng::PlayerPrefs::GetString("PlayedOB"), "True");
  EXPECT_EQ(eng::PlayerPrefs::GetString("ClearedOB"), "True");
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelJumpTest,
                         ::testing::Values(JumpCase{"First", 1, 13, 0, 0, 0, 1},
                                           JumpCase{"LastOfLoop", 13, 13, 12, 0, 12, 1},
                                           JumpCase{"SecondLoop", 14, 13, 0, 1, 13, 2},
                                           JumpCase{"ThirdLoop", 30, 13, 3, 2, 29, 3},
                                           JumpCase{"FifthLoopWrapsLayout", 53, 13, 0, 4, 52, 1},
                                           JumpCase{"OneStageOrder", 3, 1, 0, 2, 2, 3}),
                         [](const ::testing::TestParamInfo<JumpCase>& info) { return std::string(info.param.name); });

// Both arguments must be checked before the first write, or a refused jump would leave
// half-changed progress behind. An order of no stages also gives nothing to divide the level by.
TEST_F(TraceTest, ALevelBelowOneOrAnEmptyOrderIsRefusedAndWritesNothing) {
  EXPECT_THROW(ApplyStartLevel(0, 13), std::invalid_argument);
  EXPECT_THROW(ApplyStartLevel(5, 0), std::invalid_argument);
  EXPECT_FALSE(eng::PlayerPrefs::HasKey("CurrentStage"));
}

TEST(AutomationOptionsTest, ContradictoryStartsAreRefused) {
  AutomationOptions o;
  EXPECT_FALSE(o.Conflict());
  EXPECT_FALSE(o.any());
  o.tutorial = true;
  EXPECT_TRUE(o.any());
  EXPECT_FALSE(o.Conflict());
  o.level = 3;
  EXPECT_TRUE(o.Conflict());
  // Level 0 withdraws the level request, so the last check sees only the tutorial and the arena
  // contradicting each other.
  o.level = 0;
  o.arena = true;
  EXPECT_TRUE(o.Conflict());
}

}  // namespace
