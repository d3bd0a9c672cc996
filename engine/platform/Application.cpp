/*
 * Runs the program from start to exit code. Init builds things in dependency order: data folder,
 * log, content root, preferences, engine, backend. Run then repeats one cycle per frame: pump
 * events, forward focus and pause changes, ask for the frame time, run the engine frame, present.
 * The destructor takes everything down in an order that lets dying objects still reach the
 * preferences. Signals only raise a flag, which the loop reads between frames.
 */
#include "engine/platform/Application.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/platform/Content.h"
#include "engine/platform/Device.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/platform/PlayerPrefs.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

Application::BackendFactory& WindowFactory() {
  static Application::BackendFactory f;
  return f;
}

Application* gCurrent = nullptr;
// A signal handler may portably write only a few types, and this is one of them.
volatile std::sig_atomic_t gSignalled = 0;

void OnSignal(int) { gSignalled = 1; }

/// Ctrl-C or a polite kill ends the loop normally, so the log and the store close cleanly.
struct SignalScope {
  using Handler = void (*)(int);
  Handler oldInt, oldTerm;
  SignalScope() {
    // Clears a signal left from an earlier Run, which would otherwise end this one before its
    // first frame.
    gSignalled = 0;
    oldInt = std::signal(SIGINT, OnSignal);
    oldTerm = std::signal(SIGTERM, OnSignal);
  }
  ~SignalScope() {
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
  }
};

}  // namespace

void Application::SetWindowBackendFactory(BackendFactory factory) { WindowFactory() = std::move(factory); }
bool Application::hasWindowBackend() { return bool(WindowFactory()); }

Application::Application(AppOptions opts) : opts_(std::move(opts)) {
  // Applications nest like a stack, so destroy them in reverse order; previous_ must still be
  // alive when it becomes current again.
  previous_ = gCurrent;
  gCurrent = this;
}

Application::~Application() {
  // Shutdown is paired with a successful backend Init and runs while the engine still exists.
  if (backend_ && backendReady_) backend_->Shutdown();
  engine_.reset();  // objects may still write preferences while they are destroyed
  backend_.reset();
  if (prefsOpened_) PlayerPrefs::Close();
  if (gCurrent == this) gCurrent = previous_;
}

Application* Application::Current() { return gCurrent; }

std::string Application::DefaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const std::string& folder = Device::app().shortName;
  // A relative XDG_DATA_HOME is ignored like an unset one, so the folder never depends on the
  // working directory through it.
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return (fs::path(xdg) / folder).string();
  const char* home = std::getenv("HOME");
  if (home && *home) return (fs::path(home) / ".local" / "share" / folder).string();
  return (fs::temp_directory_path() / folder).string();
}

int Application::Init() {
  dataDir_ = opts_.dataDir.empty() ? DefaultDataDir() : opts_.dataDir;
  std::error_code ec;
  fs::create_directories(dataDir_, ec);
  if (ec || !fs::is_directory(dataDir_, ec)) {
    // The log must be started before the error can be reported, though there is no folder for its
    // file.
    log::Init("", opts_.quiet);
    log::Error("cannot create the data folder {}: {}", dataDir_, ec ? ec.message() : "not a folder");
    return 1;
  }
  log::Init((fs::path(dataDir_) / (Device::app().shortName + ".log")).string(), opts_.quiet);
  log::Info("{} {} on {} ({}, {} MB); data folder {}", Device::app().name, Device::app().version, Device::platform(),
            Device::model(), Device::systemMemoryMB(), dataDir_);

  if (!opts_.contentDir.empty()) Content::SetRoot(opts_.contentDir);
  if (!fs::is_directory(Content::Root(), ec)) log::Warn("the content folder {} does not exist", Content::Root());

  PlayerPrefs::Open((fs::path(dataDir_) / "prefs.db").string());
  // Set at once, so the destructor closes the store even when a later step of Init fails.
  prefsOpened_ = true;

  // The engine exists before the backend starts, so a backend can add its systems (Engine::Current()).
  EngineConfig cfg;
  cfg.seed = opts_.seed;
  engine_ = std::make_unique<Engine>(cfg);

  if (opts_.headless) {
    if (!opts_.screenshotPath.empty()) {
      log::Error("--screenshot needs rendering; headless runs draw nothing (drop --headless to render offscreen)");
      return kExitOutputFailed;
    }
    backend_ = std::make_unique<HeadlessBackend>();
  } else if (WindowFactory()) {
    backend_ = WindowFactory()();
  }
  if (!backend_) {
    log::Error("this build has no window backend; run with --headless");
    return 1;
  }
  if (!backend_->Init(opts_)) {
    log::Error("the {} backend could not start{}", opts_.headless ? "headless" : "window",
               opts_.headless ? "" : "; try --headless");
    backend_.reset();
    return 1;
  }
  // Opens the gate for Run and for Shutdown in the destructor.
  backendReady_ = true;
  Device::SetScreenSize(backend_->width(), backend_->height());
  return 0;
}

void Application::Quit() { quit_ = true; }

void Application::ForwardStateChanges() {
  // Taking the list empties it, so a change reported during these calls waits for the next round.
  for (const auto& c : backend_->TakeStateChanges()) {
    if (c.kind == AppBackend::StateChange::Focus)
      engine_->SendApplicationFocus(c.value);
    else
      engine_->SendApplicationPause(c.value);
  }
}

int Application::Run() {
  if (!engine_ || !backendReady_) {
    log::Error("Application::Run called before a successful Init");
    return 1;
  }
  SignalScope signals;
  while (!quit_ && !engine_->quitRequested()) {
    // The count is not reset between calls of Run. With a limit of 2, frames run at counts 0 and
    // 1; a limit of 0 runs none.
    if (opts_.frames >= 0 && framesRun_ >= opts_.frames) break;
    if (gSignalled) {
      log::Info("interrupted; quitting");
      break;
    }
    if (!backend_->PumpEvents(*engine_)) break;
    ForwardStateChanges();
    float dt = backend_->NextFrameTime(*engine_);
    try {
      engine_->Frame(dt);
    } catch (const ContentError&) {
      throw;  // content faults are the caller's to report (exit code 2)
    } catch (const std::exception& e) {
      // framesRun_ counts finished frames, hence the + 1 for the failing one.
      log::Error("frame {} failed: {}", framesRun_ + 1, e.what());
      return 1;
    }
    backend_->EndFrame(*engine_);
    PlayerPrefs::Tick();  // sets the file could not take yet are tried again now and then
    ++framesRun_;
  }
  log::Info("stopped after {} frames ({:.2f} s of game time)", framesRun_, engine_->time().unscaledTime);
  PlayerPrefs::Save();
  // Asked only after the loop: a run that ended normally still returns 3 if its requested output
  // was not made.
  if (const std::string fault = backend_->outputFault(); !fault.empty()) {
    log::Error("{}", fault);
    return kExitOutputFailed;
  }
  return 0;
}

}  // namespace eng
