#pragma once
/// A GL program with its fixed render state (blending, depth, culling); built-in shaders are found by name.
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Math.h"

namespace eng {

enum class BlendMode { Opaque, Alpha, Additive };

class Shader {
 public:
  /// Sources without a version line: one is prepended (GLSL 330 core, or 300 es for GLES builds).
  Shader(std::string name, std::string vertexSource, std::string fragmentSource);
  ~Shader();
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;

  /// "Lit", "Unlit", "Transparent", "Sprite", "Particles/Additive"; unknown names log and give "Unlit".
  static std::shared_ptr<Shader> Find(const std::string& name);

  const std::string& name() const { return name_; }
  BlendMode blend = BlendMode::Opaque;
  bool depthWrite = true;
  bool depthTest = true;
  bool cullBack = true;
  /// Queue used by materials that do not set their own (2000 geometry, 3000 transparent).
  int defaultQueue = 2000;
  /// True for shaders that apply the directional light.
  bool lit = false;

  /// Compiles on first use (false with a logged error when it does not compile), then makes it current.
  bool Use();
  /// Applies blend, depth and cull state. GL only.
  void ApplyState() const;
  int Location(const char* uniform);
  void Set(const char* u, int v);
  void Set(const char* u, float v);
  void Set(const char* u, const Vec2& v);
  void Set(const char* u, const Vec3& v);
  void Set(const char* u, const Vec4& v);
  void Set(const char* u, const Mat4& m);
  void Set(const char* u, const glm::mat3& m);
  void SetArray(const char* u, const Mat4* m, int count);

 private:
  bool Compile();
  std::string name_, vs_, fs_;
  unsigned program_ = 0;
  uint32_t generation_ = 0;
  bool failed_ = false;
  std::unordered_map<std::string, int> locations_;
};

}  // namespace eng
