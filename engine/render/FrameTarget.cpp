/*
 * Gives the cameras an offscreen framebuffer and then brings the finished frame to its
 * destination. Ensure() must succeed first; it builds the colour and depth storage and keeps it
 * while size, requested samples and graphics generation stay the same. ResolveTo() averages the
 * samples with a shader when they sit in a texture and the sizes match, and otherwise blits, in
 * two steps if a multisampled frame must also be scaled. All GL names belong to one graphics
 * generation and are deleted only while it is current.
 */
#include "engine/render/FrameTarget.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Screen.h"
#include "engine/render/Shader.h"

namespace eng {
namespace {

// One triangle over the whole output; each pixel averages the samples of the same pixel of the frame.
const char* kResolveVertex = R"(
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Reads by whole pixel position without scaling, so it fits only an output of the frame's own
// size.
const char* kResolveFragment = R"(
uniform sampler2DMS uMainTex;
uniform int uSamples;
out vec4 fragColor;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  vec4 c = vec4(0.0);
  for (int i = 0; i < uSamples; ++i) c += texelFetch(uMainTex, p, i);
  fragColor = c / float(uSamples);
}
)";

}  // namespace

FrameTarget::~FrameTarget() { Release(); }

bool FrameTarget::Needed(int w, int h, int samples, int screenW, int screenH) {
  return samples > 1 || w != screenW || h != screenH;
}

// Names from an earlier graphics generation are just forgotten, since the same numbers may now
// belong to other objects. GL ignores zero names, so the renderbuffers need no tests.
void FrameTarget::Release() {
  if (Screen::graphicsAvailable() && generation_ == Screen::graphicsGeneration()) {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    const GLuint rbs[3] = {color_, depth_, resolveColor_};
    glDeleteRenderbuffers(3, rbs);
    if (colorTex_) glDeleteTextures(1, &colorTex_);
    if (resolveVao_) glDeleteVertexArrays(1, &resolveVao_);
  }
  fbo_ = color_ = depth_ = resolveFbo_ = resolveColor_ = colorTex_ = resolveVao_ = 0;
  w_ = h_ = samples_ = 0;
  asked_ = -1;
}

bool FrameTarget::Ensure(int w, int h, int samples) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  samples = samples > 1 ? samples : 0;
  // Compares with the samples asked for, not those in use: if 2 were asked and 4 kept, comparing
  // with 4 would rebuild the target on each call.
  if (fbo_ && generation_ == Screen::graphicsGeneration() && w == w_ && h == h_ && samples == asked_) return true;
  if (generation_ != Screen::graphicsGeneration()) {
    fbo_ = color_ = depth_ = resolveFbo_ = resolveColor_ = colorTex_ = resolveVao_ = 0;
    resolveShader_.reset();
  }
  Release();
  // Set only after Release(), which needs the generation the old names were made in.
  generation_ = Screen::graphicsGeneration();
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  int used = std::min(samples, static_cast<int>(maxSamples));
#ifndef PLUMBO_GLES
  const bool sampledColor = used > 1;
#else
  const bool sampledColor = false;  // no multisampled textures in GLES 3.0
#endif
  if (sampledColor) {
    glGenTextures(1, &colorTex_);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, colorTex_);
    // GL_TRUE (fixed sample locations) is required for a texture that shares a framebuffer with a
    // renderbuffer, as the depth buffer is here.
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, used, GL_RGBA8, w, h, GL_TRUE);
    // The GL may keep more samples than asked (llvmpipe rounds 2 up to 4): the resolve must average them all.
    GLint kept = used;
    glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_SAMPLES, &kept);
    if (kept > 1) used = kept;
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
  } else {
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, used > 1 ? used : 0, GL_RGBA8, w, h);
  }
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  // Depth must have the same sample count as colour or the framebuffer is incomplete, so this uses
  // `used` after the texture may have raised it.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, used > 1 ? used : 0, GL_DEPTH_COMPONENT24, w, h);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  if (colorTex_)
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, colorTex_, 0);
  else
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
    // Clears the size and the names too, so valid() is false and the next Ensure() tries again.
    Release();
    return false;
  }
  log::Info("FrameTarget: drawing at {}x{} with {}x anti-aliasing", w, h, samples_ > 1 ? samples_ : 1);
  return true;
}

bool FrameTarget::DrawResolve(unsigned dstFbo) {
  if (!resolveShader_)
    resolveShader_ = std::make_unique<Shader>("FrameTarget/Resolve", kResolveVertex, kResolveFragment);
  // Fails before any framebuffer is bound, so ResolveTo() can still fall back to the blit.
  if (!resolveShader_->Use()) return false;
  // The vertices come from gl_VertexID alone, but a core profile still needs a vertex array bound
  // to draw.
  if (!resolveVao_) glGenVertexArrays(1, &resolveVao_);
  glBindFramebuffer(GL_FRAMEBUFFER, dstFbo);
  glViewport(0, 0, w_, h_);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, colorTex_);
  resolveShader_->Set("uSamples", samples_);
  glBindVertexArray(resolveVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  // The cameras draw into this texture again next frame: it must not stay bound for sampling.
  glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
  glEnable(GL_DEPTH_TEST);
  return true;
}

void FrameTarget::ResolveTo(unsigned dstFbo, int dstW, int dstH) {
  if (!fbo_) return;
  if (colorTex_ && dstW == w_ && dstH == h_ && DrawResolve(dstFbo)) return;
  GLuint src = fbo_;
  // For example, 1280×720 with 4 samples going to 1920×1080 is first resolved at 1280×720, then
  // stretched from that copy.
  if (samples_ > 1 && (dstW != w_ || dstH != h_)) {
    // A multisampled framebuffer resolves only at its own size: resolve first, then scale.
    if (!resolveFbo_) {
      // Made on first need and reused until Release(), so its size always matches the frame's.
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
  // Leaves the destination bound for both reading and drawing, as the blit had split the two
  // bindings.
  glBindFramebuffer(GL_FRAMEBUFFER, dstFbo);
}

}  // namespace eng
