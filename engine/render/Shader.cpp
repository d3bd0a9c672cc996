/*
 * Holds the built-in shader sources and turns them into GL programs on demand. Find hands out
 * shared shaders that are only source text and render state; Use compiles one when it is first
 * needed in the current GL context and binds it. ApplyState then sets blending, depth and culling,
 * and the Set overloads write uniforms through a cache of locations. Use has to succeed before any
 * Set, because uniforms go to the bound program. The context generation kept by Screen tells
 * whether a program id still means anything.
 */
#include "engine/render/Shader.h"

#include <epoxy/gl.h>

#include <glm/gtc/type_ptr.hpp>
#include <map>

#include "engine/core/Log.h"
#include "engine/render/RenderStats.h"
#include "engine/render/Screen.h"

namespace eng {
namespace {

#ifdef PLUMBO_GLES
// CompileStage puts this in front of each source, since #version must come before any other code.
// GLSL ES also has no default float precision in fragment shaders, hence the precision lines.
const char* kHeader = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
const char* kHeader = "#version 330 core\n";
#endif

// Shared by every mesh shader: skinning, motion wobble, world position for fog and lighting.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aBones;
layout(location = 5) in vec4 aWeights;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform int uSkinned;
uniform mat4 uBones[8];
uniform vec4 uWobble;       // xyz: world motion, w: amount
uniform vec4 uWobbleShape;  // x: mesh bottom y, y: mesh height, z: time, w: phase
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec4 world;
  vec3 n;
  if (uSkinned != 0) {
    mat4 skin = uBones[int(aBones.x)] * aWeights.x + uBones[int(aBones.y)] * aWeights.y +
                uBones[int(aBones.z)] * aWeights.z + uBones[int(aBones.w)] * aWeights.w;
    world = skin * vec4(aPos, 1.0);
    n = mat3(skin) * aNormal;
  } else {
    world = uModel * vec4(aPos, 1.0);
    n = uNormalMat * aNormal;
  }
  if (uWobble.w > 0.0) {
    // Higher vertices trail the motion more, with a little jiggle, so bodies read as soft.
    float h = clamp((aPos.y - uWobbleShape.x) / max(uWobbleShape.y, 1e-4), 0.0, 1.0);
    float jiggle = sin(uWobbleShape.z * 14.0 + uWobbleShape.w + aPos.y * 3.0) * 0.25;
    world.xyz -= uWobble.xyz * uWobble.w * h * h * (1.0 + jiggle);
  }
  vWorld = world.xyz;
  vNormal = n;
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * world;
}
)";

// The inputs must match the outputs of kMeshVertex by name and type. Fog gives the share of
// surface colour that is kept: with a range of 10 to 30 and a distance of 25, f is (30 - 25) / 20
// = 0.25, so three quarters of the result is fog colour.
const char* kFragmentCommon = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uMainTex;
uniform sampler2D uMask;
uniform vec4 uMainTex_ST;
uniform vec4 uMask_ST;
uniform vec4 uColor;
uniform vec4 uEmission;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec3 uFogRange;   // start, end, enabled
uniform vec3 uLightDir;   // towards the light
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec4 uRim;        // rgb colour, strength
vec4 Albedo() {
  vec4 c = texture(uMainTex, vUv * uMainTex_ST.xy + uMainTex_ST.zw) * uColor * vColor;
  return c * texture(uMask, vUv * uMask_ST.xy + uMask_ST.zw);
}
// Whole powers by repeated products: a software rasteriser computes pow() as exp2(log2(x) * y) per pixel.
float Pow3(float x) { return x * x * x; }
float Pow4(float x) { float x2 = x * x; return x2 * x2; }
float Pow8(float x) { return Pow4(x * x); }
float Pow32(float x) { return Pow8(Pow4(x)); }
vec3 Fog(vec3 c) {
  if (uFogRange.z < 0.5) return c;
  float d = length(vWorld - uCameraPos);
  float f = clamp((uFogRange.y - d) / max(uFogRange.y - uFogRange.x, 1e-4), 0.0, 1.0);
  return mix(uFogColor, c, f);
}
)";

