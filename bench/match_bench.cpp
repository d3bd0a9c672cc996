// Whole-match cost: a regular match of 10 and one of 30 characters run headless from the boot scene with the
// autoplay driving the local player. Reports fast-forward speed (game seconds per wall second) and the cost of
// one full frame of the 30-character match against the physics step of the same bodies.
//
// `match_bench --soak N` instead plays N autoplayed matches in a row through the real screens (lobby, match,
// results) and compares the resident memory at the end with the one after the first match.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <malloc.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshBuildCache.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Screen.h"
#include "game/analytics/ABTestController.h"
#include "game/automation/AutomationFlags.h"
#include "game/bots/AiController.h"
#include "game/characters/Movement.h"
#include "game/characters/PlayerState.h"
#include "game/core/DataHolder.h"
#include "game/core/DebugData.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/core/MatchTrace.h"
#include "game/match/BootScene.h"
#include "game/match/GManager.h"
#include "game/match/LoadingScreen.h"
#include "game/match/MatchScene.h"
#include "game/publishing/VelkServices.h"
#include "game/publishing/VelkWrapper.h"
#include "game/stages/StageController.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kFixedDt = 0.02f;
constexpr int kFastForwardFrames = 1800;  // 30 s of game time from "go"
constexpr int kFrameSamples = 600;
constexpr int kFastForwardRepetitions = 5;

/// Leaves the process on a clean session and the default boot options.
void ResetStatics() {
  GameSession::Reset();
  Boot() = BootOptions{};
}

