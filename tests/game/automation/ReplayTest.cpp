// Replays: two headless runs with the same seed, script and content write the same trace byte for byte, even
// from different data folders; another seed gives another trace (so the comparison can fail).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../core/CoreTestSupport.h"
#include "../match/GManagerTestSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/EventSystem.h"
#include "game/automation/AutomationFlags.h"
#include "game/core/MatchTrace.h"
#include "game/publishing/VelkServices.h"

namespace {

/// Reacts to the scripted finger the way game code does: reads touches, draws random numbers, writes
/// preferences, logs warnings and emits its own trace events.
class TouchCounter : public eng::Component {
 public:
  void Update() override {
    for (const eng::Touch& t : eng::Input::touches()) {
      if (t.phase == eng::TouchPhase::Began) {
        ++downs_;
        const int roll = eng::Engine::Get().random().Range(0, 1000);
        eng::PlayerPrefs::SetInt("Touches", downs_);
        MatchTrace::Emit("probe", {{"x", t.position.x}, {"y", t.position.y}, {"roll", roll}});
        if (roll % 2) eng::log::Warn("odd roll {} at frame {}", roll, eng::Time::frameCount());
      }
      if (t.phase == eng::TouchPhase::Ended) eng::PlayerPrefs::SetFloat("LastLift", eng::Time::time());
    }
  }

 private:
  int downs_ = 0;
};

constexpr const char* kScript = R"([
  {"t": 0.2, "type": "touch_down", "x": 100, "y": 100},
  {"t": 0.5, "type": "touch_move", "x": 300, "y": 500},
  {"t": 0.9, "type": "touch_up"},
  {"t": 1.2, "type": "touch_down", "x": 0.25, "y": 0.75, "normalized": true},
  {"frame": 100, "type": "touch_up"},
  {"t": 2.0, "type": "touch_down", "x": 20, "y": 40, "finger": 1},
  {"t": 2.5, "type": "touch_up", "finger": 1}
])";

std::string RunHeadless(uint64_t seed, const core_test::TempDir& dir) {
  core_test::ResetMatchStatics();
  { std::ofstream(dir.File("script.json")) << kScript; }
  EXPECT_TRUE(eng::PlayerPrefs::Open(dir.File("prefs.db")));
  std::string trace;
  {
    eng::Engine engine(eng::EngineConfig{seed});
    auto* input = engine.AddOwnedSystem(std::make_unique<eng::Input>());
    input->SetScreenSize(720, 1280);
    eng::EventSystem::Install(engine);
    engine.RegisterScene(0, "Boot", [](eng::Scene&) { eng::GameObject::Create("Boot"); });
    engine.RegisterScene(1, "Match",
                         [](eng::Scene&) { eng::GameObject::Create("Counter")->AddComponent<TouchCounter>(); });
    AutomationOptions opts;
    opts.tracePath = dir.File("trace.jsonl");
    opts.scriptPath = dir.File("script.json");
    EXPECT_EQ(StartAutomation(engine, opts, dir.File("")), 0);
    engine.LoadScene(0);
    engine.RunFrames(5, 1.0f / 60.0f);
    engine.LoadScene(1);
    engine.RunFrames(240, 1.0f / 60.0f);
    eng::log::Warn("run over, prefs at {}", dir.File("prefs.db"));
    StopAutomation(engine);
  }
  eng::PlayerPrefs::Close();
  std::ifstream f(dir.File("trace.jsonl"));
  std::stringstream ss;
  ss << f.rdbuf();
  core_test::ResetMatchStatics();
  return ss.str();
}

TEST(ReplayTest, TheSameSeedAndScriptGiveTheSameTraceByteForByte) {
  core_test::TempDir a, b, c;
  const std::string first = RunHeadless(7, a);
  const std::string second = RunHeadless(7, b);
  // The run really did something: scenes, touches, preference writes and warnings.
  EXPECT_NE(first.find(R"("event":"scene","index":1,"name":"Match")"), std::string::npos) << first;
  EXPECT_NE(first.find(R"("event":"probe")"), std::string::npos);
  EXPECT_NE(first.find(R"("event":"pref","key":"Touches","type":"Int","value":3)"), std::string::npos) << first;
  EXPECT_NE(first.find(R"("message":"run over, prefs at $DATAprefs.db")"), std::string::npos) << first;
  EXPECT_EQ(first, second);
  const std::string other = RunHeadless(8, c);
  EXPECT_NE(first, other) << "another seed rolls other numbers";
}

/// The real game from the boot scene, the autoplay playing a level-2 match to its end and on into the next
/// one; the trace of the whole run.
std::string RunGame(uint64_t seed, const core_test::TempDir& dir, double seconds) {
  spine_test::ResetSpineStatics();
  EXPECT_TRUE(eng::PlayerPrefs::Open(dir.File("prefs.db")));
  VelkMgr::config().dataDir = dir.File("");
  VelkMgr::config().readyDelay = 0.5f;
  {
    eng::Engine engine(eng::EngineConfig{seed, 0.02f});
    engine.AddOwnedSystem(std::make_unique<eng::Input>())->SetScreenSize(720, 1280);
    engine.AddOwnedSystem(std::make_unique<eng::AudioSystem>());
    RegisterBootScene(engine);
    RegisterMatchScene(engine);
    AutomationOptions opts;
    opts.tracePath = dir.File("trace.jsonl");
    opts.autoplay = true;
    opts.level = 2;
    EXPECT_EQ(StartAutomation(engine, opts, dir.File("")), 0);
    engine.LoadScene(0);
    engine.RunSeconds(seconds, spine_test::kDt);
    StopAutomation(engine);
    engine.Shutdown();
  }
  eng::PlayerPrefs::Close();
  spine_test::ResetSpineStatics();
  std::ifstream f(dir.File("trace.jsonl"));
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST(ReplayTest, TwoHeadlessMatchesWithTheSameSeedWriteTheSameTrace) {
  core_test::TempDir a, b;
  const std::string first = RunGame(21, a, 90.0);
  const std::string second = RunGame(21, b, 90.0);
  // A whole match was played by the autoplay: it started, the player hit someone, and it ended.
  EXPECT_NE(first.find(R"("event":"match_start")"), std::string::npos);
  EXPECT_NE(first.find(R"("event":"hit","attacker":"Player")"), std::string::npos);
  EXPECT_NE(first.find(R"("event":"match_end")"), std::string::npos);
  EXPECT_EQ(first, second);
}

}  // namespace
