// Renderer costs: CPU time to build and submit a frame of 50 characters on a stage, and frames per second
// of the showcase at 640×360 on whatever GL the machine offers (llvmpipe without a GPU).
//
// Before the benchmarks it prints GOAL lines: the program's own pacing on SDL's offscreen driver (one autoplayed
// match: game time against wall time, and the boot's real-time wait against the wall clock), and a 10-character
// match rendered at 720×1280 with 4× anti-aliasing against the same match without it, with its p99 frame time.
// `render_bench --goals-only` prints the GOAL lines and skips the benchmarks; `--frame-goals-only` prints only the
// two frame-time lines (no pacing run), for profiling the drawn frame; `--frame-log` adds the slowest frames with
// what each asked of the GL (uploads, shader compiles, still-caster rebuilds) and where its time went.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <fmt/format.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/showcase/Showcase.h"
#include "app/showcase/ShowcaseActor.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilders.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderStats.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/SdlWindow.h"
#include "engine/render/SdlWindowBackend.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "game/automation/AutomationFlags.h"
#include "game/core/DebugData.h"
#include "game/core/GameLogic.h"
#include "game/core/GameSession.h"
#include "game/match/BootScene.h"
#include "game/match/MatchScene.h"
#include "game/publishing/VelkServices.h"