/// A match of `characters` characters at level 2, booted and run up to "go". With `matches` > 0 the autoplay
/// plays that many matches (pressing play in the lobby itself) and the rig stops at the boot.
class MatchRig {
 public:
  /// `characters` <= 0 keeps the authored player count; `level` 0 starts from the stored progress (on the fresh
  /// data folder of every rig: the first launch, with its tutorial). The screen is `width` x `height` pixels, set
  /// as the program sets it for a headless run of that window size (a landscape run stays landscape).
  explicit MatchRig(int characters, uint64_t seed = 11, int matches = 0, const std::string& trace = "", int level = 2,
                    int width = 720, int height = 1280)
      : engine_(eng::EngineConfig{seed, kFixedDt}) {
    // The engine takes on a game session, so every rig starts on a clean one.
    engine_.AddOwnedSystem(std::make_unique<GameSession>());
    Boot() = BootOptions{};
    std::string pattern = (std::filesystem::temp_directory_path() / "plumbo-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    dir_ = pattern;
    eng::PlayerPrefs::Open((dir_ / "prefs.db").string());
    VelkMgr::config().dataDir = dir_.string();
    VelkMgr::config().readyDelay = 0.1f;
    VelkMgr::config().instantAds = true;
    engine_.AddOwnedSystem(std::make_unique<eng::Input>())->SetScreenSize(width, height);
    eng::Screen::SetSize(width, height);
    eng::Screen::SetSafeArea(eng::Rect{});  // the whole screen
    engine_.AddOwnedSystem(eng::AudioSystem::CreateForRun(true));
    LoadBootContent();
    auto& amount = DebugData::Asset()->DebugFloatSettings()["PlayerAmount"];
    savedAmount_ = amount;
    if (characters > 0) amount = static_cast<float>(characters);
    AutomationOptions opts;
    opts.autoplay = true;
    opts.level = level;
    opts.matches = matches;
    opts.tracePath = trace;
    if (StartAutomation(engine_, opts, dir_.string()) != 0) throw std::runtime_error("automation did not start");
    Boot().startGame = matches == 0;
    RegisterBootScene(engine_);
    RegisterMatchScene(engine_);
    engine_.LoadScene(0);
    if (matches > 0) return;
    for (int i = 0; i < 60 * 60 && !GameLogic::gameRunning; ++i) engine_.Frame(kDt);
    if (!GameLogic::gameRunning) throw std::runtime_error("the match did not reach go");
  }
  ~MatchRig() {
    StopAutomation(engine_);
    engine_.Shutdown();
    DebugData::Asset()->DebugFloatSettings()["PlayerAmount"] = savedAmount_;
    eng::PlayerPrefs::Close();
    ResetStatics();
    eng::Screen::SetSize(720, 1280);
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
// The 10-character run is repeated: on a shared machine other work only ever adds time, so the goal reads the
// fastest repetition and the median is printed beside it.
BENCHMARK(BM_FastForward)
    ->Arg(10)
    ->Iterations(kFastForwardFrames)
    ->Repetitions(kFastForwardRepetitions)
    ->ReportAggregatesOnly(false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FastForward)->Arg(30)->Iterations(kFastForwardFrames)->Unit(benchmark::kMicrosecond);

/// Processor time of this thread, in seconds.
double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

/// Times what the engine's systems do between two orders in one frame phase: a system just before them starts
/// the clock and one just after stops it. Does nothing else, so the frames it watches play as without it.
class SystemClock {
 public:
  enum Phase { kBeginFrame, kFixedStep };
  SystemClock(eng::Engine& engine, Phase phase, int firstOrder, int lastOrder)
      : engine_(engine), start_(*this, phase, firstOrder - 1, true), stop_(*this, phase, lastOrder + 1, false) {
    engine.AddSystem(&start_);
    engine.AddSystem(&stop_);
  }
  ~SystemClock() {
    engine_.RemoveSystem(&start_);
    engine_.RemoveSystem(&stop_);
  }
  SystemClock(const SystemClock&) = delete;
  SystemClock& operator=(const SystemClock&) = delete;
  double seconds() const { return total_; }

 private:
  struct Edge : eng::EngineSystem {
    Edge(SystemClock& clock, Phase phase, int order, bool start)
        : clock(clock), phase(phase), at(order), start(start) {}
    void BeginFrame() override {
      if (phase == kBeginFrame) Tick();
    }
    void FixedStep(float) override {
      if (phase == kFixedStep) Tick();
    }
    int order() const override { return at; }
    void Tick() {
      if (start)
        clock.began_ = ThreadSeconds();
      else
        clock.total_ += ThreadSeconds() - clock.began_;
    }
    SystemClock& clock;
    Phase phase;
    int at;
    bool start;
  };
  eng::Engine& engine_;
  Edge start_, stop_;
  double began_ = 0, total_ = 0;
};

/// Times Bullet's own simulation ticks (from its pre-tick to its post-tick callback) while it is installed.
class BulletTickClock {
 public:
  explicit BulletTickClock(btDynamicsWorld* world) : world_(world) {
    world_->setInternalTickCallback(&Began, this, true);
    world_->setInternalTickCallback(&Ended, this, false);
  }
  ~BulletTickClock() {
    world_->setInternalTickCallback(nullptr, nullptr, true);
    world_->setInternalTickCallback(nullptr, nullptr, false);
  }
  BulletTickClock(const BulletTickClock&) = delete;
  BulletTickClock& operator=(const BulletTickClock&) = delete;
  double seconds() const { return total_; }

 private:
  static void Began(btDynamicsWorld* w, btScalar) {
    static_cast<BulletTickClock*>(w->getWorldUserInfo())->began_ = ThreadSeconds();
  }
  static void Ended(btDynamicsWorld* w, btScalar) {
    auto* self = static_cast<BulletTickClock*>(w->getWorldUserInfo());
    self->total_ += ThreadSeconds() - self->began_;
  }
  btDynamicsWorld* world_;
  double began_ = 0, total_ = 0;
};

// Parts of the 30-character frames, measured inside the same frames: the physics world's fixed steps (order
// -100), Bullet's own ticks within them, and the autoplay driver's decisions (order -150).
double gFramePhysicsSeconds = 0, gFrameBulletSeconds = 0, gFrameAutoplaySeconds = 0;

void BM_Frame30(benchmark::State& state) {
  MatchRig rig(30);
  rig.engine().RunFrames(120, kDt);
  SystemClock physics(rig.engine(), SystemClock::kFixedStep, -100, -100);
  SystemClock autoplay(rig.engine(), SystemClock::kBeginFrame, -150, -150);
  eng::PhysicsWorld* world = eng::PhysicsWorld::Find();
  std::optional<BulletTickClock> bullet;
  if (world) bullet.emplace(world->bullet());
  for (auto _ : state) rig.engine().Frame(kDt);
  state.counters["remaining"] = GameLogic::remainingPlayer;
  const double frames = static_cast<double>(state.iterations());
  gFramePhysicsSeconds = physics.seconds() / frames;
  gFrameAutoplaySeconds = autoplay.seconds() / frames;
  gFrameBulletSeconds = bullet ? bullet->seconds() / frames : 0;
}
BENCHMARK(BM_Frame30)->Iterations(kFrameSamples)->Unit(benchmark::kMicrosecond);

// A new match on the same layout: the game scene loaded again while a match runs, through the frame that switches
// scenes and the first frame of the new scene (its Starts, where the characters are spawned).
void BM_SceneSwitch(benchmark::State& state) {
  MatchRig rig(10);
  const std::string stage = StageController::SelStageData.stageName;
  for (auto _ : state) {
    rig.engine().LoadScene(kMatchSceneIndex);
    rig.engine().Frame(kDt);
    rig.engine().Frame(kDt);
  }
  if (StageController::SelStageData.stageName != stage) state.SkipWithError("the layout changed between matches");
}
BENCHMARK(BM_SceneSwitch)->Iterations(20)->Unit(benchmark::kMillisecond);

// The same switches many more times, for profiling the switch alone (--benchmark_filter=BM_ManySceneSwitches).
void BM_ManySceneSwitches(benchmark::State& state) { BM_SceneSwitch(state); }
BENCHMARK(BM_ManySceneSwitches)->Iterations(200)->Unit(benchmark::kMillisecond);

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

/// Keeps each run's processor time per iteration (seconds) so main can print the goal lines: every repetition of
/// a run, in order. The simulation runs on one thread, so its processor time is its cost even when the machine is
/// busy with other work (though a busy machine still slows it through shared caches and memory).
class Collector : public benchmark::ConsoleReporter {
 public:
  // Plain text (no colour codes), so the GOAL lines start at the beginning of their line.
  Collector() : ConsoleReporter(OO_Tabular) {}
  std::map<std::string, std::vector<double>> seconds, wall;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        seconds[r.run_name.str()].push_back(r.cpu_accumulated_time / static_cast<double>(r.iterations));
        wall[r.run_name.str()].push_back(r.real_accumulated_time / static_cast<double>(r.iterations));
      }
    ConsoleReporter::ReportRuns(runs);
  }
  enum Pick { kFastest, kMedian };
  /// The first run whose name starts with `prefix`: its fastest or median repetition; 0 when there is none.
  double Find(const std::string& prefix, bool wallClock = false, Pick pick = kMedian) const {
    for (const auto& [name, all] : wallClock ? wall : seconds) {
      if (name.rfind(prefix, 0) != 0 || all.empty()) continue;
      std::vector<double> v = all;
      std::sort(v.begin(), v.end());
      return pick == kFastest ? v.front() : v[v.size() / 2];
    }
    return 0;
  }
  size_t Repetitions(const std::string& prefix) const {
    for (const auto& [name, all] : seconds)
      if (name.rfind(prefix, 0) == 0) return all.size();
    return 0;
  }
};

/// Resident memory of this process in bytes.
double ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

void DumpStillIn();

/// The colliders within 1.5 of the local player's middle, each with its path in the scene.
void DumpNearPlayer() {
  const eng::Vec3 at = GManager::Player ? GManager::Player->transform()->position() : eng::Vec3(0);
  for (eng::Collider* c : eng::Physics::OverlapSphere(at + eng::Vec3(0, 0.5f, 0), 1.5f)) {
    std::string path;
    for (eng::Transform* t = c->transform(); t; t = t->parent()) path = t->gameObject()->name() + "/" + path;
    std::printf("  near the player: %s%s\n", path.c_str(), c->isTrigger() ? " (trigger)" : "");
  }
}

/// Plays `matches` autoplayed 10-character matches in a row; prints the memory after each tenth and the goal.
int Soak(int matches, uint64_t seed, const std::string& trace) {
  eng::log::Init("", true);
  MatchRig rig(10, seed, matches, trace);
  int ended = 0;
  // The reference is taken once the first-time loads are done: after match 20 (or the first of a shorter soak).
  const int reference = matches >= 40 ? 20 : 1;
  double afterFirst = 0, lastEnd = 0;
  const int id = MatchTrace::AddListener([&](const std::string& event, const nlohmann::json&) {
    if (event != "match_end") return;
    ++ended;
    const double rss = ResidentBytes();
    if (ended == reference) afterFirst = rss;
    if (ended == 1 || ended % 10 == 0) {
      const struct mallinfo2 heap = mallinfo2();
      std::printf(
          "match %d of %d: game time %.0f s, resident %.1f MB, heap in use %.2f MB, free in heap %.2f MB, "
          "mapped %.2f MB, navigation meshes kept %.2f MB\n",
          ended, matches, rig.engine().time().time, rss / 1e6, heap.uordblks / 1e6, heap.fordblks / 1e6,
          heap.hblkhd / 1e6, eng::NavMeshBuildCache::bytes() / 1e6);
    }
    std::fflush(stdout);
    lastEnd = rig.engine().time().time;
  });
  // A match lasts a minute or two of game time; ten minutes without an end means it cannot finish.
  constexpr double kStuckSeconds = 600;
  int code = 0;
  while (!rig.engine().quitRequested()) {
    rig.engine().Frame(kDt);
    if (rig.engine().time().time - lastEnd > kStuckSeconds) {
      std::printf("match %d has not ended after %.0f s of game time; still in it:\n", ended + 1, kStuckSeconds);
      DumpStillIn();
      DumpNearPlayer();
      code = 1;
      break;
    }
  }
  MatchTrace::RemoveListener(id);
  const double end = ResidentBytes();
  if (afterFirst > 0) {
    std::printf("INFO soak_matches %d of %d ended\n", ended, matches);
    std::printf("GOAL memory_ratio %.3f <= 1.01 (end of match %d against the end of match %d)\n", end / afterFirst,
                ended, reference);
  }
  // With PLUMBO_SOAK_NO_TEARDOWN set the process ends here, before any teardown: a heap profiler's "leaked" list
  // is then what the soak holds after its last match (two soak lengths, diffed, show what grows).
  if (std::getenv("PLUMBO_SOAK_NO_TEARDOWN")) {
    std::fflush(stdout);
    _exit(ended == matches ? code : 1);
  }
  return ended == matches ? code : 1;
}

/// The characters still in a match, where they are and what they are doing.
void DumpStillIn() {
  for (PlayerState* p : GameLogic::currentPlayers.Players()) {
    if (p->isDisabled) continue;
    const eng::Vec3 at = p->transform()->position();
    const AiController* ai = p->aiMove.get();
    std::printf("  %s at (%.2f, %.2f, %.2f)%s%s%s%s%s%s\n", p->gameObject()->name().c_str(), at.x, at.y, at.z,
                ai ? " state " : "", ai ? std::string(EnumName(ai->state)).c_str() : "", p->isRagdoll ? " ragdoll" : "",
                p->isHit ? " hit" : "", p->isOverNavMesh ? "" : " off-mesh",
                p->Move() && !p->Move()->canMove ? " cannot-move" : "");
    if (const eng::RigidBody* rb = p->Body()) {
      const eng::Vec3 v = rb->velocity();
      std::printf("    velocity (%.2f, %.2f, %.2f)%s canBeHit %d invincible %d\n", v.x, v.y, v.z,
                  rb->isKinematic()  ? " kinematic"
                  : rb->IsSleeping() ? " sleeping"
                                     : "",
                  p->canBeHit, p->isInvincible);
    }
    if (ai)
      if (const eng::NavMeshAgent* a = ai->agent.get())
        std::printf("    agent %s%s%s, paused %d, canAttack %d, routine %s\n", a->enabled() ? "on" : "off",
                    a->isOnNavMesh() ? " on-mesh" : " off-mesh", a->hasPath() ? " moving" : " idle", ai->isPaused,
                    ai->canAttack, ai->move.running() ? "running" : "stopped");
  }
  std::printf("    running %d, remaining %d\n", GameLogic::gameRunning, GameLogic::remainingPlayer);
}

/// How autoplayed matches play, read from their trace events: deaths before "go", unhit walks into hazards,
/// credited knock-offs, growth without kills, placements, and how long matches last.
class PlayStats {
 public:
  PlayStats() {
    id_ = MatchTrace::AddListener([this](const std::string& e, const nlohmann::json& f) { OnEvent(e, f); });
  }
  ~PlayStats() { Stop(); }
  /// Stops listening; the counts stay.
  void Stop() {
    if (id_) MatchTrace::RemoveListener(id_);
    id_ = 0;
  }
  PlayStats(const PlayStats&) = delete;
  PlayStats& operator=(const PlayStats&) = delete;

