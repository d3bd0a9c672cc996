#include "engine/render/ShadowMap.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderStats.h"
#include "engine/render/Screen.h"
#include "engine/render/Shader.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace eng {

float ShadowMap::floorLow = -1.5f;
float ShadowMap::floorHigh = 3.5f;
float ShadowMap::softness = 0.14f;

namespace {

/// Texture unit the map is bound to; materials use 0 and 1.
constexpr int kShadowUnit = 3;
/// Receivers farther than this along a view ray get no light-cast shadow (the fog and the blob-free distance
/// hide it); it keeps the map over the part of the stage a player looks at.
constexpr float kMaxDistance = 42.0f;
/// Casters smaller than this every way (eyes, feet, arms, buttons) are not drawn into the map.
constexpr float kMinCasterSize = 0.5f;

/// A caster that has not moved for this many shadow passes joins the one-draw batch of still casters.
constexpr int kStillPasses = 30;

/// How long a plain mesh caster has stood still.
struct Track {
  Mat4 matrix{1.0f};
  const Mesh* mesh = nullptr;
  int still = 0;
};

/// Still casters (most of a stage) merged into one world-space mesh, so the shadow pass draws them at once; it is
/// remade only when the set of still casters changes.
struct StillBatch {
  std::unordered_map<const Renderer*, Track> tracks;
  std::vector<std::pair<const Renderer*, const Mesh*>> members;
  std::shared_ptr<Mesh> mesh;
};

struct MapState {
  unsigned fbo = 0;
  unsigned texture = 0;
  int size = 0;
  unsigned generation = 0;
  ShadowFit fit;
  bool active = false;
  float depthBias = 0;
  float normalOffset = 0;
  Vec2 tap{0, 0};
  StillBatch still;
};

MapState& State() {
  static MapState s;
  return s;
}

/// Light-space rotation: rows are the map's x, its y, and the light's direction of travel.
Mat4 LightBasis(const Vec3& towardsLight) {
  const Vec3 fwd = -SafeNormalize(towardsLight);
  const Vec3 up = std::abs(fwd.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  const Vec3 right = glm::normalize(glm::cross(up, fwd));
  const Vec3 u = glm::cross(fwd, right);
  Mat4 m(1.0f);
  for (int i = 0; i < 3; ++i) {
    m[i][0] = right[i];
    m[i][1] = u[i];
    m[i][2] = fwd[i];
  }
  return m;
}

/// Adds the part of segment a→b inside the slab lo ≤ y ≤ hi (its two ends) to `out`.
void ClipToSlab(const Vec3& a, const Vec3& b, float lo, float hi, std::vector<Vec3>& out) {
  float t0 = 0, t1 = 1;
  const float dy = b.y - a.y;
  if (std::abs(dy) < 1e-6f) {
    if (a.y < lo || a.y > hi) return;
  } else {
    float ta = (lo - a.y) / dy, tb = (hi - a.y) / dy;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return;
  }
  out.push_back(a + (b - a) * t0);
  out.push_back(a + (b - a) * t1);
}

void Corners(const Bounds& b, Vec3 out[8]) {
  for (int i = 0; i < 8; ++i)
    out[i] = Vec3(i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z);
}

Bounds Transformed(const Bounds& local, const Mat4& m, Bounds* grow = nullptr) {
  Vec3 c[8];
  Corners(local, c);
  Bounds out;
  bool first = grow == nullptr;
  if (grow) out = *grow;
  for (const Vec3& p : c) {
    const Vec3 w = Vec3(m * Vec4(p, 1.0f));
    if (first) {
      out.min = out.max = w;
      first = false;
    } else {
      out.min = glm::min(out.min, w);
      out.max = glm::max(out.max, w);
    }
  }
  return out;
}

/// Light-space box of world bounds.
Bounds InLight(const Bounds& world, const Mat4& lightView) { return Transformed(world, lightView); }

bool OverlapsXY(const Bounds& a, const ShadowFit& f) {
  return a.max.x >= f.min.x && a.min.x <= f.max.x && a.max.y >= f.min.y && a.min.y <= f.max.y;
}

bool EnsureTarget(int size) {
  MapState& s = State();
  if (s.generation != Screen::graphicsGeneration()) {
    s.fbo = s.texture = 0;
    s.size = 0;
  }
  if (s.texture && s.size == size) return true;
  if (s.texture && s.generation == Screen::graphicsGeneration()) {
    glDeleteTextures(1, &s.texture);
    glDeleteFramebuffers(1, &s.fbo);
  }
  s.generation = Screen::graphicsGeneration();
  glGenTextures(1, &s.texture);
  glActiveTexture(GL_TEXTURE0 + kShadowUnit);
  glBindTexture(GL_TEXTURE_2D, s.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  // Linear filtering with comparison gives a 2×2 filtered lookup per tap.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glActiveTexture(GL_TEXTURE0);
  glGenFramebuffers(1, &s.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, s.texture, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!ok) {
    glDeleteTextures(1, &s.texture);
    glDeleteFramebuffers(1, &s.fbo);
    s.texture = s.fbo = 0;
    return false;
  }
  s.size = size;
  return true;
}

}  // namespace

bool ShadowFit::CoversXY(const Vec3& world) const {
  const Vec3 p = ToLight(world);
  return valid && p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
}

Vec3 ShadowFit::ToLight(const Vec3& world) const { return Vec3(lightView * Vec4(world, 1.0f)); }

int ShadowMap::SizeForQuality() { return std::max(QualitySettings::current().shadowMapSize, 0); }

bool ShadowMap::activeForCamera() { return State().active; }

const ShadowFit& ShadowMap::currentFit() { return State().fit; }

ShadowFit ShadowMap::Fit(const ShadowView& v, const std::vector<Bounds>& casters) {
  ShadowFit f;
  if (v.mapSize <= 0 || v.floorHigh < v.floorLow) return f;
  f.lightView = LightBasis(v.towardsLight);
  // The floor in view: the view's corner rays and the far edges between them, cut to the receiving slab.
  std::vector<Vec3> pts;
  Vec3 far[4];
  for (int i = 0; i < 4; ++i) far[i] = v.cameraPos + SafeNormalize(v.corners[i]) * v.distance;
  for (int i = 0; i < 4; ++i) {
    ClipToSlab(v.cameraPos, far[i], v.floorLow, v.floorHigh, pts);
    ClipToSlab(far[i], far[(i + 1) % 4], v.floorLow, v.floorHigh, pts);
  }
  if (pts.empty()) return f;
  Vec3 lo = f.ToLight(pts[0]), hi = lo;
  for (const Vec3& p : pts) {
    const Vec3 l = f.ToLight(p);
    lo = glm::min(lo, l);
    hi = glm::max(hi, l);
  }
  // Whole metres with a margin, so the size holds while the camera moves and only steps when it zooms.
  const float sx = std::ceil(hi.x - lo.x + 0.5f), sy = std::ceil(hi.y - lo.y + 0.5f);
  const float tx = sx / float(v.mapSize), ty = sy / float(v.mapSize);
  f.min.x = std::floor(((lo.x + hi.x) * 0.5f - sx * 0.5f) / tx) * tx;
  f.min.y = std::floor(((lo.y + hi.y) * 0.5f - sy * 0.5f) / ty) * ty;
  f.max.x = f.min.x + sx;
  f.max.y = f.min.y + sy;
  f.min.z = lo.z;
  f.max.z = hi.z;
  // Casters over that floor, however far up towards the light they reach.
  for (const Bounds& b : casters) {
    const Bounds l = InLight(b, f.lightView);
    if (!OverlapsXY(l, f)) continue;
    f.min.z = std::min(f.min.z, l.min.z);
  }
  f.min.z -= 1.0f;
  f.max.z += 1.0f;
  f.texelWorld = std::max(tx, ty);
  const Vec3 size = f.max - f.min;
  f.worldToShadow = glm::scale(Mat4(1.0f), Vec3(1.0f / size.x, 1.0f / size.y, 1.0f / size.z)) *
                    glm::translate(Mat4(1.0f), -f.min) * f.lightView;
  f.valid = true;
  return f;
}

bool ShadowMap::ViewOf(const Camera& cam, ShadowView& out) {
  const Light* light = Light::main();
  if (!light || !light->isActiveAndEnabled()) return false;
  out.towardsLight = light->towardsLight();
  if (out.towardsLight.y < 0.05f) return false;
  out.cameraPos = cam.transform()->position();
  const Vec2 vp[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) out.corners[i] = cam.ViewportPointToRay(vp[i]).direction;
  out.floorLow = floorLow;
  out.floorHigh = floorHigh;
  const RenderSettings& rs = RenderSettings::current();
  out.distance = std::min({kMaxDistance, cam.farClipPlane, rs.fog ? rs.fogEndDistance : kMaxDistance});
  out.mapSize = SizeForQuality();
  return true;
}

std::vector<Renderer*> ShadowMap::Casters(const Camera& cam, std::vector<Bounds>* bounds) {
  std::vector<Renderer*> out;
  for (Renderer* r : Renderer::all()) {
    if (r->forceHidden || !r->castShadows || !r->isActiveAndEnabled()) continue;
    if (!(cam.cullingMask & (1u << r->gameObject()->layer()))) continue;
    const auto& m = r->sharedMaterial();
    if (!m || m->renderQueue() >= 2500) continue;
    Bounds b;
    if (auto* mr = dynamic_cast<MeshRenderer*>(r)) {
      if (!mr->mesh) continue;
      b = Transformed(mr->mesh->bounds(), mr->transform()->localToWorldMatrix());
    } else if (auto* sr = dynamic_cast<SkinnedMeshRenderer*>(r)) {
      if (!sr->mesh) continue;
      if (!sr->mesh->skinned()) {
        b = Transformed(sr->mesh->bounds(), sr->transform()->localToWorldMatrix());
      } else {
        const std::vector<Mat4> bones = sr->BoneMatrices();
        b = Transformed(sr->mesh->bounds(), bones[0]);
        for (size_t i = 1; i < bones.size(); ++i) b = Transformed(sr->mesh->bounds(), bones[i], &b);
      }
    } else {
      continue;
    }
    out.push_back(r);
    if (bounds) bounds->push_back(b);
  }
  return out;
}

void ShadowMap::BeginCamera(const Camera& cam) {
  MapState& s = State();
  s.active = false;
  s.fit = ShadowFit{};
  if (!Screen::graphicsAvailable()) return;
  const int size = SizeForQuality();
  ShadowView view;
  if (size <= 0 || !ViewOf(cam, view)) return;
  std::vector<Bounds> bounds;
  const std::vector<Renderer*> casters = Casters(cam, &bounds);
  const ShadowFit fit = Fit(view, bounds);
  if (!fit.valid || !EnsureTarget(size)) return;
  const std::shared_ptr<Shader> shader = Shader::Find("ShadowCaster");
  if (!shader->Use()) return;

  glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
  glViewport(0, 0, size, size);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Both faces: thin and open shapes (leaves, sails, planks) cast too; the slope-scaled offset keeps lit
  // surfaces from shadowing themselves.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 4.0f);
  const Mat4 toClip = glm::translate(Mat4(1.0f), Vec3(-1.0f)) * glm::scale(Mat4(1.0f), Vec3(2.0f)) * fit.worldToShadow;
  Shader& sh = *shader;
  sh.Set("uViewProj", toClip);
  const float time = Engine::Current() ? static_cast<float>(Engine::Current()->time().time) : 0.0f;
  StillBatch& batch = s.still;
  std::unordered_map<const Renderer*, Track> tracks;
  std::vector<std::pair<const Renderer*, const Mesh*>> still;
  sh.Set("uSkinned", 0);
  sh.Set("uWobble", Vec4(0));
  for (size_t i = 0; i < casters.size(); ++i) {
    // Small parts (eyes, feet, arms, buttons) lie inside the soft edge of their body's shadow, and pieces wholly
    // under the floor cast onto nothing in view: neither is worth a draw.
    const Vec3 size = bounds[i].size();
    if (std::max({size.x, size.y, size.z}) < kMinCasterSize || bounds[i].max.y < floorLow) continue;
    Renderer* r = casters[i];
    if (auto* mr = dynamic_cast<MeshRenderer*>(r)) {
      const Mat4& m = mr->transform()->localToWorldMatrix();
      if (r->wobbleAmount <= 0) {
        auto it = batch.tracks.find(r);
        Track t = it != batch.tracks.end() ? it->second : Track{};
        t.still = (t.mesh == mr->mesh.get() && t.matrix == m) ? t.still + 1 : 0;
        t.matrix = m;
        t.mesh = mr->mesh.get();
        tracks.emplace(r, t);
        if (t.still >= kStillPasses) {
          still.emplace_back(r, t.mesh);
          continue;
        }
      }
      if (!OverlapsXY(InLight(bounds[i], fit.lightView), fit)) continue;
      sh.Set("uModel", m);
      r->SetWobbleUniforms(sh, mr->mesh->bounds().min.y, mr->mesh->bounds().size().y, time);
      mr->mesh->Draw();
      sh.Set("uWobble", Vec4(0));
    } else if (auto* sr = dynamic_cast<SkinnedMeshRenderer*>(r)) {
      if (!OverlapsXY(InLight(bounds[i], fit.lightView), fit)) continue;
      const std::vector<Mat4> mats = sr->BoneMatrices();
      sh.Set("uSkinned", sr->mesh->skinned() ? 1 : 0);
      sh.Set("uModel", sr->transform()->localToWorldMatrix());
      sh.SetArray("uBones[0]", mats.data(), SkinnedMeshRenderer::kMaxBones);
      r->SetWobbleUniforms(sh, sr->mesh->bounds().min.y, sr->mesh->bounds().size().y, time);
      sr->mesh->Draw();
      sh.Set("uSkinned", 0);
      sh.Set("uWobble", Vec4(0));
    }
  }
  batch.tracks = std::move(tracks);
  if (still != batch.members || !batch.mesh) {
    batch.members = std::move(still);
    batch.mesh = std::make_shared<Mesh>();
    batch.mesh->name = "StillShadowCasters";
    for (const auto& [r, mesh] : batch.members) batch.mesh->Append(*mesh, batch.tracks[r].matrix);
    batch.mesh->MarkChanged();
    RenderStats::Get().stillShadowRebuilds++;
  }
  if (!batch.members.empty()) {
    sh.Set("uModel", Mat4(1.0f));
    batch.mesh->Draw();
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindVertexArray(0);
  glActiveTexture(GL_TEXTURE0 + kShadowUnit);
  glBindTexture(GL_TEXTURE_2D, s.texture);
  glActiveTexture(GL_TEXTURE0);

  const float depthRange = std::max(fit.max.z - fit.min.z, 1e-3f);
  s.fit = fit;
  s.depthBias = 2.5f * fit.texelWorld / depthRange;
  s.normalOffset = 2.0f * fit.texelWorld;
  s.tap = Vec2(softness / (fit.max.x - fit.min.x), softness / (fit.max.y - fit.min.y));
  s.active = true;
}

void ShadowMap::EndCamera() { State().active = false; }

void ShadowMap::Apply(Shader& s) {
  const MapState& st = State();
  s.Set("uShadowOn", st.active ? 1 : 0);
  if (!st.active) return;
  s.Set("uWorldToShadow", st.fit.worldToShadow);
  s.Set("uShadowTaps", Vec4(st.tap, st.depthBias, st.normalOffset));
}

}  // namespace eng
