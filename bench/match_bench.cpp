// Whole-match cost: a regular match of 10 and one of 30 characters run headless from the boot scene with the
// autoplay driving the local player. Reports fast-forward speed (game seconds per wall second) and the cost of
// one full frame of the 30-character match against the physics step of the same bodies.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/analytics/ABTestController.h"
#include "game/automation/AutomationFlags.h"
#include "game/core/BootScene.h"
#include "game/core/DataHolder.h"
#include "game/core/DebugData.h"
#include "game/core/GManager.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/core/LoadingScreen.h"
#include "game/core/MatchScene.h"
#include "game/publishing/VelkServices.h"
#include "game/publishing/VelkWrapper.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kFixedDt = 0.02f;
constexpr int kFastForwardFrames = 1800;  // 30 s of game time from "go"
constexpr int kFrameSamples = 600;

void ResetStatics() {
  GameEvents::Dispose();
  GameLogic::gameRunning = false;
  GameLogic::currentPlayers.Clear();
  GameLogic::remainingPlayer = 0;
  GameLogic::deathGo.clear();
  GameLogic::gameManager = nullptr;
  GameLogic::gameState = nullptr;
  GameLogic::gameData.reset();
  GameLogic::playerDeath = nullptr;
  GameLogic::unlockedSkins.clear();
  GameLogic::rankUp = false;
  GameLogic::newRank.reset();
  DataHolder::Instance = nullptr;
  GManager::Instance = nullptr;
  GManager::Player = nullptr;
  GManager::InitStaticEvents();
  VelkWrapper::ResetStatics();
  AbTestService::Reset();
  ABTestController::Instance.Reset();
  AbNewArena::Instance.Reset();
  AbTutorialNColors::Instance.Reset();
  LoadingScreen::ResetTimes();
  Boot() = BootOptions{};
}

/// A match of `characters` characters at level 2, booted and run up to "go".
class MatchRig {
 public:
  explicit MatchRig(int characters, uint64_t seed = 11) : engine_(eng::EngineConfig{seed, kFixedDt}) {
    ResetStatics();
    std::string pattern = (std::filesystem::temp_directory_path() / "plumbo-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    dir_ = pattern;
    eng::PlayerPrefs::Open((dir_ / "prefs.db").string());
    VelkMgr::config().dataDir = dir_.string();
    VelkMgr::config().readyDelay = 0.1f;
    VelkMgr::config().instantAds = true;
    engine_.AddOwnedSystem(std::make_unique<eng::Input>())->SetScreenSize(720, 1280);
    engine_.AddOwnedSystem(eng::AudioSystem::CreateForRun(true));
    LoadBootContent();
    auto& amount = DebugData::Asset()->DebugFloatSettings()["PlayerAmount"];
    savedAmount_ = amount;
    amount = static_cast<float>(characters);
    AutomationOptions opts;
    opts.autoplay = true;
    opts.level = 2;
    if (StartAutomation(engine_, opts, dir_.string()) != 0) throw std::runtime_error("automation did not start");
    Boot().startGame = true;
    RegisterBootScene(engine_);
    RegisterMatchScene(engine_);
    engine_.LoadScene(0);
    for (int i = 0; i < 60 * 60 && !GameLogic::gameRunning; ++i) engine_.Frame(kDt);
    if (!GameLogic::gameRunning) throw std::runtime_error("the match did not reach go");
  }
  ~MatchRig() {
    StopAutomation(engine_);
    engine_.Shutdown();
    DebugData::Asset()->DebugFloatSettings()["PlayerAmount"] = savedAmount_;
    eng::PlayerPrefs::Close();
    ResetStatics();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  eng::Engine& engine() { return engine_; }
  int characters() const { return static_cast<int>(GameLogic::currentPlayers.Count()); }

 private:
  eng::Engine engine_;
  std::filesystem::path dir_;
  float savedAmount_ = 10.0f;
};

void BM_FastForward(benchmark::State& state) {
  eng::log::Init("", true);
  MatchRig rig(static_cast<int>(state.range(0)));
  state.counters["characters"] = rig.characters();
  for (auto _ : state) rig.engine().Frame(kDt);
  state.counters["remaining"] = GameLogic::remainingPlayer;
}
BENCHMARK(BM_FastForward)->Arg(10)->Arg(30)->Iterations(kFastForwardFrames)->Unit(benchmark::kMicrosecond);

void BM_Frame30(benchmark::State& state) {
  MatchRig rig(30);
  rig.engine().RunFrames(120, kDt);
  for (auto _ : state) rig.engine().Frame(kDt);
  state.counters["remaining"] = GameLogic::remainingPlayer;
}
BENCHMARK(BM_Frame30)->Iterations(kFrameSamples)->Unit(benchmark::kMicrosecond);

// The same match's bodies stepped by the physics world alone (one fixed step per iteration).
void BM_Physics30(benchmark::State& state) {
  MatchRig rig(30);
  rig.engine().RunFrames(120, kDt);
  eng::PhysicsWorld* world = eng::PhysicsWorld::Find();
  if (!world) {
    state.SkipWithError("no physics world");
    return;
  }
  for (auto _ : state) world->FixedStep(kFixedDt);
}
BENCHMARK(BM_Physics30)->Iterations(kFrameSamples)->Unit(benchmark::kMicrosecond);

/// Keeps each run's processor time per iteration (seconds) so main can print the goal lines. The simulation
/// runs on one thread, so its processor time is its cost even when the machine is busy with other work.
class Collector : public benchmark::ConsoleReporter {
 public:
  // Plain text (no colour codes), so the GOAL lines start at the beginning of their line.
  Collector() : ConsoleReporter(OO_Tabular) {}
  std::map<std::string, double> seconds, wall;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        seconds[r.run_name.str()] = r.cpu_accumulated_time / static_cast<double>(r.iterations);
        wall[r.run_name.str()] = r.real_accumulated_time / static_cast<double>(r.iterations);
      }
    ConsoleReporter::ReportRuns(runs);
  }
  double Find(const std::string& prefix, bool wallClock = false) const {
    for (const auto& [name, s] : wallClock ? wall : seconds)
      if (name.rfind(prefix, 0) == 0) return s;
    return 0;
  }
};

}  // namespace

int main(int argc, char** argv) {
  eng::log::Init("", true);
  benchmark::Initialize(&argc, argv);
  Collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double ff10 = reporter.Find("BM_FastForward/10");
  const double ff30 = reporter.Find("BM_FastForward/30");
  const double frame = reporter.Find("BM_Frame30");
  const double step = reporter.Find("BM_Physics30");
  if (ff10 > 0) std::printf("GOAL fastforward_10 %.1f >= 100\n", kDt / ff10);
  if (const double w = reporter.Find("BM_FastForward/10", true); w > 0)
    std::printf("INFO fastforward_10_wall %.1f game seconds per wall second (this machine's load included)\n", kDt / w);
  if (ff30 > 0) std::printf("INFO fastforward_30 %.1f game seconds per wall second\n", kDt / ff30);
  // A frame of 1/60 s holds kDt / kFixedDt fixed steps on average.
  if (frame > 0 && step > 0) std::printf("GOAL frame_vs_physics %.2f <= 2.0\n", frame / (step * kDt / kFixedDt));
  if (frame > 0) std::printf("INFO frame_30_share_of_3.33ms %.3f (goal <= 0.25)\n", frame / 0.00333);
  return 0;
}
