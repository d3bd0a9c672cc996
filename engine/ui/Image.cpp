/*
 * Turns an image's settings into triangles: Populate takes the uv range and aspect from the sprite
 * or raw texture, fits the rect if asked, and calls the ui helper for the type. texture() chooses
 * its source by the same test, so uvs and texture agree.
 */
#include "engine/ui/Image.h"

#include <algorithm>

namespace eng {

Texture* Image::texture() const {
  if (sprite && sprite->texture) return sprite->texture.get();
  return rawTexture.get();
}

void Image::Populate(ui::Triangles& out, const Rect& rect, float scale, float alpha) {
  const Vec4 c(color.r, color.g, color.b, color.a * alpha);
  Vec2 uv0(0), uv1(1);
  float aspect = 0;
  if (sprite && sprite->texture) {
    uv0 = sprite->uvMin();
    uv1 = sprite->uvMax();
    const Rect pr = sprite->pixelRect();
    aspect = pr.width / std::max(pr.height, 1e-6f);
  } else if (rawTexture) {
    aspect = float(rawTexture->width()) / std::max(rawTexture->height(), 1);
  }
  Rect r = rect;
  // A square picture in a 200x100 rect gets 100x100, centred. With no picture aspect stays 0 and
  // the rect is kept.
  if (preserveAspect && aspect > 0 && type != ImageType::Sliced) r = ui::FitAspect(rect, aspect, Vec2(0.5f));
  switch (type) {
    case ImageType::Simple:
      ui::AddQuad(out, r, uv0, uv1, c);
      break;
    case ImageType::Filled:
      ui::AddFilled(out, r, uv0, uv1, fillMethod, fillOrigin, fillClockwise, fillAmount, c);
      break;
    case ImageType::Sliced: {
      if (!sprite || !sprite->texture || sprite->border == Vec4(0)) {
        ui::AddQuad(out, r, uv0, uv1, c);
        break;
      }
      const Vec2 texSize(sprite->texture->width(), sprite->texture->height());
      const Vec4 uvBorder(sprite->border.x / texSize.x, sprite->border.y / texSize.y, sprite->border.z / texSize.x,
                          sprite->border.w / texSize.y);
      // Borders are authored at 100 pixels per unit; they grow with the canvas scale.
      const float k = scale * 100.0f / std::max(sprite->pixelsPerUnit, 1e-3f);
      // At scale 2 and 200 pixels per unit k is 1. uvBorder stays unscaled because it measures the
      // texture, not the screen.
      ui::AddSliced(out, r, uv0, uv1, sprite->border * k, uvBorder, c);
      break;
    }
  }
}

}  // namespace eng
