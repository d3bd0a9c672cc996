/*
 * Opens the window and GL context, then carries each frame from event polling through timing to a
 * buffer swap or a PNG. NextFrameTime chooses the framebuffer the cameras draw to, the
 * after-cameras hook resolves it into the output, and EndFrame presents the result and points the
 * cameras back at the frame target. Screen holds the chosen framebuffer and sizes for the drawing
 * code. A screenshot run replaces the clock with fixed steps, skips drawing until the wanted time
 * and ends after one capture attempt.
 */
#include "engine/render/SdlWindow.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Device.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/SdlWindowBackend.h"

namespace eng {

std::unique_ptr<AppBackend> CreateSdlWindowBackend() { return std::make_unique<SdlWindow>(); }

SdlWindow::~SdlWindow() { Shutdown(); }

bool SdlWindow::Init(const AppOptions& opts) {
  opts_ = opts;
  screenshotMode_ = !opts.screenshotPath.empty();
  const bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
  // Without a display SDL's offscreen driver gives an EGL surface on Mesa (llvmpipe when there is no GPU).
  if (noDisplay && !std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    // A stale DISPLAY (no X server behind it) should not stop screenshots: retry without a display.
    const std::string err = SDL_GetError();
    // The retry is for screenshot runs only, since an offscreen window would be of no use to a
    // player, and a driver named in the environment is respected.
    if (std::getenv("SDL_VIDEODRIVER") || !screenshotMode_) {
      log::Error("Window: SDL video does not start: {}", err);
      return false;
    }
    log::Warn("Window: SDL video does not start ({}); trying the offscreen driver", err);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      log::Error("Window: SDL video does not start: {}", SDL_GetError());
      return false;
    }
  }
  // Controllers are optional, so a failure here only logs and startup goes on.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    log::Warn("Window: game controllers unavailable: {}", SDL_GetError());
  const char* driver = SDL_GetCurrentVideoDriver();
  offscreen_ = driver && std::string(driver) == "offscreen";

  // SDL reads these attributes while creating the window and context, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (opts.fullscreen && !screenshotMode_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (screenshotMode_) flags |= SDL_WINDOW_HIDDEN;
  const int w = opts.windowWidth > 0 ? opts.windowWidth : 720;
  const int h = opts.windowHeight > 0 ? opts.windowHeight : 1280;
  window_ = SDL_CreateWindow(Device::app().name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window_) {
    log::Error("Window: cannot create a {}x{} window: {}", w, h, SDL_GetError());
    Shutdown();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    log::Error("Window: no OpenGL 3.3 core context: {}", SDL_GetError());
    Shutdown();
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  log::Info("Window: {} on {} ({}), video driver {}", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
            reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
            reinterpret_cast<const char*>(glGetString(GL_VENDOR)), driver ? driver : "?");
  Screen::SetGraphicsAvailable(true);
  // A negative option keeps the current setting. Both are applied before UpdateDrawableSize, whose
  // PrepareFrameTarget call reads the quality settings.
  if (opts.qualityLevel >= 0) QualitySettings::SetQualityLevel(opts.qualityLevel);
  if (opts.antiAliasing >= 0) QualitySettings::SetAntiAliasing(opts.antiAliasing);
  UpdateDrawableSize();
  if (screenshotMode_) {
    // Capture through our own framebuffer so the result does not depend on the window system's buffers.
    capture_ = RenderTexture::Create(width_, height_, 24);
    // This overrides the framebuffer UpdateDrawableSize has just chosen; the next NextFrameTime
    // call chooses again, now with the capture texture as the output.
    Screen::SetMainFramebuffer(capture_->BindTarget());
    // With a capture time of 0 the very first frame may be captured, so drawing is not skipped.
    Screen::SetSkipRendering(opts.screenshotAt > 0);
  }
  RenderSystem::SetAfterCameras([this] { ResolveCameras(); });
  // Starting both clocks last keeps the setup time above out of the first frame's delta.
  lastCounter_ = frameStart_ = SDL_GetPerformanceCounter();
  return true;
}

// Runs as the RenderSystem hook between cameras and interface. Setting resolved_ stops EndFrame
// from resolving a second time, which would paint the camera image over the interface.
void SdlWindow::ResolveCameras() {
  if (!target_.valid()) return;
  // The interface is drawn after this on the single-sampled output: its text and images are smoothed already,
  // and multisampling them would only multiply their cost.
  const unsigned out = OutputFramebuffer();
  target_.ResolveTo(out, width_, height_);
  Screen::SetMainFramebuffer(out);
  Screen::SetMainTargetSize(0, 0);
  resolved_ = true;
}

void SdlWindow::RestoreFrameTarget() {
  if (!target_.valid()) return;
  Screen::SetMainFramebuffer(target_.fbo());
  Screen::SetMainTargetSize(target_.width(), target_.height());
}

void SdlWindow::UpdateDrawableSize() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  // Falls back to the window size if the drawable size comes back empty; the clamps below then
  // keep both sides at least 1.
  if (w <= 0 || h <= 0) SDL_GetWindowSize(window_, &w, &h);
  width_ = std::max(w, 1);
  height_ = std::max(h, 1);
  Screen::SetSize(width_, height_);
  Screen::SetSafeArea(Rect{0, 0, float(width_), float(height_)});
  if (Input* in = Input::Instance()) in->SetScreenSize(width_, height_);
  // The capture texture has to follow the new size before PrepareFrameTarget runs, because that
  // call may select it as the output and has the last word on the main framebuffer.
  if (capture_) {
    capture_->Resize(width_, height_);
    Screen::SetMainFramebuffer(capture_->BindTarget());
  }
  PrepareFrameTarget();
}

