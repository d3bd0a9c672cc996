/*
 * Lays the text out with its font and turns the glyph quads into triangles; the preferred-size
 * methods run the same layout in canvas units, while Populate works at screen scale.
 */
#include "engine/ui/Text.h"

namespace eng {

const std::shared_ptr<Font>& Text::resolvedFont() const { return font ? font : Font::Default(); }

Texture* Text::texture() const { return resolvedFont()->atlas().get(); }

float Text::preferredWidth() const {
  TextSettings st;
  st.fontSize = fontSize;
  st.wrap = false;
  st.richText = richText;
  st.lineSpacing = lineSpacing;
  return resolvedFont()->Layout(text, st).preferredWidth;
}

float Text::preferredHeight() {
  TextSettings st;
  st.fontSize = fontSize;
  st.wrap = wrap;
  st.extents = Vec2(rectTransform()->rect().width, 0);
  st.richText = richText;
  st.lineSpacing = lineSpacing;
  return resolvedFont()->Layout(text, st).preferredHeight;
}

void Text::Populate(ui::Triangles& out, const Rect& rect, float scale, float alpha) {
  TextSettings st;
  // Laid out at the on-screen pixel size so glyphs stay crisp.
  st.fontSize = fontSize * scale;
  st.extents = Vec2(rect.width, rect.height);
  st.wrap = wrap;
  st.alignment = alignment;
  st.lineSpacing = lineSpacing;
  st.richText = richText;
  st.color = color;
  const TextLayout l = resolvedFont()->Layout(text, st);
  for (const GlyphQuad& q : l.quads) {
    // Alpha multiplies the glyph's own alpha, so a glyph at 0.5 drawn with alpha 0.5 ends at 0.25.
    const Vec4 c(q.color.r, q.color.g, q.color.b, q.color.a * alpha);
    // Glyph quads are relative to the rect's corner: with rect.x 100, a glyph spanning 5 to 15
    // gets x 105 and width 10.
    const Rect g{rect.x + q.min.x, rect.y + q.min.y, q.max.x - q.min.x, q.max.y - q.min.y};
    ui::AddQuad(out, g, q.uvMin, q.uvMax, c);
  }
}

}  // namespace eng
