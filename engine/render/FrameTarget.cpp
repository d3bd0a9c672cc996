#include "engine/render/FrameTarget.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Screen.h"

namespace eng {

FrameTarget::~FrameTarget() { Release(); }

bool FrameTarget::Needed(int w, int h, int samples, int screenW, int screenH) {
  return samples > 1 || w != screenW || h != screenH;
}

void FrameTarget::Release() {
  if (Screen::graphicsAvailable() && generation_ == Screen::graphicsGeneration()) {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    const GLuint rbs[3] = {color_, depth_, resolveColor_};
    glDeleteRenderbuffers(3, rbs);
  }
  fbo_ = color_ = depth_ = resolveFbo_ = resolveColor_ = 0;
  w_ = h_ = samples_ = 0;
  asked_ = -1;
}

bool FrameTarget::Ensure(int w, int h, int samples) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  samples = samples > 1 ? samples : 0;
  if (fbo_ && generation_ == Screen::graphicsGeneration() && w == w_ && h == h_ && samples == asked_) return true;
  if (generation_ != Screen::graphicsGeneration()) fbo_ = color_ = depth_ = resolveFbo_ = resolveColor_ = 0;
  Release();
  generation_ = Screen::graphicsGeneration();
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  const int used = std::min(samples, static_cast<int>(maxSamples));
  glGenRenderbuffers(1, &color_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, used > 1 ? used : 0, GL_RGBA8, w, h);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, used > 1 ? used : 0, GL_DEPTH_COMPONENT24, w, h);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  w_ = w;
  h_ = h;
  samples_ = used > 1 ? used : 0;
  asked_ = samples;
  if (!complete) {
    log::Error("FrameTarget: {}x{} framebuffer with {} samples is incomplete", w, h, samples_);
    Release();
    return false;
  }
  log::Info("FrameTarget: drawing at {}x{} with {}x anti-aliasing", w, h, samples_ > 1 ? samples_ : 1);
  return true;
}

void FrameTarget::ResolveTo(unsigned dstFbo, int dstW, int dstH) {
  if (!fbo_) return;
  GLuint src = fbo_;
  if (samples_ > 1 && (dstW != w_ || dstH != h_)) {
    // A multisampled framebuffer resolves only at its own size: resolve first, then scale.
    if (!resolveFbo_) {
      glGenRenderbuffers(1, &resolveColor_);
      glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w_, h_);
      glGenFramebuffers(1, &resolveFbo_);
      glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    glBlitFramebuffer(0, 0, w_, h_, 0, 0, w_, h_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    src = resolveFbo_;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dstFbo);
  const bool same = dstW == w_ && dstH == h_;
  glBlitFramebuffer(0, 0, w_, h_, 0, 0, dstW, dstH, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, dstFbo);
}

}  // namespace eng
