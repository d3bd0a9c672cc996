/*
 * Stores properties by name in three maps and hands them to the shader only in Apply(), so the
 * property setters just change the maps and may run in any order. Getters look names up without
 * inserting and return a default for an unset one, while setters create the entry. Apply() selects
 * the shader, sets its state, binds two texture slots and then sends colours and floats.
 */
#include "engine/render/Material.h"

namespace eng {

std::string Material::UniformName(const std::string& prop) {
  return "u" + (!prop.empty() && prop[0] == '_' ? prop.substr(1) : prop);
}

// A null shader becomes "Lit" here and is ignored in SetShader(), because renderQueue() and
// Apply() dereference shader_ without a check.
Material::Material(std::shared_ptr<Shader> shader) : shader_(shader ? std::move(shader) : Shader::Find("Lit")) {}

std::shared_ptr<Material> Material::Create(const std::string& shaderName, const Color& color) {
  auto m = std::make_shared<Material>(Shader::Find(shaderName));
  m->SetColor(color);
  return m;
}

void Material::SetShader(std::shared_ptr<Shader> s) {
  if (s) shader_ = std::move(s);
}

void Material::SetTexture(const std::string& p, std::shared_ptr<Texture> t) { textures_[p].texture = std::move(t); }
std::shared_ptr<Texture> Material::GetTexture(const std::string& p) const {
  auto it = textures_.find(p);
  return it == textures_.end() ? nullptr : it->second.texture;
}
// Setting an offset or scale first creates a slot with a null texture, so HasProperty() is then
// true while GetTexture() still returns nullptr.
void Material::SetTextureOffset(const std::string& p, const Vec2& o) { textures_[p].offset = o; }
Vec2 Material::GetTextureOffset(const std::string& p) const {
  auto it = textures_.find(p);
  return it == textures_.end() ? Vec2(0) : it->second.offset;
}
void Material::SetTextureScale(const std::string& p, const Vec2& s) { textures_[p].scale = s; }
Vec2 Material::GetTextureScale(const std::string& p) const {
  auto it = textures_.find(p);
  return it == textures_.end() ? Vec2(1) : it->second.scale;
}
void Material::SetColor(const std::string& p, const Color& c) { colors_[p] = c; }
Color Material::GetColor(const std::string& p) const {
  auto it = colors_.find(p);
  if (it != colors_.end()) return it->second;
  return p == "_EmissionColor" ? Color(0, 0, 0, 0) : Color();
}
void Material::SetFloat(const std::string& p, float v) { floats_[p] = v; }
float Material::GetFloat(const std::string& p, float fallback) const {
  auto it = floats_.find(p);
  return it == floats_.end() ? fallback : it->second;
}
bool Material::HasProperty(const std::string& p) const {
  return textures_.count(p) || colors_.count(p) || floats_.count(p);
}

// A negative queue_, such as the initial -1, means unset; 0 counts as a set queue.
int Material::renderQueue() const { return queue_ >= 0 ? queue_ : shader_->defaultQueue; }

bool Material::Apply() const {
  if (!shader_->Use()) return false;
  shader_->ApplyState();
  auto bindSlot = [&](const char* prop, const char* stUniform, int unit) {
    auto it = textures_.find(prop);
    // A slot without a texture binds white instead, but still sends the scale and offset stored in
    // it.
    Texture* t = it != textures_.end() && it->second.texture ? it->second.texture.get() : Texture::White().get();
    t->Bind(unit);
    const Vec2 sc = it != textures_.end() ? it->second.scale : Vec2(1);
    const Vec2 of = it != textures_.end() ? it->second.offset : Vec2(0);
    // Packed with the scale in xy and the offset in zw.
    shader_->Set(stUniform, Vec4(sc, of));
  };
  bindSlot("_MainTex", "uMainTex_ST", 0);
  bindSlot("_Mask", "uMask_ST", 1);
  shader_->Set("uColor", color().ToVec4());
  shader_->Set("uEmission", GetColor("_EmissionColor").ToVec4());
  // Every other property reaches the shader as a uniform of its name with "u" for the underscore
  // ("_DeepColor" → uDeepColor); shaders without it ignore it.
  for (const auto& [prop, c] : colors_)
    if (prop != "_Color" && prop != "_EmissionColor") shader_->Set(UniformName(prop).c_str(), c.ToVec4());
  for (const auto& [prop, f] : floats_) shader_->Set(UniformName(prop).c_str(), f);
  return true;
}

}  // namespace eng