  int finished = 0, deathsBeforeGo = 0, botDeaths = 0, unhitHazardDeaths = 0, knockOffs = 0, knockOffsCredited = 0;
  int overGrown = 0, badPlacements = 0, stalled = 0;
  int playerKills = 0, botKills = 0, unclaimedDeaths = 0;  // deaths by who was credited
  int crawlingBots = 0;  // bots that walked on the mesh for 15 s without getting 3 units away (once a bot a match)
  std::map<std::string, int> deathCauses;
  double lastStart = 0;            // game time of the last match start
  std::vector<double> lengths;     // seconds from "go" to the end, per finished match
  std::vector<double> knockbacks;  // horizontal distance a hit bot travelled before it stood again or died

  /// Once a frame: ends the flights of bots that stand again after a hit.
  void Poll() {
    PollWalks();
    for (auto it = flights_.begin(); it != flights_.end();) {
      PlayerState* p = it->second.who.get();
      if (!p) {
        it = flights_.erase(it);
        continue;
      }
      if (!p->isHit || p->isDisabled) {
        const eng::Vec3 d = p->transform()->position() - it->second.from;
        knockbacks.push_back(std::sqrt(d.x * d.x + d.z * d.z));
        it = flights_.erase(it);
        continue;
      }
      ++it;
    }
  }