void SdlWindow::Resize(int w, int h) {
  if (!window_) return;
  SDL_SetWindowSize(window_, std::max(w, 1), std::max(h, 1));
  // Drivers without a window manager may not report the change as an event: refit now as well.
  UpdateDrawableSize();
}

unsigned SdlWindow::OutputFramebuffer() { return capture_ ? capture_->BindTarget() : 0u; }

void SdlWindow::PrepareFrameTarget() {
  if (!context_) return;
  int w = width_, h = height_;
  QualitySettings::RenderSize(width_, height_, w, h);
  const int samples = QualitySettings::current().antiAliasing;
  // If no separate target is needed, or Ensure fails, the target is released and the cameras draw
  // straight to the output at full size. A failed allocation therefore costs smoothing or scaling,
  // not the frame.
  if (FrameTarget::Needed(w, h, samples, width_, height_) && target_.Ensure(w, h, samples)) {
    Screen::SetMainFramebuffer(target_.fbo());
    Screen::SetMainTargetSize(w, h);
    return;
  }
  target_.Release();
  Screen::SetMainTargetSize(0, 0);
  Screen::SetMainFramebuffer(OutputFramebuffer());
}

bool SdlWindow::PumpEvents(Engine&) {
  if (!window_) return false;
  // The screen stays awake while the game asks for it.
  if (Device::sleepTimeout() == Device::kSleepNever && SDL_IsScreenSaverEnabled()) SDL_DisableScreenSaver();
  if (Input* in = Input::Instance()) in->SetScreenSize(width_, height_);
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        quit_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) ReportFocus(true);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReportFocus(false);
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) ReportPause(true);
        if (e.window.event == SDL_WINDOWEVENT_RESTORED) ReportPause(false);
        // SDL can send both events for one resize. UpdateDrawableSize rereads the size from SDL,
        // so running it twice ends in the same state.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
          UpdateDrawableSize();
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
        break;
      default:
        break;
    }
    // Input sees window events too. This comes after the switch so that height_ already reflects a
    // resize carried by the same event.
    if (Input* in = Input::Instance()) in->HandleSdlEvent(e, height_);
  }
  return !quit_ && !screenshotDone_;
}

float SdlWindow::NextFrameTime(Engine& engine) {
  // Choosing the target anew each frame lets a changed quality level or sample count take effect
  // without a resize.
  PrepareFrameTarget();
  if (screenshotMode_) {
    // Fixed steps: the captured frame shows the same game time on every machine.
    const float dt = opts_.frameTime > 0 ? opts_.frameTime : 1.0f / 60.0f;
    // The time the coming frame will show, since engine time has not yet advanced by dt.
    const double next = engine.time().unscaledTime + dt;
    // The tolerance absorbs rounding: sixty steps of 1/60 may sum to just under 1, and a capture
    // asked for at 1 s should still take that frame, not the following one.
    Screen::SetSkipRendering(next + 1e-6 < opts_.screenshotAt);
    return dt;
  }
  const uint64_t now = SDL_GetPerformanceCounter();
  const double dt = double(now - lastCounter_) / double(SDL_GetPerformanceFrequency());
  lastCounter_ = now;
  frameStart_ = now;
  // After a stall of 3 s the game advances by 0.25 s only, so a long pause does not become one
  // huge step.
  return static_cast<float>(std::clamp(dt, 0.0, 0.25));
}

// An empty result means no fault: either no screenshot was asked for or it was written.
std::string SdlWindow::outputFault() const {
  if (!screenshotMode_) return {};
  if (!screenshotDone_)
    return fmt::format("the run ended before the screenshot at {} s was taken; nothing was written to {}",
                       opts_.screenshotAt, opts_.screenshotPath);
  return screenshotFault_;
}

