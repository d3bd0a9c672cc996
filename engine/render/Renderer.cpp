/*
 * Keeps the registry of enabled renderers, manages their materials and fills in the uniforms
 * shared by a camera's draws. Enabling adds a renderer to the registry, and disabling or
 * destroying takes it out. Prepare applies a material and sets scene-wide values with neutral
 * defaults, which SetWobbleUniforms may then override for one object.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/ShadowMap.h"

namespace eng {
namespace {
std::vector<Renderer*>& RendererRegistry() {
  static std::vector<Renderer*> all;
  return all;
}
}  // namespace

bool DrawContext::Prepare(const Material& m) const {
  // On false no uniform has been set, so the caller should skip its draw.
  if (!m.Apply()) return false;
  Shader& s = *m.shader();
  const RenderSettings& rs = RenderSettings::current();
  s.Set("uViewProj", viewProj);
  s.Set("uCameraPos", cameraPos);
  s.Set("uFogColor", Vec3(rs.fogColor.r, rs.fogColor.g, rs.fogColor.b));
  // The third component is the fog switch: 1 only if both this context and the scene settings have
  // fog on.
  s.Set("uFogRange", Vec3(rs.fogStartDistance, rs.fogEndDistance, fog && rs.fog ? 1.0f : 0.0f));
  const Light* light = Light::main();
  // Without a main light the colour is black, so the upward direction below is only a placeholder
  // and ambient light remains.
  const Vec3 lc = light ? Vec3(light->color.r, light->color.g, light->color.b) * light->intensity : Vec3(0);
  s.Set("uLightDir", light ? light->towardsLight() : Vec3(0, 1, 0));
  s.Set("uLightColor", lc);
  s.Set("uAmbient", Vec3(rs.ambientLight.r, rs.ambientLight.g, rs.ambientLight.b) * rs.ambientIntensity);
  s.Set("uRim", Vec4(rs.rimColor.r, rs.rimColor.g, rs.rimColor.b, rs.rimStrength));
  // Uniform values stay in a shader program between draws, so skinning and wobble are cleared
  // here; otherwise the next object using the shader would inherit them.
  s.Set("uSkinned", 0);
  s.Set("uWobble", Vec4(0));
  s.Set("uTime", time);
  if (s.lit) ShadowMap::Apply(s);
  return true;
}

const std::vector<Renderer*>& Renderer::all() { return RendererRegistry(); }

void Renderer::OnEnable() {
  // Enabling twice must not register twice, or the renderer would be drawn twice.
  if (std::find(RendererRegistry().begin(), RendererRegistry().end(), this) == RendererRegistry().end())
    RendererRegistry().push_back(this);
}
void Renderer::OnDisable() {
  RendererRegistry().erase(std::remove(RendererRegistry().begin(), RendererRegistry().end(), this),
                           RendererRegistry().end());
}
void Renderer::OnDestroy() { OnDisable(); }

const std::shared_ptr<Material>& Renderer::sharedMaterial() const {
  // The method returns a reference, so the empty case needs an object that outlives the call.
  static const std::shared_ptr<Material> none;
  return materials_.empty() ? none : materials_.front();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
  if (materials_.empty())
    materials_.push_back(std::move(m));
  else
    materials_.front() = std::move(m);
  // The new material is shared again, so the next material() call makes a fresh copy.
  instanced_ = false;
}

std::shared_ptr<Material> Renderer::material() {
  if (materials_.empty()) materials_.push_back(std::make_shared<Material>());
  // The first call swaps the shared material for a private copy, so edits do not reach other
  // renderers; later calls return that same copy.
  if (!instanced_) {
    materials_.front() = std::make_shared<Material>(*materials_.front());
    instanced_ = true;
  }
  return materials_.front();
}

int Renderer::renderQueue() const {
  // Without a material the queue is 2000, which Collect sorts among the opaque items, below 2500.
  return materials_.empty() || !materials_.front() ? 2000 : materials_.front()->renderQueue();
}

Vec3 Renderer::sortPoint() const { return transform()->position(); }

// Renderers that do not override this are never culled by view.
bool Renderer::InView(const ViewFrustum&) const { return true; }

void Renderer::SetWobbleUniforms(Shader& s, float bottomY, float height, float time) const {
  // Leaves the zero wobble from Prepare in place, so this must be called after Prepare.
  if (wobbleAmount <= 0) return;
  // A per-object phase keeps neighbours from jiggling in lockstep.
  const float phase = float(reinterpret_cast<uintptr_t>(this) % 997) * 0.37f;
  s.Set("uWobble", Vec4(wobbleMotion, wobbleAmount));
  s.Set("uWobbleShape", Vec4(bottomY, height, time, phase));
}

}  // namespace eng
