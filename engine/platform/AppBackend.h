#pragma once
/// The platform layer under the run loop: a headless clock, or a real window with events and a GL context.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace eng {

class Engine;

/// What the command line asks of the program's platform layer.
struct AppOptions {
  bool headless = false;
  uint64_t seed = 1;
  std::string dataDir;             // empty: the user's data folder (XDG)
  int64_t frames = -1;             // stop after this many frames (-1: run until quit)
  float frameTime = 1.0f / 60.0f;  // fixed frame time of headless runs
  int windowWidth = 720;
  int windowHeight = 1280;
  bool fullscreen = false;
  std::string screenshotPath;  // write a PNG of the frame at screenshotAt seconds, then quit
  float screenshotAt = 0.0f;
  bool quiet = false;      // console log: warnings and errors only
  int qualityLevel = -1;   // rendering quality level 0-5 (-1: the default, the highest)
  int antiAliasing = -1;   // multisample count of rendered frames (-1: the quality level's)
  std::string contentDir;  // empty: found beside the program or in the source tree
};

/// One backend per run: it paces frames, pumps platform events into the engine and presents.
class AppBackend {
 public:
  virtual ~AppBackend() = default;
  /// Opens the window/context (or nothing, headless). False with a logged reason on failure.
  virtual bool Init(const AppOptions& opts) = 0;
  /// Handles pending platform events (input, focus, resize); false once the user asked to quit.
  virtual bool PumpEvents(Engine& engine) = 0;
  /// Seconds of unscaled time the next frame advances (fixed when headless, measured otherwise).
  virtual float NextFrameTime(Engine& engine) = 0;
  /// Called after the engine frame (swap buffers, frame pacing to the target frame rate).
  virtual void EndFrame(Engine& engine) = 0;
  virtual void Shutdown() {}
  /// Why an output the command line asked for (a screenshot) was not made, or "" (asked after the run).
  virtual std::string outputFault() const { return {}; }
  /// True when no window exists.
  virtual bool headless() const = 0;
  /// Drawable size in pixels.
  virtual int width() const = 0;
  virtual int height() const = 0;

  /// A change of the application's state seen by the backend; the Application forwards it to the engine.
  struct StateChange {
    enum Kind { Focus, Pause } kind;
    bool value;  // focused / paused
  };
  /// The changes reported since the last call, oldest first.
  std::vector<StateChange> TakeStateChanges() { return std::exchange(changes_, {}); }

 protected:
  /// Backends call these from PumpEvents (window focus, application sent to / back from the background).
  void ReportFocus(bool focused) { changes_.push_back({StateChange::Focus, focused}); }
  void ReportPause(bool paused) { changes_.push_back({StateChange::Pause, paused}); }

 private:
  std::vector<StateChange> changes_;
};

}  // namespace eng