// The light's shadow map: a few filtered taps around the point give a soft edge; the map's border fades out.
const char* kShadowFragment = R"(
uniform sampler2DShadow uShadowMap;
uniform int uShadowOn;
uniform mat4 uWorldToShadow;
uniform vec4 uShadowTaps;  // xy: tap spread in map units, z: depth bias, w: normal offset (world)
float ShadowVisibility(vec3 n, float ndl) {
  if (uShadowOn == 0 || ndl <= 0.0) return 1.0;
  vec3 p = (uWorldToShadow * vec4(vWorld + n * uShadowTaps.w, 1.0)).xyz;
  vec2 border = min(p.xy, 1.0 - p.xy);
  float inside = clamp(min(border.x, border.y) * 25.0, 0.0, 1.0);
  if (inside <= 0.0 || p.z >= 1.0) return 1.0;
  float z = p.z - uShadowTaps.z;
  vec2 o = uShadowTaps.xy;
  float s = texture(uShadowMap, vec3(p.xy + vec2(-0.4, -1.0) * o, z));
  s += texture(uShadowMap, vec3(p.xy + vec2(1.0, -0.4) * o, z));
  s += texture(uShadowMap, vec3(p.xy + vec2(0.4, 1.0) * o, z));
  s += texture(uShadowMap, vec3(p.xy + vec2(-1.0, 0.4) * o, z));
  // Surfaces turning away from the light are dim already; fading the map there hides acne at the terminator.
  float facing = smoothstep(0.05, 0.3, ndl);
  return mix(1.0, s * 0.25, inside * facing);
}
)";

// Diffuse runs from 1 facing the light to 0.35 side-on and reaches 0 only at ndl of about -0.54. A
// full cast shadow caps it at 0.2, the value an unshadowed surface has at ndl of about -0.23, so
// shadowed areas keep some light. Back faces flip their normal so both sides are lit alike.
const char* kLitFragment = R"(
void main() {
  vec4 a = Albedo();
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 v = normalize(uCameraPos - vWorld);
  // Wrapped diffuse keeps shadowed sides bright and soft, like painted toys.
  float ndl = dot(n, uLightDir);
  float lit = ShadowVisibility(n, ndl);
  float diffuse = clamp(ndl * 0.65 + 0.35, 0.0, 1.0);
  // In a cast shadow a surface is as dim as one turned a little away from the light.
  diffuse = mix(min(diffuse, 0.2), diffuse, lit);
  vec3 h = normalize(uLightDir + v);
  float spec = Pow32(max(dot(n, h), 0.0)) * 0.18 * step(0.0, ndl) * lit;
  float rim = Pow3(1.0 - max(dot(n, v), 0.0)) * uRim.w;
  vec3 c = a.rgb * (uAmbient + uLightColor * diffuse) + uLightColor * spec + uRim.rgb * rim + uEmission.rgb;
  fragColor = vec4(Fog(c), a.a);
}
)";

// Water and other liquids: a flat surface whose normal is bent by slow crossing swells, darker and more
// saturated where one looks down into it, sky-tinted and brighter at grazing angles (fresnel), a sharp glint of
// the light, and (pools) shallower colour and softer alpha towards the rim.
const char* kLiquidFragment = R"(
uniform vec4 uDeepColor;  // rgb: colour of deep liquid, a: how far the colour goes there
uniform vec4 uLiquid;     // x: swell frequency (1/m), y: swell speed, z: sheen, w: rim softness (0..0.5 of uv)
uniform float uTime;
void main() {
  vec4 a = Albedo();
  vec2 p = vWorld.xz * uLiquid.x;
  float t = uTime * uLiquid.y;
  vec2 g = vec2(0.8, 0.6) * cos(dot(p, vec2(0.8, 0.6)) + t * 1.1) * 0.3;
  g += vec2(-0.5, 0.86) * cos(dot(p, vec2(-0.5, 0.86)) * 1.7 + t * 1.6) * 0.2;
  g += vec2(0.95, -0.3) * cos(dot(p, vec2(0.95, -0.3)) * 4.3 - t * 2.3) * 0.1;
  vec3 n = normalize(vec3(-g.x, 1.0, -g.y));
  vec3 v = normalize(uCameraPos - vWorld);
  float nv = clamp(dot(n, v), 0.0, 1.0);
  float fres = Pow4(1.0 - nv);
  vec2 e = min(vUv, 1.0 - vUv);
  float rim = uLiquid.w > 0.0 ? smoothstep(0.0, uLiquid.w, min(e.x, e.y)) : 1.0;
  vec3 base = mix(a.rgb, uDeepColor.rgb, clamp(nv * rim * uDeepColor.a, 0.0, 1.0));
  float ndl = max(dot(n, uLightDir), 0.0);
  vec3 c = base * (uAmbient + uLightColor * (0.5 + 0.5 * ndl));
  vec3 h = normalize(uLightDir + v);
  // x^120 = x^64 * x^32 * x^16 * x^8 and x^12 = x^8 * x^4.
  float nh = max(dot(n, h), 0.0), nh4 = Pow4(nh), nh8 = nh4 * nh4, nh16 = nh8 * nh8, nh32 = nh16 * nh16;
  float glint = (nh32 * nh32) * nh32 * nh16 * nh8 * 1.6 + nh8 * nh4 * 0.12;
  c = mix(c, uFogColor * 1.08, fres * 0.55 * uLiquid.z) + uLightColor * glint * uLiquid.z + uEmission.rgb;
  float alpha = mix(a.a, 1.0, fres * 0.5) * mix(0.2, 1.0, rim);
  fragColor = vec4(Fog(c), alpha);
}
)";

