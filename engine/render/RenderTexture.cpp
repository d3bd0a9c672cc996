/*
 * Backs a texture with a framebuffer so that cameras can draw into it. GL objects are made lazily:
 * the constructor and Resize only record sizes, and Ensure builds the objects when Bind,
 * BindTarget or ReadPixels first needs them. A graphics generation number ties the objects to the
 * context that made them.
 */
#include "engine/render/RenderTexture.h"

#include <epoxy/gl.h>

#include "engine/core/Log.h"
#include "engine/render/Screen.h"

namespace eng {

RenderTexture::RenderTexture(int w, int h, int depthBits) : depthBits_(depthBits) {
  width_ = w > 0 ? w : 1;
  height_ = h > 0 ? h : 1;
  // Ensure allocates level 0 only, so there are no smaller levels to sample from.
  mipmaps = false;
  wrapMode = WrapMode::Clamp;
}

RenderTexture::~RenderTexture() { ReleaseTarget(); }

std::shared_ptr<RenderTexture> RenderTexture::Create(int w, int h, int depthBits) {
  return std::make_shared<RenderTexture>(w, h, depthBits);
}

void RenderTexture::ReleaseTarget() {
  if (Screen::graphicsAvailable() && generation_ == Screen::graphicsGeneration()) {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
  }
  // Zeroed even when nothing was deleted, because a zero fbo_ is what makes Ensure build again.
  fbo_ = depth_ = 0;
  ReleaseGl();
}

void RenderTexture::Resize(int w, int h) {
  w = w > 0 ? w : 1;
  h = h > 0 ? h : 1;
  // Compared after raising to 1, so Resize(0, 0) on a 1 x 1 texture keeps its framebuffer.
  if (w == width_ && h == height_) return;
  ReleaseTarget();
  width_ = w;
  height_ = h;
}

void RenderTexture::Ensure() {
  // Names from a lost context are forgotten, not deleted: in the new context the same numbers
  // could belong to other objects.
  if (generation_ != Screen::graphicsGeneration()) fbo_ = depth_ = id_ = 0;
  if (fbo_) return;
  generation_ = Screen::graphicsGeneration();
  glGenTextures(1, &id_);
  glBindTexture(GL_TEXTURE_2D, id_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The filter is read while building, so a later change of filterMode shows once the target is
  // remade.
  const bool point = filterMode == FilterMode::Point;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id_, 0);
  // With 0 bits there is no depth attachment, so depth testing has no effect when drawing here. Up
  // to 16 gives a 16-bit buffer, anything above a 24-bit one.
  if (depthBits_ > 0) {
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, depthBits_ <= 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24, width_,
                          height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  }
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    log::Error("RenderTexture: {}x{} framebuffer is incomplete", width_, height_);
  dirty_ = false;
}

void RenderTexture::Bind(int unit) {
  glActiveTexture(GL_TEXTURE0 + unit);
  GLint prev = 0;
  // Ensure may bind this texture's own framebuffer. Restoring the previous one lets a texture be
  // bound for sampling in the middle of a camera's draws.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prev);
  Ensure();
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prev));
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, id_);
}

unsigned RenderTexture::BindTarget() {
  Ensure();
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  return fbo_;
}

std::vector<uint8_t> RenderTexture::ReadPixels() {
  std::vector<uint8_t> out(static_cast<size_t>(width_) * height_ * 4);
  BindTarget();
  // With an alignment of 8, a row of 3 pixels (12 bytes) would be padded to 16 and no longer fit
  // the tightly sized vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

}  // namespace eng
