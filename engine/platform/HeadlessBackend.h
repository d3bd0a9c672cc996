#pragma once
/// The backend of runs without a window or sound device: a fixed frame time, as fast as possible.
#include "engine/platform/AppBackend.h"

namespace eng {

/// Every frame advances exactly the fixed frame time, and so does the engine's real-time clock, so
/// waits in real time end on the same frame in every run.
class HeadlessBackend : public AppBackend {
 public:
  bool Init(const AppOptions& opts) override;
  bool PumpEvents(Engine& engine) override;
  float NextFrameTime(Engine& engine) override;
  void EndFrame(Engine& engine) override;
  bool headless() const override { return true; }
  int width() const override { return width_; }
  int height() const override { return height_; }

  /// Seconds of virtual real time run so far.
  double virtualTime() const { return virtualTime_; }
  /// Makes the next PumpEvents report a focus change, as a window would (scripted runs and tests).
  void SimulateFocus(bool focused) { ReportFocus(focused); }
  void SimulatePause(bool paused) { ReportPause(paused); }
  /// Makes the next PumpEvents report that the user asked to quit.
  void RequestQuit() { quit_ = true; }

 private:
  float frameTime_ = 1.0f / 60.0f;
  double virtualTime_ = 0;
  int width_ = 720, height_ = 1280;
  bool quit_ = false;
};

}  // namespace eng
