#pragma once
/// The framebuffer the cameras and the interface draw a frame into when it cannot be the window itself: a
/// multisampled one (anti-aliasing) or one at a render resolution below the screen's. At the end of the frame it
/// is resolved (and scaled) into the window's back buffer or the screenshot texture. GL only.
namespace eng {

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
  void ResolveTo(unsigned dstFbo, int dstW, int dstH);
  void Release();

  unsigned fbo() const { return fbo_; }
  int width() const { return w_; }
  int height() const { return h_; }
  /// The sample count actually in use (0: none).
  int samples() const { return samples_; }
  bool valid() const { return fbo_ != 0; }

 private:
  unsigned fbo_ = 0, color_ = 0, depth_ = 0;
  unsigned resolveFbo_ = 0, resolveColor_ = 0;  // single-sample copy for a scaled multisampled frame
  int w_ = 0, h_ = 0, samples_ = 0, asked_ = -1;
  unsigned generation_ = 0;
};

}  // namespace eng
