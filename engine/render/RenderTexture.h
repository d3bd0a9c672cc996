#pragma once
/// A texture cameras can draw into (colour + depth framebuffer), then sampled like any texture.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Texture.h"

namespace eng {

class RenderTexture : public Texture {
 public:
  /// `depthBits` 0, 16 or 24. Sizes below 1 are raised to 1.
  RenderTexture(int w, int h, int depthBits = 24);
  ~RenderTexture() override;
  static std::shared_ptr<RenderTexture> Create(int w, int h, int depthBits = 24);

  int depthBits() const { return depthBits_; }
  /// Changes the size; the framebuffer is remade at next use.
  void Resize(int w, int h);
  void Bind(int unit) override;
  /// Makes the framebuffer current (creating it if needed); returns its GL name. GL only.
  unsigned BindTarget();
  /// Reads the colour buffer back as RGBA8 rows, bottom row first. GL only.
  std::vector<uint8_t> ReadPixels();

 private:
  void Ensure();
  void ReleaseTarget();
  int depthBits_;
  unsigned fbo_ = 0;
  unsigned depth_ = 0;
};

}  // namespace eng