namespace eng {
namespace {

/// A stage with 50 skinned, wobbling characters (eyes, shadow) under one camera and light.
void BuildCrowd() {
  GameObject* cam = GameObject::Create("cam");
  cam->transform()->SetPosition({0, 14, -18});
  cam->transform()->LookAt({0, 0, 0});
  cam->AddComponent<Camera>();
  GameObject::Create("sun")->AddComponent<Light>()->transform()->SetRotation(Euler(50, -30, 0));
  auto stage = GameObject::Create("stage")->AddComponent<MeshRenderer>();
  stage->mesh = meshes::RoundedBox({20, 1, 20}, 0.3f);
  stage->SetSharedMaterial(Material::Create("Lit", Color(0.5f, 0.9f, 0.6f)));
  auto body = meshes::SkinnedCapsule(0.4f, 1.5f, 4);
  auto eye = meshes::Sphere(0.12f, 12, 8);
  auto eyeMat = Material::Create("Lit", Color(1, 1, 1));
  for (int i = 0; i < 50; ++i) {
    GameObject* root = GameObject::Create(fmt::format("c{}", i));
    root->transform()->SetPosition({float(i % 10) * 1.8f - 8, 0, float(i / 10) * 1.8f - 4});
    GameObject* b = GameObject::Create("body", root->transform());
    b->transform()->SetLocalPosition({0, 0.75f, 0});
    auto* r = b->AddComponent<SkinnedMeshRenderer>();
    r->mesh = body;
    r->SetSharedMaterial(Material::Create("Lit", Color(1, 0.3f + 0.01f * i, 0.4f)));
    std::vector<Transform*> bones;
    Transform* parent = b->transform();
    for (int k = 0; k < 4; ++k) {
      GameObject* bone = GameObject::Create("bone", parent);
      bone->transform()->SetLocalPosition({0, k == 0 ? -0.5f : 0.35f, 0});
      bones.push_back(bone->transform());
      parent = bone->transform();
    }
    r->SetBones(bones);
    for (float s : {-1.0f, 1.0f}) {
      GameObject* e = GameObject::Create("eye", bones.back());
      e->transform()->SetLocalPosition({s * 0.15f, 0.1f, 0.35f});
      auto* er = e->AddComponent<MeshRenderer>();
      er->mesh = eye;
      er->SetSharedMaterial(eyeMat);
    }
    root->AddComponent<BlobShadow>();
    auto* actor = root->AddComponent<showcase::ShowcaseActor>();
    actor->home = root->transform()->position();
    actor->phase = i * 0.4f;
    actor->body = r;
    for (Transform* t : bones) actor->bones.emplace_back(t);
  }
}

std::unique_ptr<AppBackend> OpenContext(int w, int h) {
  AppOptions o;
  o.windowWidth = w;
  o.windowHeight = h;
  auto b = CreateSdlWindowBackend();
  if (!b->Init(o)) return nullptr;
  return b;
}

void BM_Frame50Characters(benchmark::State& state) {
  auto backend = OpenContext(640, 360);
  if (!backend) {
    state.SkipWithError("no GL context");
    return;
  }
  {
    Engine engine;
    auto* rs = engine.AddOwnedSystem(std::make_unique<RenderSystem>());
    BuildCrowd();
    engine.RunFrames(3, 1.0f / 60);
    glFinish();
    for (auto _ : state) {
      // CPU side only: update, cull, sort and issue draw calls; the GPU (or llvmpipe) works behind.
      engine.Frame(1.0f / 60);
      state.PauseTiming();
      glFinish();
      state.ResumeTiming();
    }
    state.counters["renderers"] = rs->drawnRenderers();
  }
  backend->Shutdown();
}
BENCHMARK(BM_Frame50Characters)->Unit(benchmark::kMillisecond);

/// The same frame without a context: rendering is skipped, leaving the simulation side for comparison.
void BM_Frame50CharactersHeadless(benchmark::State& state) {
  Engine engine;
  auto* rs = engine.AddOwnedSystem(std::make_unique<RenderSystem>());
  BuildCrowd();
  engine.RunFrames(3, 1.0f / 60);
  size_t collected = 0;
  for (auto _ : state) {
    engine.Frame(1.0f / 60);
    // Culling and sorting still cost CPU with no GL; measure them too.
    collected = rs->Collect(*Camera::main()).size();
    benchmark::DoNotOptimize(collected);
  }
  state.counters["renderers"] = double(collected);
}
BENCHMARK(BM_Frame50CharactersHeadless)->Unit(benchmark::kMillisecond);

void BM_ShowcaseFps640x360(benchmark::State& state) {
  auto backend = OpenContext(640, 360);
  if (!backend) {
    state.SkipWithError("no GL context");
    return;
  }
  {
    Engine engine;
    showcase::BuildShowcaseScene(engine);
    engine.RunFrames(3, 1.0f / 60);
    for (auto _ : state) {
      engine.Frame(1.0f / 60);
      backend->EndFrame(engine);  // present, as the program does
      glFinish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  }
  backend->Shutdown();
}
BENCHMARK(BM_ShowcaseFps640x360)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace fs = std::filesystem;

fs::path MakeTempDir() {
  std::string pattern = (fs::temp_directory_path() / "plumbo-render-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

/// Seconds since midnight of a log line's "[HH:MM:SS.mmm]" stamp, or nothing.
std::optional<double> StampOf(const std::string& line) {
  int h = 0, m = 0, s = 0, ms = 0;
  if (std::sscanf(line.c_str(), "[%d:%d:%d.%d]", &h, &m, &s, &ms) != 4) return std::nullopt;
  return h * 3600.0 + m * 60.0 + s + ms / 1000.0;
}

/// Wall-clock stamp of the first log line containing `text` (after `after`, when given).
std::optional<double> FirstStamp(const std::vector<std::string>& lines, const std::string& text,
                                 std::optional<double> after = std::nullopt) {
  for (const std::string& l : lines) {
    if (l.find(text) == std::string::npos) continue;
    auto t = StampOf(l);
    if (t && (!after || *t >= *after)) return t;
  }
  return std::nullopt;
}

/// Game time of the first trace record with this event name.
std::optional<double> TraceTime(const fs::path& trace, const std::string& event) {
  std::ifstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_object() && j.value("event", "") == event) return j.value("t", 0.0);
  }
  return std::nullopt;
}

/// The program runs one autoplayed match on SDL's offscreen driver, exactly as a user without a display would;
/// its log and trace give the wall-clock and the game-clock lengths of the boot's wait and of the match.
void PacingGoals() {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  const fs::path program = fs::path(n > 0 ? std::string(self, static_cast<size_t>(n)) : "").parent_path() / "plumbo";
  const fs::path dir = MakeTempDir();
  if (!fs::exists(program) || dir.empty()) {
    std::printf("GOAL offscreen_game_over_wall_time nan >= 0.97 (no program at %s)\n", program.c_str());
    return;
  }
  const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" +
                          program.string() + "' --autoplay --level 1 --matches 1 --seed 3 --quiet --data-dir '" +
                          dir.string() + "' --trace '" + (dir / "t.jsonl").string() + "' > /dev/null 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const int rc = std::system(cmd.c_str());
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::vector<std::string> lines;
  {
    std::ifstream in(dir / "plumbo.log");
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  const auto waitStart = FirstStamp(lines, "LoadNewScene:abtest is initialized");
  const auto built = FirstStamp(lines, "MatchScene: built", waitStart);
  const auto wallStart = FirstStamp(lines, "Event::missionStarted");
  const auto wallEnd = FirstStamp(lines, "matches played", wallStart);
  const auto gameStart = TraceTime(dir / "t.jsonl", "match_start");
  const auto gameEnd = TraceTime(dir / "t.jsonl", "match_end");
  std::printf("pacing run: exit %d, %.1f s of wall time in all\n", rc, total);
  if (waitStart && built) {
    // The 2 s real-time wait, plus the building of the match scene that follows it.
    const double wall = *built - *waitStart;
    std::printf("boot's 2 s real-time wait took %.2f s of wall time\n", wall);
    std::printf("GOAL boot_wait_over_2s %.3f <= 1.1\n", wall / 2.0);
  } else {
    std::printf("GOAL boot_wait_over_2s nan <= 1.1 (log lines missing)\n");
  }
  if (wallStart && wallEnd && gameStart && gameEnd && *wallEnd > *wallStart) {
    const double game = *gameEnd - *gameStart, wall = *wallEnd - *wallStart;
    std::printf("match: %.2f s of game time in %.2f s of wall time\n", game, wall);
    std::printf("GOAL offscreen_game_over_wall_time %.3f >= 0.97\n", game / wall);
  } else {
    std::printf("GOAL offscreen_game_over_wall_time nan >= 0.97 (match not found in the log or trace)\n");
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

/// A regular 10-character match booted to "go" in a 720×1280 offscreen context, the autoplay driving the player.
class RenderedMatch {
 public:
  RenderedMatch() : engine_(EngineConfig{5, 0.02f}) {
    engine_.AddOwnedSystem(std::make_unique<GameSession>());
    Boot() = BootOptions{};
    dir_ = MakeTempDir();
    PlayerPrefs::Open((dir_ / "prefs.db").string());
    VelkMgr::config().dataDir = dir_.string();
    VelkMgr::config().readyDelay = 0.1f;
    VelkMgr::config().instantAds = true;
    AppOptions o;
    o.windowWidth = 720;
    o.windowHeight = 1280;
    backend_ = CreateSdlWindowBackend();
    if (!backend_->Init(o)) {
      backend_.reset();
      return;
    }
    engine_.AddOwnedSystem(std::make_unique<Input>())->SetScreenSize(backend_->width(), backend_->height());
    engine_.AddOwnedSystem(AudioSystem::CreateForRun(true));
    LoadBootContent();
    DebugData::Asset()->DebugFloatSettings()["PlayerAmount"] = 10.0f;
    AutomationOptions opts;
    opts.autoplay = true;
    opts.level = 2;
    if (StartAutomation(engine_, opts, dir_.string()) != 0) return;
    Boot().startGame = true;
    RegisterBootScene(engine_);
    RegisterMatchScene(engine_);
    engine_.LoadScene(0);
    for (int i = 0; i < 60 * 60 && !GameLogic::gameRunning; ++i) Step();
    ready_ = GameLogic::gameRunning;
    // Frames are timed unpaced: the cost of drawing, not the cap.
    engine_.time().targetFrameRate = 100000;
  }
  ~RenderedMatch() {
    StopAutomation(engine_);
    engine_.Shutdown();
    if (backend_) backend_->Shutdown();
    PlayerPrefs::Close();
    GameSession::Reset();
    Boot() = BootOptions{};
    QualitySettings::Reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  bool ready() const { return ready_; }
  /// One whole frame as the program runs it: pick the frame target, simulate and draw, present (the backend's
  /// fence keeps at most two frames in flight). With `drain`, also waits until the GL has finished everything.
  /// Returns the milliseconds since the previous frame ended: in a steady run, the time between frames a player sees.
  double Step(bool drain = false) {
    RenderStats::Reset();
    const auto begin = std::chrono::steady_clock::now();
    if (backend_) backend_->NextFrameTime(engine_);
    engine_.Frame(1.0f / 60.0f);
    const auto drawn = std::chrono::steady_clock::now();
    if (backend_) {
      backend_->EndFrame(engine_);
      if (drain) glFinish();
    }
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = now;
    const double cpu = CpuMs(CLOCK_PROCESS_CPUTIME_ID), mainCpu = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    lastCpuMs_ = cpu - lastCpu_;
    lastMainCpuMs_ = mainCpu - lastMainCpu_;
    lastCpu_ = cpu;
    lastMainCpu_ = mainCpu;
    lastFrameMs_ = std::chrono::duration<double, std::milli>(drawn - begin).count();
    lastEndMs_ = std::chrono::duration<double, std::milli>(now - drawn).count();
    return ms;
  }
  /// The previous step split: simulating and submitting the frame, and presenting it (the fence wait).
  double lastFrameMs() const { return lastFrameMs_; }
  double lastEndMs() const { return lastEndMs_; }
  /// Processor time the whole program (the rasteriser's threads too) spent since the previous frame ended: in a
  /// steady run, the work of a frame, which a loaded machine stretches far less than the time between frames.
  double lastCpuMs() const { return lastCpuMs_; }
  /// The part of it on the program's own thread (simulating and submitting, not waiting).
  double lastMainCpuMs() const { return lastMainCpuMs_; }
  int samples() const { return backend_ ? static_cast<SdlWindow&>(*backend_).antiAliasingSamples() : 0; }

 private:
  Engine engine_;
  fs::path dir_;
  std::unique_ptr<AppBackend> backend_;
  bool ready_ = false;
  static double CpuMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
  }
  double lastFrameMs_ = 0, lastEndMs_ = 0, lastCpuMs_ = 0, lastMainCpuMs_ = 0;
  double lastCpu_ = CpuMs(CLOCK_PROCESS_CPUTIME_ID), lastMainCpu_ = CpuMs(CLOCK_THREAD_CPUTIME_ID);
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * double(v.size() - 1) + 0.5));
  return v[i];
}

double Mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? 0 : s / double(v.size());
}

/// What one timed frame did, for telling the slow frames from the rest.
struct FrameRecord {
  double ms = 0, frameMs = 0, endMs = 0;
  int aa = 0;
  RenderStats stats;
};

void PrintSlowFrames(std::vector<FrameRecord> frames) {
  for (int aa : {4, 0}) {
    double ms = 0, stallMs = 0, stalls = 0;
    int n = 0;
    for (const FrameRecord& f : frames)
      if ((f.aa != 0) == (aa != 0)) {
        ms += f.ms;
        stallMs += f.stats.stallMs;
        stalls += f.stats.stalls;
        ++n;
      }
    if (n > 0)
      std::printf("%dx AA frames: mean %.2f ms, of it %.2f ms in %.1f draws that waited for the GL\n", aa, ms / n,
                  stallMs / n, stalls / n);
  }
  std::sort(frames.begin(), frames.end(), [](const FrameRecord& a, const FrameRecord& b) { return a.ms > b.ms; });
  const size_t n = std::min<size_t>(frames.size(), 12);
  std::printf("slowest frames (ms between frames = simulate+submit + present/fence wait):\n");
  for (size_t i = 0; i < n; ++i) {
    const FrameRecord& f = frames[i];
    const RenderStats& s = f.stats;
    std::printf(
        "  %dx AA %.2f ms = %.2f + %.2f; mesh uploads %d (%lld B), texture uploads %d (%lld B), shader compiles %d, "
        "still-caster rebuilds %d, batch uploads %d; %d stalled draws (%.1f ms), slowest %.1f ms (%s); stalled: %s\n",
        f.aa, f.ms, f.frameMs, f.endMs, s.meshUploads, static_cast<long long>(s.meshUploadBytes), s.textureUploads,
        static_cast<long long>(s.textureUploadBytes), s.shaderCompiles, s.stillShadowRebuilds, s.batchUploads, s.stalls,
        s.stallMs, s.slowestDrawMs, s.slowestDraw.c_str(), s.stalledDraws.c_str());
  }
}

void AntiAliasingGoals(bool frameLog) {
  RenderStats::timeDraws = frameLog;
  RenderedMatch match;
  if (!match.ready()) {
    std::printf("GOAL aa4_over_none_frame nan <= 1.5 (the match did not start)\n");
    return;
  }
  // Alternating blocks of frames with and without multisampling, so both see the same stretch of the match and
  // the same load on the machine. The timed frames follow each other as in the program (the GOAL lines); a second
  // pass drains the GL after every frame, the older measure, which adds the whole draw to each frame's time.
  std::vector<double> with, without, withDrained, withoutDrained, cpuWith, cpuWithout, mainWith, mainWithout;
  std::vector<FrameRecord> records;
  int usedSamples = 0;
  for (bool drain : {false, true}) {
    for (int block = 0; block < (drain ? 4 : 16); ++block) {
      for (int aa : {4, 0}) {
        QualitySettings::SetAntiAliasing(aa);
        match.Step(true);  // the frame target is remade on this frame; the other setting's frames are all done
        if (aa) usedSamples = match.samples();
        // Two frames fill the pipeline again before the timed ones.
        for (int i = 0; i < 2; ++i) match.Step(drain);
        auto& out = drain ? (aa ? withDrained : withoutDrained) : (aa ? with : without);
        for (int i = 0; i < 20; ++i) {
          out.push_back(match.Step(drain));
          if (!drain) {
            (aa ? cpuWith : cpuWithout).push_back(match.lastCpuMs());
            (aa ? mainWith : mainWithout).push_back(match.lastMainCpuMs());
          }
          if (!drain) records.push_back({out.back(), match.lastFrameMs(), match.lastEndMs(), aa, RenderStats::Get()});
        }
      }
    }
  }
  // Medians: a shared machine's load spikes land in either set and would swing a ratio of means.
  const double mw = Percentile(with, 0.5), mn = Percentile(without, 0.5);
  std::printf(
      "10-character match at 720x1280, time between frames: %dx AA median %.2f ms, mean %.2f ms, p99 %.2f ms; none "
      "median %.2f ms, mean %.2f ms, p99 %.2f ms\n",
      usedSamples, mw, Mean(with), Percentile(with, 0.99), mn, Mean(without), Percentile(without, 0.99));
  const double dw = Percentile(withDrained, 0.5), dn = Percentile(withoutDrained, 0.5);
  std::printf(
      "the same with the GL drained after each frame: %dx AA median %.2f ms, p99 %.2f ms; none median %.2f ms, p99 "
      "%.2f ms (ratio %.3f)\n",
      usedSamples, dw, Percentile(withDrained, 0.99), dn, Percentile(withoutDrained, 0.99), dn > 0 ? dw / dn : 0.0);
  const double cw = Percentile(cpuWith, 0.5), cn = Percentile(cpuWithout, 0.5);
  std::printf(
      "processor time per frame, all threads: %dx AA median %.2f ms, none median %.2f ms (ratio %.3f); of it on the "
      "program's thread: %.2f ms and %.2f ms\n",
      usedSamples, cw, cn, cn > 0 ? cw / cn : 0.0, Percentile(mainWith, 0.5), Percentile(mainWithout, 0.5));
  if (frameLog) PrintSlowFrames(records);
  std::printf("GOAL aa4_over_none_frame %.3f <= 1.5\n", mn > 0 ? mw / mn : 0.0);
  std::printf("GOAL match_frame_p99_ms %.2f <= 8\n", Percentile(with, 0.99));
}

}  // namespace
}  // namespace eng

int main(int argc, char** argv) {
  bool goalsOnly = false, framesOnly = false, frameLog = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--goals-only") == 0) goalsOnly = true;
    if (std::strcmp(argv[i], "--frame-goals-only") == 0) goalsOnly = framesOnly = true;
    if (std::strcmp(argv[i], "--frame-log") == 0) frameLog = true;
  }
  eng::log::Init("", true);
  if (!framesOnly) eng::PacingGoals();
  eng::AntiAliasingGoals(frameLog);
  std::fflush(stdout);
  if (goalsOnly) return 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
