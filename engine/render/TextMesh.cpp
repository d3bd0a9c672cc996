/*
 * Turns a string into glyph quads placed directly in world space. Draw lays the text out, maps
 * each glyph rectangle onto a right/up basis from the object or the camera, and flushes the batch
 * with the font atlas bound.
 */
#include "engine/render/TextMesh.h"

#include "engine/core/Transform.h"

namespace eng {

TextMesh::TextMesh() { materials_.push_back(Material::Create("Sprite")); }

// Uses the same size, wrap and rich text settings as Draw, so both must change together. At
// characterSize 0.01, a layout 200 pixels wide measures 2 units.
Vec2 TextMesh::worldSize() const {
  const Font& f = font ? *font : *Font::Default();
  TextSettings st;
  st.fontSize = fontSize;
  st.wrap = false;
  st.richText = richText;
  const TextLayout l = f.Layout(text, st);
  return Vec2(l.preferredWidth, l.preferredHeight) * characterSize;
}

void TextMesh::Draw(const DrawContext& ctx) {
  const std::shared_ptr<Font>& f = font ? font : Font::Default();
  if (text.empty() || !f->valid() || materials_.empty() || !materials_[0] || !ctx.Prepare(*materials_[0])) return;
  TextSettings st;
  st.fontSize = fontSize;
  st.wrap = false;
  st.richText = richText;
  st.color = color;
  st.alignment = anchor;
  TextLayout l = f->Layout(text, st);
  // Lay out in a zero-size box: the anchor corner sits on the object's position.
  const Transform* t = transform();
  const Vec3 s = t->lossyScale() * characterSize;
  const Vec3 right = (billboard ? ctx.cameraRight : t->right()) * s.x;
  const Vec3 up = (billboard ? ctx.cameraUp : t->up()) * s.y;
  const Vec3 o = t->position();
  for (const GlyphQuad& q : l.quads) {
    const Vec3 c[4] = {o + right * q.min.x + up * q.min.y, o + right * q.max.x + up * q.min.y,
                       o + right * q.max.x + up * q.max.y, o + right * q.min.x + up * q.max.y};
    batch_.AddQuad(c, q.uvMin, q.uvMax, q.color.ToVec4());
  }
  Shader& sh = *materials_[0]->shader();
  // The corners already include position, rotation and scale, so a real model matrix here would
  // apply the transform twice.
  sh.Set("uModel", Mat4(1.0f));
  sh.Set("uNormalMat", glm::mat3(1.0f));
  f->atlas()->Bind(0);
  batch_.Flush();
}

}  // namespace eng
