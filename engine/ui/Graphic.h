#pragma once
/// Base of visible interface elements (images, texts): a colour, whether pointers can hit it, and the
/// triangles it contributes to its canvas.
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Texture.h"
#include "engine/ui/ImageGeometry.h"
#include "engine/ui/RectTransform.h"

namespace eng {

class Graphic : public Component {
 public:
  Color color = Color(1, 1, 1, 1);
  bool raycastTarget = true;

  /// The element's RectTransform (added on demand so a graphic always has one).
  RectTransform* rectTransform();
  /// Appends triangles in screen pixels for `rect` (the element's world rect) at canvas scale `scale`,
  /// with `alpha` from canvas groups already folded in.
  virtual void Populate(ui::Triangles& out, const Rect& rect, float scale, float alpha) = 0;
  /// Texture to draw the triangles with (null: white).
  virtual Texture* texture() const = 0;

  /// The graphics between their OnEnable and OnDisable, in no particular order: what a question about every
  /// enabled graphic need look at instead of walking the whole interface.
  static const std::vector<Graphic*>& enabledGraphics();
  void OnEnable() override;
  void OnDisable() override;
  ~Graphic() override;
};

}  // namespace eng