 private:
  struct Hit {
    double t;
    std::string attacker;
  };
  struct Match {
    double go = -1;
    int characters = 0;
    std::vector<int> places;
    std::map<std::string, std::vector<Hit>> hits;  // by victim
    std::map<std::string, int> kills, grows;
    bool ended = false;
    double length = -1;
  };

  static double Time() { return eng::Engine::Get().time().time; }

  void OnEvent(const std::string& e, const nlohmann::json& f) {
    if (e == "match_start") {
      Close();
      lastStart = Time();
      match_ = Match{};
      walks_.clear();
      crawled_.clear();
      open_ = true;
      match_.characters = f.value("player_count", 0);
      return;
    }
    if (!open_) return;
    const double t = Time();
    if (e == "go") {
      match_.go = t;
    } else if (e == "hit") {
      const std::string victim = f.value("victim", "");
      match_.hits[victim].push_back({t, f.value("attacker", "")});
      for (PlayerState* p : GameLogic::currentPlayers.Players())
        if (p->IsBot() && p->gameObject()->name() == victim && !flights_.count(p))
          flights_[p] = {eng::Ref<PlayerState>(p), p->transform()->position(), false};
    } else if (e == "grow" && !Complete()) {
      ++match_.grows[f.value("name", "")];
    } else if (e == "placement") {
      match_.places.push_back(f.value("place", 0));
    } else if (e == "death") {
      const std::string victim = f.value("victim", "");
      const std::string killer = f["killer"].is_string() ? f["killer"].get<std::string>() : "";
      if (!killer.empty()) ++match_.kills[killer];
      if (match_.go < 0) ++deathsBeforeGo;
      ++deathCauses[f.value("cause", "")];
      if (killer.empty())
        ++unclaimedDeaths;
      else if (killer == GameLogic::localPlayer)
        ++playerKills;
      else
        ++botKills;
      if (victim == GameLogic::localPlayer) return;
      ++botDeaths;
      const Hit* last = nullptr;
      for (const Hit& h : match_.hits[victim])
        if (h.t >= t - 3.0 && h.t <= t) last = &h;
      if (!last) {
        const std::string cause = f.value("cause", "");
        if (cause != "Fall") ++unhitHazardDeaths;  // walked, unhit, into a trap or a liquid
      } else {
        ++knockOffs;
        if (killer == last->attacker) ++knockOffsCredited;
      }
    } else if (e == "match_end") {
      match_.ended = true;
      match_.length = match_.go >= 0 ? t - match_.go : -1;
    }
  }
  /// Every place of the match has been given (the results are final).
  bool Complete() const { return match_.characters > 0 && static_cast<int>(match_.places.size()) >= match_.characters; }
  void Close() {
    if (!open_ || !match_.ended) return;
    ++finished;
    if (match_.length >= 0) lengths.push_back(match_.length);
    for (const auto& [name, n] : match_.grows) {
      auto it = match_.kills.find(name);
      if (n > (it == match_.kills.end() ? 0 : it->second)) ++overGrown;
    }
    std::vector<int> p = match_.places;
    std::sort(p.begin(), p.end());
    bool ok = static_cast<int>(p.size()) == match_.characters;
    for (size_t i = 0; ok && i < p.size(); ++i) ok = p[i] == static_cast<int>(i) + 1;
    if (!ok) ++badPlacements;
    open_ = false;
  }

