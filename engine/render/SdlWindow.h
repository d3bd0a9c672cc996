#pragma once
/// SDL2 window + GL context implementing AppBackend (see SdlWindowBackend.h for the factory).
#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>

#include "engine/platform/AppBackend.h"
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

 private:
  void UpdateDrawableSize();
  AppOptions opts_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::shared_ptr<RenderTexture> capture_;
  int width_ = 0, height_ = 0;
  bool offscreen_ = false;
  bool screenshotMode_ = false;
  bool screenshotDone_ = false;
  std::string screenshotFault_;
  bool quit_ = false;
  int swapInterval_ = -2;
  uint64_t lastCounter_ = 0;
  uint64_t frameStart_ = 0;
};

}  // namespace eng
