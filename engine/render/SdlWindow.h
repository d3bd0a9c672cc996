#pragma once
/// SDL2 window + GL context implementing AppBackend (see SdlWindowBackend.h for the factory).
#include <SDL2/SDL.h>

#include <cstdint>
#include <deque>
#include <memory>

#include "engine/platform/AppBackend.h"
#include "engine/render/FrameTarget.h"
#include "engine/render/RenderTexture.h"

namespace eng {

class SdlWindow : public AppBackend {
 public:
  ~SdlWindow() override;
  bool Init(const AppOptions& opts) override;
  bool PumpEvents(Engine& engine) override;
  float NextFrameTime(Engine& engine) override;
  void EndFrame(Engine& engine) override;
  void Shutdown() override;
  bool headless() const override { return false; }
  std::string outputFault() const override;
  int width() const override { return width_; }
  int height() const override { return height_; }
  /// True when running on SDL's offscreen driver (no display).
  bool offscreen() const { return offscreen_; }
  /// Frames handed to the GL whose drawing has not finished yet (never more than kMaxFramesInFlight).
  int framesInFlight() const { return static_cast<int>(fences_.size()); }
  /// The multisample count the frames are drawn with now (0: none).
  int antiAliasingSamples() const { return target_.valid() ? target_.samples() : 0; }
  static constexpr int kMaxFramesInFlight = 2;
  /// Resizes the window as a user dragging its border would; the drawing surface, the frame target and the
  /// screen size follow on the next PumpEvents.
  void Resize(int w, int h);
  /// The cap when no frame rate is asked for and no vsync can pace the frames.
  static constexpr int kFallbackFrameRate = 60;

 private:
  void UpdateDrawableSize();
  /// Chooses where this frame is drawn: the window (or capture texture) itself, or the frame target when the
  /// quality level asks for multisampling or a lower render resolution.
  void PrepareFrameTarget();
  /// Resolves the frame target into the output once the cameras are drawn (the interface goes on the output).
  void ResolveCameras();
  /// Points the main framebuffer back at the frame target for the next frame's cameras.
  void RestoreFrameTarget();
  /// The framebuffer the finished frame goes to: the capture texture's, or the window's (0).
  unsigned OutputFramebuffer();
  /// Fences the frame just submitted and waits for the oldest while more than kMaxFramesInFlight are pending.
  void LimitFramesInFlight();
  void SleepUntilDue(int targetFps);
  AppOptions opts_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::shared_ptr<RenderTexture> capture_;
  FrameTarget target_;
  std::deque<void*> fences_;  // GLsync of each frame in flight, oldest first
  bool vsync_ = false;
  int width_ = 0, height_ = 0;
  bool offscreen_ = false;
  bool screenshotMode_ = false;
  bool screenshotDone_ = false;
  std::string screenshotFault_;
  bool quit_ = false;
  bool resolved_ = false;  // the frame target was resolved into the output this frame
  int swapInterval_ = -2;
  uint64_t lastCounter_ = 0;
  uint64_t frameStart_ = 0;
};

}  // namespace eng
