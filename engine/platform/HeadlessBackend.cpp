/*
 * Drives frames without a window: Init picks a usable frame time and size, and each finished frame
 * adds that fixed step to the virtual clock.
 */
#include "engine/platform/HeadlessBackend.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace eng {

bool HeadlessBackend::Init(const AppOptions& opts) {
  frameTime_ = opts.frameTime;
  // The negated comparison also catches NaN, which a plain <= 0 would let through.
  if (!(frameTime_ > 0) || !std::isfinite(frameTime_)) {
    log::Warn("headless: frame time {} is not usable; using 1/60 s", frameTime_);
    frameTime_ = 1.0f / 60.0f;
  }
  width_ = opts.windowWidth > 0 ? opts.windowWidth : 720;
  height_ = opts.windowHeight > 0 ? opts.windowHeight : 1280;
  return true;
}

bool HeadlessBackend::PumpEvents(Engine&) { return !quit_; }

float HeadlessBackend::NextFrameTime(Engine&) { return frameTime_; }

void HeadlessBackend::EndFrame(Engine&) { virtualTime_ += frameTime_; }

}  // namespace eng
