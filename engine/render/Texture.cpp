/*
 * Keeps an image in CPU memory and mirrors it to a GL texture on demand. SetPixels only stores
 * bytes and marks them dirty; Bind creates the GL name and uploads when something changed. The
 * generation number ties the name to the graphics context it was made in, so the kept pixels can
 * rebuild the texture in a later one.
 */
#include "engine/render/Texture.h"

#include <epoxy/gl.h>
#include <stb/stb_image.h>

#include "engine/core/Log.h"
#include "engine/render/RenderStats.h"
#include "engine/render/Screen.h"

namespace eng {

Texture::Texture(int w, int h, std::vector<uint8_t> rgba) { SetPixels(w, h, std::move(rgba)); }

Texture::~Texture() { ReleaseGl(); }

void Texture::ReleaseGl() {
  // A name from an earlier generation is just forgotten: deleting it could hit an unrelated
  // texture that has the same number in the current context.
  if (id_ && Screen::graphicsAvailable() && generation_ == Screen::graphicsGeneration()) glDeleteTextures(1, &id_);
  id_ = 0;
}

void Texture::SetPixels(int w, int h, std::vector<uint8_t> rgba) {
  // Widening to size_t before multiplying avoids int overflow. A 2x2 image must bring exactly 16
  // bytes.
  if (w <= 0 || h <= 0 || rgba.size() != static_cast<size_t>(w) * h * 4) {
    log::Warn("Texture: {}x{} with {} bytes is not an RGBA8 image; using magenta", w, h, rgba.size());
    w = h = 1;
    rgba = {255, 0, 255, 255};
  }
  width_ = w;
  height_ = h;
  pixels_ = std::move(rgba);
  dirty_ = true;
}

std::shared_ptr<Texture> Texture::FromPixels(int w, int h, std::vector<uint8_t> rgba) {
  return std::make_shared<Texture>(w, h, std::move(rgba));
}

std::shared_ptr<Texture> Texture::Load(const std::string& path) {
  int w = 0, h = 0, n = 0;
  // Image files store the top row first, while the pixels here start at the bottom row.
  stbi_set_flip_vertically_on_load(1);
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) {
    log::Error("Texture: cannot load '{}': {}", path, stbi_failure_reason() ? stbi_failure_reason() : "unknown");
    return FromPixels(1, 1, {255, 0, 255, 255});
  }
  std::vector<uint8_t> px(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  auto t = FromPixels(w, h, std::move(px));
  t->name = path;
  return t;
}

std::shared_ptr<Texture> Texture::White() {
  static std::shared_ptr<Texture> white = FromPixels(1, 1, {255, 255, 255, 255});
  return white;
}

void Texture::Bind(int unit) {
  glActiveTexture(GL_TEXTURE0 + unit);
  // After a context change the old name means nothing, so it is dropped without a delete and the
  // pixels are sent again.
  if (generation_ != Screen::graphicsGeneration()) {
    id_ = 0;
    dirty_ = true;
  }
  if (!id_) {
    glGenTextures(1, &id_);
    generation_ = Screen::graphicsGeneration();
    dirty_ = true;
  }
  glBindTexture(GL_TEXTURE_2D, id_);
  if (!dirty_) return;
  dirty_ = false;
  RenderStats::Get().textureUploads++;
  RenderStats::Get().textureUploadBytes += int64_t(width_) * height_ * 4;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
  const bool point = filterMode == FilterMode::Point;
  if (mipmaps && !point) glGenerateMipmap(GL_TEXTURE_2D);
  // Filter and wrap modes reach GL only along with an upload. Changing them on an uploaded texture
  // shows after the next SetPixels or context change.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  point ? GL_NEAREST : (mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
  const GLint wrap = wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

}  // namespace eng