 public:
  /// Forgets the match in progress (the last of a run, cut short when the run quits).
  void Drop() { open_ = false; }

 private:
  struct Flight {
    eng::Ref<PlayerState> who;
    eng::Vec3 from;
    bool unused;
  };
  int id_ = 0;
  bool open_ = false;
  Match match_;
  std::map<PlayerState*, Flight> flights_;
  /// A bot walking on the mesh (agent on, a path, not stopped, not knocked back), since when and from where.
  struct Walk {
    eng::Ref<PlayerState> who;
    eng::Vec3 from;
    double since;
  };
  std::map<PlayerState*, Walk> walks_;
  std::map<PlayerState*, bool> crawled_;  // this match

  void PollWalks() {
    constexpr double kWalkWindow = 15.0;
    constexpr float kWalkDistance = 3.0f;
    if (!open_ || !GameLogic::gameRunning) {
      walks_.clear();
      return;
    }
    const double now = Time();
    for (PlayerState* p : GameLogic::currentPlayers.Players()) {
      const AiController* ai = p->IsBot() ? p->aiMove.get() : nullptr;
      const eng::NavMeshAgent* a = ai ? ai->agent.get() : nullptr;
      const bool walking = a && !p->isDisabled && !p->isHit && !ai->isPaused && a->enabled() && a->isOnNavMesh() &&
                           a->hasPath() && !a->isStopped();
      if (!walking) {
        walks_.erase(p);
        continue;
      }
      auto [it, fresh] = walks_.try_emplace(p, Walk{eng::Ref<PlayerState>(p), p->transform()->position(), now});
      if (fresh || now - it->second.since < kWalkWindow) continue;
      const eng::Vec3 d = p->transform()->position() - it->second.from;
      if (std::sqrt(d.x * d.x + d.z * d.z) < kWalkDistance && !crawled_[p]) {
        crawled_[p] = true;
        ++crawlingBots;
      }
      it->second = Walk{eng::Ref<PlayerState>(p), p->transform()->position(), now};
    }
  }
};

/// Runs `rig` until it quits or `gameSeconds` of game time passed; true when it quit by itself.
/// With `stats`, a match that has not ended ten minutes of game time after its start stops the run: it is
/// counted as stalled and the characters still in it are listed.
bool RunToQuit(MatchRig& rig, double gameSeconds, PlayStats* stats = nullptr) {
  const double until = rig.engine().time().time + gameSeconds;
  while (!rig.engine().quitRequested() && rig.engine().time().time < until) {
    rig.engine().Frame(kDt);
    if (!stats) continue;
    stats->Poll();
    if (rig.engine().time().time - stats->lastStart > 600.0 && stats->lastStart > 0) {
      ++stats->stalled;
      std::printf("a match on %s started at %.0f s has not ended after 600 s of game time; still in it:\n",
                  StageController::SelStageData.stageName.c_str(), stats->lastStart);
      DumpStillIn();
      DumpNearPlayer();
      return false;
    }
  }
  return rig.engine().quitRequested();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

/// Autoplayed matches of three seeds from level 1 (twenty each) on a screen of `width` x `height`, counted in
/// `stats`. With `trace`, the matches of seed S are traced to `trace`.S (`trace`.landscape.S on a wide screen).
void PlayMatches(PlayStats& stats, int width, int height, const std::string& trace) {
  // A match is counted once the next one starts (its results are final by then), so each seed plays one more.
  const bool wide = width > height;
  // Other seeds on the wide screen: more of the stages and levels are played.
  const std::vector<uint64_t> seeds = wide ? std::vector<uint64_t>{7, 8, 9} : std::vector<uint64_t>{1, 2, 3};
  for (uint64_t seed : seeds) {
    const std::string file = trace.empty() ? "" : trace + (wide ? ".landscape." : ".") + std::to_string(seed);
    MatchRig rig(0, seed, 21, file, 1, width, height);
    if (!RunToQuit(rig, 21 * 600.0, &stats))
      std::printf("seed %llu%s: the matches did not end\n", (unsigned long long)seed, wide ? " (landscape)" : "");
    stats.Drop();
  }
  stats.Stop();
}

/// The goal lines of the matches in `st`; `suffix` ends each goal's name ("" for the portrait screen).
void PrintMatchGoals(const PlayStats& st, const std::string& suffix) {
  const char* sfx = suffix.c_str();
  std::vector<double> l = st.lengths;
  std::sort(l.begin(), l.end());
  const double median = Median(l);
  const double quick =
      l.empty() ? 0
                : 100.0 * static_cast<double>(std::count_if(l.begin(), l.end(), [](double d) { return d <= 10.0; })) /
                      static_cast<double>(l.size());
  auto pct = [](int a, int b) { return b > 0 ? 100.0 * a / b : 0.0; };
  std::printf("INFO play_matches%s %d finished, %d bot deaths, %zu timed, shortest %.1f s, longest %.1f s\n", sfx,
              st.finished, st.botDeaths, l.size(), l.empty() ? 0.0 : l.front(), l.empty() ? 0.0 : l.back());
  std::string causes;
  for (const auto& [cause, n] : st.deathCauses) causes += " " + cause + " " + std::to_string(n);
  std::printf("INFO deaths%s by cause:%s; credited to the player %d, to bots %d, to nobody %d\n", sfx, causes.c_str(),
              st.playerKills, st.botKills, st.unclaimedDeaths);
  std::printf("GOAL deaths_before_go%s %d <= 0\n", sfx, st.deathsBeforeGo);
  std::printf("GOAL unhit_hazard_deaths_pct%s %.1f <= 5\n", sfx, pct(st.unhitHazardDeaths, st.botDeaths));
  std::printf("GOAL knockoffs_credited_pct%s %.1f >= 95\n", sfx, pct(st.knockOffsCredited, st.knockOffs));
  std::printf("GOAL grew_more_than_killed%s %d <= 0\n", sfx, st.overGrown);
  std::printf("GOAL bad_placements%s %d <= 0\n", sfx, st.badPlacements);
  std::printf("GOAL stalled_matches%s %d <= 0\n", sfx, st.stalled);
  std::printf("INFO crawling_bots%s %d (bots walking on the mesh for 15 s without getting 3 units away)\n", sfx,
              st.crawlingBots);
  std::printf("GOAL median_match_seconds%s %.1f >= 30\n", sfx, median);
  std::printf("GOAL matches_within_10s_pct%s %.1f <= 10\n", sfx, quick);
  std::printf("INFO knockback_median_units%s %.2f over %zu knockbacks of bots (aim: 2 to 4)\n", sfx,
              Median(st.knockbacks), st.knockbacks.size());
}

/// 60 autoplayed matches from level 1 (seeds 1 to 3, twenty each) on a tall screen and 60 on a wide one (1280 x
/// 720, seeds 7 to 9), and `launches` first launches with their tutorial. With `trace`, the matches are traced (see
/// PlayMatches).
int Play(int launches, const std::string& trace = "") {
  eng::log::Init("", true);
  auto tall = std::make_unique<PlayStats>();
  PlayMatches(*tall, 720, 1280, trace);
  auto wide = std::make_unique<PlayStats>();
  PlayMatches(*wide, 1280, 720, trace);
  int ended = 0;
  std::string stuck;
  for (int seed = 1; seed <= launches; ++seed) {
    MatchRig rig(0, static_cast<uint64_t>(seed), 1, "", 0);
    if (RunToQuit(rig, 600.0))
      ++ended;
    else
      stuck += " " + std::to_string(seed);
  }
  std::printf("GOAL first_launches_ended %d >= %d%s%s\n", ended, launches,
              stuck.empty() ? "" : " stuck:", stuck.c_str());
  PrintMatchGoals(*tall, "");
  PrintMatchGoals(*wide, "_landscape");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // match_bench --soak N [--seed S] [--trace FILE]
  int soak = 0;
  uint64_t seed = 3;
  std::string trace;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--soak") == 0) soak = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoull(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--trace") == 0) trace = argv[i + 1];
  }
  if (soak > 0) return Soak(soak, seed, trace);
  // match_bench --launch S [--trace FILE]: one first launch with seed S, as the play goals run it.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--launch") == 0) {
      eng::log::Init("", true);
      MatchRig rig(0, std::strtoull(argv[i + 1], nullptr, 10), 1, trace, 0);
      const bool ended = RunToQuit(rig, 600.0);
      std::printf("first launch with seed %s %s\n", argv[i + 1], ended ? "ended" : "did not end in 600 s");
      if (!ended) {
        DumpStillIn();
        rig.engine().RunFrames(60, kDt);
        std::printf("one second later:\n");
        DumpStillIn();
        DumpNearPlayer();
      }
      return ended ? 0 : 1;
    }
  // match_bench --play [N] [--trace FILE]: only the play goals (N first launches, 100 by default).
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--play") == 0)
      return Play(i + 1 < argc && argv[i + 1][0] != '-' ? std::max(1, std::atoi(argv[i + 1])) : 100, trace);
  // match_bench --no-play: only the speed goals.
  bool play = true;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--no-play") == 0) play = false;
  eng::log::Init("", true);
  benchmark::Initialize(&argc, argv);
  Collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double ff10 = reporter.Find("BM_FastForward/10", false, Collector::kFastest);
  const double ff10Median = reporter.Find("BM_FastForward/10");
  const double ff30 = reporter.Find("BM_FastForward/30");
  const double frame = reporter.Find("BM_Frame30");
  const double step = reporter.Find("BM_Physics30");
  const double sw = reporter.Find("BM_SceneSwitch", true);
  if (ff10 > 0) {
    std::printf("GOAL fastforward_10 %.1f >= 300\n", kDt / ff10);
    std::printf("INFO fastforward_10 fastest of %zu repetitions; their median %.1f\n",
                reporter.Repetitions("BM_FastForward/10"), kDt / ff10Median);
  }
  if (const double w = reporter.Find("BM_FastForward/10", true); w > 0)
    std::printf("INFO fastforward_10_wall %.1f game seconds per wall second (this machine's load included)\n", kDt / w);
  if (ff30 > 0) std::printf("INFO fastforward_30 %.1f game seconds per wall second\n", kDt / ff30);
  // A frame of 1/60 s holds kDt / kFixedDt fixed steps on average.
  if (frame > 0 && step > 0) std::printf("GOAL frame_vs_physics %.2f <= 1.3\n", frame / (step * kDt / kFixedDt));
  // The same frames taken apart: the whole frame over the physics world's own steps inside it (bodies driven by
  // the match), and the shares of the physics and of the autoplay driver (a test harness steering the local
  // player, not part of the game's own frame).
  if (frame > 0 && gFramePhysicsSeconds > 0 && gFrameBulletSeconds > 0) {
    std::printf("INFO frame_vs_bullet_in_frame %.2f (Bullet's own ticks inside the same frames: %.0f us a frame)\n",
                frame / gFrameBulletSeconds, gFrameBulletSeconds * 1e6);
    std::printf(
        "INFO physics_system_vs_bullet_in_frame %.2f (the engine's physics steps, %.0f us a frame, over "
        "Bullet's ticks in them)\n",
        gFramePhysicsSeconds / gFrameBulletSeconds, gFramePhysicsSeconds * 1e6);
    if (step > 0)
      std::printf(
          "INFO bullet_in_frame_vs_bare_step %.2f (the match's driven bodies against the same bodies "
          "stepped alone)\n",
          gFrameBulletSeconds / (step * kDt / kFixedDt));
    std::printf("INFO frame_30_shares physics %.2f, autoplay driver %.2f, everything else %.2f\n",
                gFramePhysicsSeconds / frame, gFrameAutoplaySeconds / frame,
                1.0 - (gFramePhysicsSeconds + gFrameAutoplaySeconds) / frame);
  }
  // Wall time: the switch is mostly building and freeing, which the processor clock of one thread sees too, but a
  // player waits for the wall clock.
  if (const double w10 = reporter.Find("BM_FastForward/10", true); sw > 0 && w10 > 0) {
    std::printf("INFO scene_switch_ms %.2f, frame_ms %.3f\n", sw * 1e3, w10 * 1e3);
    std::printf("GOAL scene_switch_frames %.1f <= 20\n", sw / w10);
  }
  if (frame > 0) std::printf("INFO frame_30_share_of_3.33ms %.3f (goal <= 0.25)\n", frame / 0.00333);
  return play ? Play(100) : 0;
}
