#pragma once
/// Shader plus named properties (textures with offset/scale, colours, floats) and a render queue.
/// Materials are shared through shared_ptr: every renderer using one sees its changes.
#include <map>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace eng {

class Material {
 public:
  explicit Material(std::shared_ptr<Shader> shader = nullptr);
  /// A copy with its own properties (what a renderer's private material instance starts from).
  Material(const Material& other) = default;
  Material& operator=(const Material&) = default;
  static std::shared_ptr<Material> Create(const std::string& shaderName, const Color& color = Color());

  std::string name;
  const std::shared_ptr<Shader>& shader() const { return shader_; }
  void SetShader(std::shared_ptr<Shader> s);

  void SetTexture(const std::string& prop, std::shared_ptr<Texture> t);
  /// The texture, or nullptr when unset.
  std::shared_ptr<Texture> GetTexture(const std::string& prop) const;
  void SetTextureOffset(const std::string& prop, const Vec2& offset);
  Vec2 GetTextureOffset(const std::string& prop) const;
  void SetTextureScale(const std::string& prop, const Vec2& scale);
  Vec2 GetTextureScale(const std::string& prop) const;
  void SetColor(const std::string& prop, const Color& c);
  /// The colour, or white when unset ("_EmissionColor" defaults to black).
  Color GetColor(const std::string& prop) const;
  void SetFloat(const std::string& prop, float v);
  float GetFloat(const std::string& prop, float fallback = 0.0f) const;
  bool HasProperty(const std::string& prop) const;

  // "_MainTex" and "_Color" shortcuts.
  std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
  void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }
  Color color() const { return GetColor("_Color"); }
  void SetColor(const Color& c) { SetColor("_Color", c); }
  Vec2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
  void SetMainTextureOffset(const Vec2& o) { SetTextureOffset("_MainTex", o); }

  /// The queue set on this material, else the shader's default.
  int renderQueue() const;
  void SetRenderQueue(int q) { queue_ = q; }

  /// The shader uniform a colour or float property is sent as: "u" and the name without its underscore.
  static std::string UniformName(const std::string& prop);
  /// Makes the shader current and uploads every property. GL only; false when the shader failed.
  bool Apply() const;

 private:
  struct TexSlot {
    std::shared_ptr<Texture> texture;
    Vec2 offset{0, 0};
    Vec2 scale{1, 1};
  };
  std::shared_ptr<Shader> shader_;
  std::map<std::string, TexSlot> textures_;
  std::map<std::string, Color> colors_;
  std::map<std::string, float> floats_;
  int queue_ = -1;
};

}  // namespace eng
