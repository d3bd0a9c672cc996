#pragma once
/// An interface text: font (the rounded default when unset), size in canvas units, alignment, wrapping, line
/// spacing and colour tags; reports the size it would like.
#include <memory>
#include <string>

#include "engine/render/Font.h"
#include "engine/ui/Graphic.h"

namespace eng {

class Text : public Graphic {
 public:
  std::string text;
  std::shared_ptr<Font> font;
  float fontSize = 36;
  TextAnchor alignment = TextAnchor::UpperLeft;
  /// Wraps at the rect's width; off lets lines run past it.
  bool wrap = true;
  float lineSpacing = 1.0f;
  bool richText = true;

  const std::shared_ptr<Font>& resolvedFont() const;
  /// Width (canvas units) the text needs on one line per paragraph.
  float preferredWidth() const;
  /// Height (canvas units) the text needs when wrapped at the element's current width.
  float preferredHeight();
  void Populate(ui::Triangles& out, const Rect& rect, float scale, float alpha) override;
  Texture* texture() const override;
};

}  // namespace eng
