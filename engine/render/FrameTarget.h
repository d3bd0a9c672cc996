#pragma once
/// The framebuffer the cameras draw a frame into when it cannot be the window itself: a multisampled one
/// (anti-aliasing) or one at a render resolution below the screen's. Once the cameras are done it is resolved (and
/// scaled) into the window's back buffer or the screenshot texture. GL only.
#include <memory>

namespace eng {

class Shader;

class FrameTarget {
 public:
  FrameTarget() = default;
  ~FrameTarget();
  FrameTarget(const FrameTarget&) = delete;
  FrameTarget& operator=(const FrameTarget&) = delete;

  /// True when a frame of `w`×`h` with `samples` (0/1: none) for a `screenW`×`screenH` output needs a target.
  static bool Needed(int w, int h, int samples, int screenW, int screenH);
  /// Makes (or keeps) the framebuffer; `samples` is lowered to what the GL offers. False when incomplete.
  bool Ensure(int w, int h, int samples);
  /// Copies the frame into `dstFbo` (`dstW`×`dstH`), resolving samples and scaling linearly when sizes differ.
  /// A multisampled frame of the output's size is resolved by drawing (each pixel the mean of its samples), which
  /// a software rasteriser queues behind the frame like any draw instead of stopping to copy it.
  void ResolveTo(unsigned dstFbo, int dstW, int dstH);
  /// True when the samples are kept in a texture that the resolve draws from.
  bool resolvesByDrawing() const { return colorTex_ != 0; }
  void Release();

  unsigned fbo() const { return fbo_; }
  int width() const { return w_; }
  int height() const { return h_; }
  /// The sample count actually in use (0: none).
  int samples() const { return samples_; }
  bool valid() const { return fbo_ != 0; }

 private:
  bool DrawResolve(unsigned dstFbo);
  unsigned fbo_ = 0, color_ = 0, depth_ = 0;
  unsigned colorTex_ = 0, resolveVao_ = 0;  // multisampled colour as a texture, and the resolve's empty vertex array
  std::unique_ptr<Shader> resolveShader_;
  unsigned resolveFbo_ = 0, resolveColor_ = 0;  // single-sample copy for a scaled multisampled frame
  int w_ = 0, h_ = 0, samples_ = 0, asked_ = -1;
  unsigned generation_ = 0;
};

}  // namespace eng
