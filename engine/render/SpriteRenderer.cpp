/*
 * Builds a sprite's quad in world space and draws it with the first material. Corners applies
 * pivot, scale and orientation on the CPU, so Draw sends identity matrices.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/core/Transform.h"

namespace eng {

SpriteRenderer::SpriteRenderer() { materials_.push_back(Material::Create("Sprite")); }

void SpriteRenderer::Corners(const Vec3& camRight, const Vec3& camUp, Vec3 (&out)[4]) const {
  const Rect r = sprite ? sprite->pixelRect() : Rect{0, 0, 100, 100};
  const float ppu = sprite && sprite->pixelsPerUnit > 0 ? sprite->pixelsPerUnit : 100.0f;
  const Vec2 pivot = sprite ? sprite->pivot : Vec2(0.5f);
  const Vec2 size(r.width / ppu, r.height / ppu);
  // Offsets from the pivot: a 100×50 pixel rect at 100 pixels per unit with pivot (0.5, 0) spans x
  // -0.5 to 0.5 and y 0 to 0.5.
  const Vec2 lo = -pivot * size, hi = (Vec2(1) - pivot) * size;
  const Transform* t = transform();
  const Vec3 s = t->lossyScale();
  // A billboard takes the camera's axes and ignores the object's rotation, but keeps its scale.
  Vec3 right = billboard ? camRight * s.x : t->right() * s.x;
  Vec3 up = billboard ? camUp * s.y : t->up() * s.y;
  // Unflipped, the sprite reads correctly from a camera looking along +z at it.
  const Vec3 o = t->position();
  out[0] = o + right * lo.x + up * lo.y;
  out[1] = o + right * hi.x + up * lo.y;
  out[2] = o + right * hi.x + up * hi.y;
  out[3] = o + right * lo.x + up * hi.y;
}

void SpriteRenderer::Draw(const DrawContext& ctx) {
  if (!sprite || !sprite->texture || materials_.empty() || !materials_[0]) return;
  if (!ctx.Prepare(*materials_[0])) return;
  Vec3 c[4];
  Corners(ctx.cameraRight, ctx.cameraUp, c);
  Vec2 uv0 = sprite->uvMin(), uv1 = sprite->uvMax();
  // Swapping texture coordinates mirrors the picture within the same quad, so the pivot's position
  // does not shift.
  if (flipX) std::swap(uv0.x, uv1.x);
  if (flipY) std::swap(uv0.y, uv1.y);
  Shader& s = *materials_[0]->shader();
  s.Set("uModel", Mat4(1.0f));
  s.Set("uNormalMat", glm::mat3(1.0f));
  sprite->texture->Bind(0);
  batch_.AddQuad(c, uv0, uv1, color.ToVec4());
  batch_.Flush();
}

}  // namespace eng