// Ignores light and shadow, but texture, mask, tint, vertex colour and fog still apply. Sprites
// and additive particles share it and differ only in render state.
const char* kUnlitFragment = R"(
void main() {
  vec4 a = Albedo();
  fragColor = vec4(Fog(a.rgb + uEmission.rgb), a.a);
}
)";

// Joins the sources in dependency order: the shadow code reads vWorld from the common part, and
// the final main() calls helpers from both. No GL call is made here, so shaders can be created
// without a context.
std::shared_ptr<Shader> Make(const std::string& name, const char* frag, BlendMode blend, bool depthWrite, bool cull,
                             int queue, bool lit) {
  auto s =
      std::make_shared<Shader>(name, kMeshVertex, std::string(kFragmentCommon) + (lit ? kShadowFragment : "") + frag);
  s->blend = blend;
  s->depthWrite = depthWrite;
  s->cullBack = cull;
  s->defaultQueue = queue;
  s->lit = lit;
  return s;
}

}  // namespace

Shader::Shader(std::string name, std::string vs, std::string fs)
    : name_(std::move(name)), vs_(std::move(vs)), fs_(std::move(fs)) {}

Shader::~Shader() {
  // Deletes only in the context that made the program. With no context the call is not allowed,
  // and in a newer one the same id could belong to another program.
  if (program_ && Screen::graphicsAvailable() && generation_ == Screen::graphicsGeneration()) glDeleteProgram(program_);
}

std::shared_ptr<Shader> Shader::Find(const std::string& name) {
  // Built once, on the first call, and shared from then on: changing the state of a returned
  // shader changes it for every user of that name. Blended entries leave depth writing off, so a
  // see-through surface does not hide what is drawn behind it later.
  static std::map<std::string, std::shared_ptr<Shader>> lib = {
      {"Lit", Make("Lit", kLitFragment, BlendMode::Opaque, true, true, 2000, true)},
      {"Unlit", Make("Unlit", kUnlitFragment, BlendMode::Opaque, true, true, 2000, false)},
      {"Transparent", Make("Transparent", kLitFragment, BlendMode::Alpha, false, true, 3000, true)},
      {"Liquid", Make("Liquid", kLiquidFragment, BlendMode::Alpha, false, true, 2990, true)},
      {"Sprite", Make("Sprite", kUnlitFragment, BlendMode::Alpha, false, false, 3000, false)},
      {"Particles/Additive",
       Make("Particles/Additive", kUnlitFragment, BlendMode::Additive, false, false, 3100, false)},
      // Depth only, for the light's shadow map (skinning and wobble as drawn).
      {"ShadowCaster", Make("ShadowCaster", "void main() {}\n", BlendMode::Opaque, true, false, 2000, false)},
  };
  auto it = lib.find(name);
  if (it != lib.end()) return it->second;
  // Callers get a usable shader even for a misspelt name, so the result is never null; the warning
  // repeats on each such lookup.
  log::Warn("Shader '{}' is not a built-in shader; using Unlit", name);
  return lib["Unlit"];
}

// Returns the shader id, or 0 after logging the compiler's message. A message longer than the
// buffer is cut short.
static unsigned CompileStage(GLenum type, const std::string& src, const std::string& name) {
  const unsigned sh = glCreateShader(type);
  const std::string full = kHeader + src;
  const char* p = full.c_str();
  glShaderSource(sh, 1, &p, nullptr);
  glCompileShader(sh);
  GLint ok = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetShaderInfoLog(sh, sizeof buf, nullptr, buf);
    log::Error("Shader '{}': {} stage does not compile: {}", name, type == GL_VERTEX_SHADER ? "vertex" : "fragment",
               buf);
    glDeleteShader(sh);
    return 0;
  }
  return sh;
}

