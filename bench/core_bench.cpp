// Engine core and preference store costs: an engine frame of a populated scene, and preference writes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"

namespace {

/// Takes part in no update phase: must cost nothing per frame.
class IdleComponent : public eng::Component {};

// Does one addition per frame, so its measured time is mostly the engine's cost of calling
// Update(). DoNotOptimize keeps the compiler from dropping the sum.
class UpdatingComponent : public eng::Component {
 public:
  float acc = 0;
  void Update() override {
    acc += eng::Time::deltaTime();
    benchmark::DoNotOptimize(acc);
  }
};

// Keeps one endless routine alive that resumes once per frame. The co_await is what hands control
// back; without it the loop would never let the frame finish.
class Looper : public eng::Component {
 public:
  int ticks = 0;
  eng::Routine Loop() {
    for (;;) {
      ++ticks;
      co_await eng::NextFrame{};
    }
  }
  void Start() override { StartRoutine(Loop()); }
};

// Objects are created and started outside the timed loop. Only the idle count varies, so the
// difference from the run with 0 shows what idle components cost.
void BM_EngineFrame(benchmark::State& state) {
  eng::Engine engine;
  const int idle = static_cast<int>(state.range(0));
  for (int i = 0; i < idle; ++i) eng::GameObject::Create("idle")->AddComponent<IdleComponent>();
  for (int i = 0; i < 100; ++i) eng::GameObject::Create("upd")->AddComponent<UpdatingComponent>();
  for (int i = 0; i < 100; ++i) eng::GameObject::Create("routine")->AddComponent<Looper>();
  engine.Frame(1.0f / 60);  // Starts run, routines begin
  for (auto _ : state) engine.Frame(1.0f / 60);
  state.SetLabel(std::to_string(idle) + " idle, 100 updating, 100 routines");
}
BENCHMARK(BM_EngineFrame)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Gives each benchmark run an empty store in its own temporary folder. The store is closed before
// the folder is deleted.
struct PrefsFile {
  std::string dir;
  PrefsFile() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "plumbo-bench-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    eng::log::Init("", true);
    eng::PlayerPrefs::Open(dir + "/prefs.db");
  }
  ~PrefsFile() {
    eng::PlayerPrefs::Close();
    std::filesystem::remove_all(dir);
  }
};

// The counter rises so that each write carries a new value.
void BM_PlayerPrefsSet(benchmark::State& state) {
  PrefsFile f;
  int i = 0;
  for (auto _ : state) eng::PlayerPrefs::SetInt("PlayerKillsCount", ++i);
}
BENCHMARK(BM_PlayerPrefsSet)->Unit(benchmark::kMicrosecond);

// Compared with the benchmark above, the extra time is the cost of saving after each write.
void BM_PlayerPrefsSetAndSave(benchmark::State& state) {
  PrefsFile f;
  int i = 0;
  for (auto _ : state) {
    eng::PlayerPrefs::SetInt("PlayerKillsCount", ++i);
    eng::PlayerPrefs::Save();
  }
}
BENCHMARK(BM_PlayerPrefsSetAndSave)->Unit(benchmark::kMicrosecond);

// Stores the key first, so the loop measures reads that find a value.
void BM_PlayerPrefsGet(benchmark::State& state) {
  PrefsFile f;
  eng::PlayerPrefs::SetInt("PlayerKillsCount", 5);
  for (auto _ : state) benchmark::DoNotOptimize(eng::PlayerPrefs::GetInt("PlayerKillsCount"));
}
BENCHMARK(BM_PlayerPrefsGet);

}  // namespace

BENCHMARK_MAIN();
