#include "engine/render/BlobShadow.h"

#include "engine/core/Transform.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/ShadowMap.h"
#include "engine/render/TextureGen.h"

namespace eng {

BlobShadow::BlobShadow() {
  auto m = Material::Create("Sprite", Color(0.05f, 0.04f, 0.12f, 1.0f));
  // Sharper at the higher quality levels.
  m->SetMainTexture(textures::SoftDisc(QualitySettings::current().shadowResolution, 0.25f));
  // Drawn right after opaque geometry and before other transparent things.
  m->SetRenderQueue(2500);
  materials_.push_back(m);
}

Vec3 BlobShadow::sortPoint() const { return transform()->position(); }

void BlobShadow::Draw(const DrawContext& ctx) {
  // The light's shadow map already grounds everything in view.
  if (ShadowMap::activeForCamera()) return;
  const Vec3 p = transform()->position();
  const auto ground = RenderSettings::current().GroundUnder(p);
  if (!ground || *ground > p.y + 0.01f || materials_.empty() || !materials_[0]) return;
  const float h = p.y - *ground;
  const float fade = 1.0f - std::clamp(h / std::max(fadeHeight, 1e-3f), 0.0f, 1.0f);
  if (fade <= 0) return;
  if (!ctx.Prepare(*materials_[0])) return;
  const Vec3 s = transform()->lossyScale();
  const float r = radius * std::max(s.x, s.z) * (0.7f + 0.3f * fade);
  // Lifted a little so it never fights with the floor's depth.
  const float y = *ground + 0.02f;
  const Vec3 c[4] = {{p.x - r, y, p.z - r}, {p.x + r, y, p.z - r}, {p.x + r, y, p.z + r}, {p.x - r, y, p.z + r}};
  Shader& sh = *materials_[0]->shader();
  sh.Set("uModel", Mat4(1.0f));
  sh.Set("uNormalMat", glm::mat3(1.0f));
  batch_.AddQuad(c, Vec2(0), Vec2(1), Vec4(1, 1, 1, opacity * fade));
  batch_.Flush();
}

}  // namespace eng