bool Shader::Compile() {
  RenderStats::Get().shaderCompiles++;
  // Both stages are compiled before either is checked, so one attempt logs the errors of both.
  const unsigned v = CompileStage(GL_VERTEX_SHADER, vs_, name_);
  const unsigned f = CompileStage(GL_FRAGMENT_SHADER, fs_, name_);
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, v);
  glAttachShader(program_, f);
  glLinkProgram(program_);
  // Deleting an attached shader only marks it; GL frees it along with the program, so this is
  // right whether or not the link succeeded.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetProgramInfoLog(program_, sizeof buf, nullptr, buf);
    log::Error("Shader '{}' does not link: {}", name_, buf);
    glDeleteProgram(program_);
    // Zero is what Use tests for, so the deleted id must not stay behind.
    program_ = 0;
    return false;
  }
  generation_ = Screen::graphicsGeneration();
  // Locations are valid for one linked program only; entries from an earlier context could point
  // at the wrong uniforms.
  locations_.clear();
  // glUniform1i writes to the bound program, so it has to be bound before the texture units are
  // assigned.
  glUseProgram(program_);
  glUniform1i(glGetUniformLocation(program_, "uMainTex"), 0);
  glUniform1i(glGetUniformLocation(program_, "uMask"), 1);
  // Samplers start at unit 0, and a shadow sampler may not share a unit with an ordinary 2D one
  // when drawing, so it gets its own. Shaders built without the shadow code have no such uniform;
  // the location is then -1 and GL ignores the call.
  glUniform1i(glGetUniformLocation(program_, "uShadowMap"), 3);
  return true;
}

bool Shader::Use() {
  // An id from an earlier context means nothing in the new one, so it is forgotten without being
  // deleted.
  if (generation_ != Screen::graphicsGeneration()) {
    program_ = 0;
    failed_ = false;
  }
  if (!program_ && !failed_ && !Compile()) failed_ = true;
  if (!program_) return false;
  glUseProgram(program_);
  return true;
}

// Sets each state explicitly both ways, so nothing carries over from the shader drawn before.
void Shader::ApplyState() const {
  if (blend == BlendMode::Opaque) {
    glDisable(GL_BLEND);
  } else {
    glEnable(GL_BLEND);
    // Alpha gets its own factors so the target's coverage stays right: 0.5 drawn over an opaque
    // pixel gives 0.5 + 1 × 0.5 = 1, where a source factor of alpha would give 0.75.
    if (blend == BlendMode::Alpha)
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  }
  if (depthTest)
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
  // The mask outlives the draw and also applies to glClear, so code that clears depth after a
  // blended draw has to turn it on first.
  glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
  if (cullBack)
    glEnable(GL_CULL_FACE);
  else
    glDisable(GL_CULL_FACE);
}

// A missing uniform is cached as -1 like any other result. GL ignores writes to -1, so setting a
// uniform that a shader lacks, or that its compiler dropped, does nothing.
int Shader::Location(const char* u) {
  auto it = locations_.find(u);
  if (it != locations_.end()) return it->second;
  const int loc = glGetUniformLocation(program_, u);
  locations_.emplace(u, loc);
  return loc;
}

void Shader::Set(const char* u, int v) { glUniform1i(Location(u), v); }
void Shader::Set(const char* u, float v) { glUniform1f(Location(u), v); }
void Shader::Set(const char* u, const Vec2& v) { glUniform2fv(Location(u), 1, glm::value_ptr(v)); }
void Shader::Set(const char* u, const Vec3& v) { glUniform3fv(Location(u), 1, glm::value_ptr(v)); }
void Shader::Set(const char* u, const Vec4& v) { glUniform4fv(Location(u), 1, glm::value_ptr(v)); }
// No transpose is needed: glm stores matrices by column, as GL expects.
void Shader::Set(const char* u, const Mat4& m) { glUniformMatrix4fv(Location(u), 1, GL_FALSE, glm::value_ptr(m)); }
void Shader::Set(const char* u, const glm::mat3& m) { glUniformMatrix3fv(Location(u), 1, GL_FALSE, glm::value_ptr(m)); }
// The matrices must lie one after another in memory, at least count of them. The mesh shader's
// uBones has room for 8, and GL ignores elements past the end of the array.
void Shader::SetArray(const char* u, const Mat4* m, int count) {
  glUniformMatrix4fv(Location(u), count, GL_FALSE, glm::value_ptr(m[0]));
}

}  // namespace eng
