#pragma once
/// An RGBA8 image kept on the CPU and uploaded to GL on first use (so headless runs can build textures).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

enum class FilterMode { Point, Bilinear };
enum class WrapMode { Repeat, Clamp };

class Texture {
 public:
  Texture() = default;
  /// A w×h image from tightly packed RGBA8 rows, bottom row first; a size mismatch gives a magenta 1×1.
  Texture(int w, int h, std::vector<uint8_t> rgba);
  virtual ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  /// Loads a PNG/JPEG with stb_image; on failure logs and returns a magenta 1×1 texture (never null).
  static std::shared_ptr<Texture> Load(const std::string& path);
  static std::shared_ptr<Texture> FromPixels(int w, int h, std::vector<uint8_t> rgba);
  /// Shared 1×1 white texture used when a material has no texture.
  static std::shared_ptr<Texture> White();

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  /// Replaces the pixels; re-uploaded at next use.
  void SetPixels(int w, int h, std::vector<uint8_t> rgba);
  FilterMode filterMode = FilterMode::Bilinear;
  WrapMode wrapMode = WrapMode::Repeat;
  bool mipmaps = true;
  std::string name;

  /// Binds to texture unit `unit`, uploading first if needed. GL only.
  virtual void Bind(int unit);
  /// GL name (0 before the first upload).
  unsigned glId() const { return id_; }

 protected:
  void ReleaseGl();
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
  unsigned id_ = 0;
  uint32_t generation_ = 0;
  bool dirty_ = true;
};

}  // namespace eng
