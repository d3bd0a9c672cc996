#pragma once
/// The program's run loop: data folder, logging, preferences, the engine and the platform backend.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/AppBackend.h"

namespace eng {

/// The program's exit codes (the README lists them).
constexpr int kExitOk = 0;
constexpr int kExitCannotStart = 1;   // no usable data folder, no window backend, an unexpected fault
constexpr int kExitContent = 2;       // a content file or an input script is missing or wrong
constexpr int kExitOutputFailed = 3;  // an output the command line asked for (--screenshot, --trace) failed

/// Owns the engine and the backend for one run of the program.
class Application {
 public:
  using BackendFactory = std::function<std::unique_ptr<AppBackend>()>;

  /// Installs the factory of the windowed backend (the render module provides it).
  static void SetWindowBackendFactory(BackendFactory factory);
  static bool hasWindowBackend();

  explicit Application(AppOptions opts);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  /// Prepares the data folder, the log ("<shortName>.log" there, see AppIdentity), the preference store ("prefs.db"),
  /// the engine and then the backend. Returns 0 when ready, otherwise the exit code to stop with
  /// (engine() is usable once Init returned 0).
  int Init();
  /// Runs frames until the backend or the engine asks to quit, or the requested frame count is
  /// reached. Returns the exit code. Content errors are left to the caller (exit code 2).
  int Run();
  /// Asks the loop to stop after the current frame.
  void Quit();

  Engine& engine() { return *engine_; }
  AppBackend& backend() { return *backend_; }
  const AppOptions& options() const { return opts_; }
  const std::string& dataDir() const { return dataDir_; }
  int64_t framesRun() const { return framesRun_; }

  /// The running application, if any.
  static Application* Current();
  /// $XDG_DATA_HOME/<shortName>, or ~/.local/share/<shortName> (the program's AppIdentity).
  static std::string DefaultDataDir();

 private:
  void ForwardStateChanges();

  AppOptions opts_;
  std::string dataDir_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<AppBackend> backend_;
  int64_t framesRun_ = 0;
  bool quit_ = false;
  bool prefsOpened_ = false;
  bool backendReady_ = false;
  Application* previous_ = nullptr;
};

}  // namespace eng