void SdlWindow::EndFrame(Engine& engine) {
  if (!window_) return;
  if (screenshotMode_) {
    if (!Screen::skipRendering() && !screenshotDone_) {
      // Covers a frame in which the after-cameras hook did not run, so the capture texture still
      // receives the image.
      if (target_.valid() && !resolved_)
        target_.ResolveTo(capture_->BindTarget(), capture_->width(), capture_->height());
      resolved_ = false;
      // Waits for the GL to finish drawing before the pixels are read back.
      glFinish();
      if (!WritePng(opts_.screenshotPath, capture_->width(), capture_->height(), capture_->ReadPixels()))
        screenshotFault_ = "the screenshot " + opts_.screenshotPath + " could not be written";
      if (target_.valid())
        RestoreFrameTarget();
      else
        Screen::SetMainFramebuffer(capture_->BindTarget());
      // Set even when writing failed, so the run ends either way and outputFault carries the
      // reason.
      screenshotDone_ = true;
      engine.Quit();
    }
    return;
  }
  const int target = engine.time().targetFrameRate;
  // Pacing by our own clock needs vsync off; with no target frame rate, vsync paces.
  const int wanted = target > 0 ? 0 : 1;
  // swapInterval_ starts at -2, which matches neither 0 nor 1, so the first presented frame sets
  // the interval; later frames do so only when the wanted value changes.
  if (wanted != swapInterval_) {
    vsync_ = SDL_GL_SetSwapInterval(wanted) == 0 && wanted == 1;
    // If the driver refuses vsync, ask for 0 explicitly, leaving the pacing to SleepUntilDue
    // alone.
    if (wanted == 1 && !vsync_) SDL_GL_SetSwapInterval(0);
    // The offscreen driver has no display to wait for: its swaps return at once whatever the interval says.
    if (offscreen_) vsync_ = false;
    swapInterval_ = wanted;
  }
  if (target_.valid() && !resolved_) target_.ResolveTo(0, width_, height_);
  resolved_ = false;
  SDL_GL_SwapWindow(window_);
  LimitFramesInFlight();
  RestoreFrameTarget();
  // Without vsync (off, refused, or a driver without a display) our own clock caps the rate.
  if (target > 0)
    SleepUntilDue(target);
  else if (!vsync_)
    SleepUntilDue(kFallbackFrameRate);
}

void SdlWindow::LimitFramesInFlight() {
  // A software rasteriser queues work without bound when nothing waits for it; a fence per frame keeps the
  // measured frame time honest, so real time stays real time.
  fences_.push_back(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
  // With a limit of 2, submitting a third frame blocks here until the oldest has finished.
  while (static_cast<int>(fences_.size()) > kMaxFramesInFlight) {
    auto sync = static_cast<GLsync>(fences_.front());
    fences_.pop_front();
    if (!sync) continue;
    // The timeout is one second in nanoseconds and the loop repeats only on expiry, so a failed
    // wait leaves it. The flush bit pushes the fence to the GPU; an unflushed fence might never
    // signal.
    while (glClientWaitSync(sync, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000ull) == GL_TIMEOUT_EXPIRED) {
    }
    glDeleteSync(sync);
  }
}

void SdlWindow::SleepUntilDue(int targetFps) {
  const double freq = double(SDL_GetPerformanceFrequency());
  // Counted from the start of the frame, so the time spent working is part of the interval and a
  // late frame does not wait at all.
  const uint64_t due = frameStart_ + static_cast<uint64_t>(freq / targetFps);
  for (uint64_t now = SDL_GetPerformanceCounter(); now < due; now = SDL_GetPerformanceCounter()) {
    const double left = double(due - now) / freq;
    // Sleeps coarsely, then spins for the rest, because SDL_Delay may overshoot. At 60 fps with 10
    // ms used, about 6.7 ms are left: it sleeps 5 ms and polls the counter for the last 1.7 ms.
    if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000));
  }
}

// The hook goes first because it captures this. Fences, frame target and capture texture are
// released while the context still exists, and graphics are marked unavailable before it is
// deleted. Handles are nulled, so the destructor's call after an explicit Shutdown skips their
// teardown.
void SdlWindow::Shutdown() {
  RenderSystem::SetAfterCameras(nullptr);
  if (context_) {
    for (void* f : fences_)
      if (f) glDeleteSync(static_cast<GLsync>(f));
  }
  fences_.clear();
  target_.Release();
  if (capture_) capture_.reset();
  Screen::SetMainFramebuffer(0);
  if (context_) {
    Screen::SetGraphicsAvailable(false);
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
  }
  if (window_) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
  }
}

}  // namespace eng
