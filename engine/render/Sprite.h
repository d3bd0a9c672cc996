#pragma once
/// A rectangle of a texture with a pivot and a pixels-per-unit scale, as drawn by sprite renderers and images.
#include <memory>

#include "engine/render/Screen.h"
#include "engine/render/Texture.h"

namespace eng {

struct Sprite {
  std::shared_ptr<Texture> texture;
  Rect rect;                  // pixels within the texture; empty means the whole texture
  Vec2 pivot{0.5f, 0.5f};     // normalised within the rect
  float pixelsPerUnit = 100;  // world units per texture pixel, inverted
  /// Nine-slice borders in pixels (left, bottom, right, top); zero for plain sprites.
  Vec4 border{0, 0, 0, 0};

  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> t, float pixelsPerUnit = 100) {
    auto s = std::make_shared<Sprite>();
    s->texture = std::move(t);
    s->pixelsPerUnit = pixelsPerUnit;
    return s;
  }
  Rect pixelRect() const {
    if (rect.width > 0 && rect.height > 0) return rect;
    return texture ? Rect{0, 0, float(texture->width()), float(texture->height())} : Rect{0, 0, 1, 1};
  }
  Vec2 uvMin() const {
    const Rect r = pixelRect();
    return texture ? Vec2(r.x / texture->width(), r.y / texture->height()) : Vec2(0);
  }
  Vec2 uvMax() const {
    const Rect r = pixelRect();
    return texture ? Vec2((r.x + r.width) / texture->width(), (r.y + r.height) / texture->height()) : Vec2(1);
  }
};

}  // namespace eng
