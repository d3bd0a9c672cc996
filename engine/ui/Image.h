#pragma once
/// An interface picture: a sprite or a raw texture, tinted, drawn plain, nine-sliced or partly filled
/// (horizontal, vertical or radial 360°), optionally keeping the picture's aspect.
#include <memory>

#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace eng {

enum class ImageType { Simple, Sliced, Filled };

class Image : public Graphic {
 public:
  std::shared_ptr<Sprite> sprite;
  /// Used when there is no sprite (e.g. a render texture).
  std::shared_ptr<Texture> rawTexture;
  ImageType type = ImageType::Simple;
  ui::FillMethod fillMethod = ui::FillMethod::Horizontal;
  ui::FillOrigin fillOrigin = 0;
  bool fillClockwise = true;
  float fillAmount = 1.0f;
  bool preserveAspect = false;

  void Populate(ui::Triangles& out, const Rect& rect, float scale, float alpha) override;
  Texture* texture() const override;
};

}  // namespace eng
