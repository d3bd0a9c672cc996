/*
 * Each LateUpdate tests the segment from this object to the followed character against the world
 * boxes of the renderers on the masked layers, and marks those it crosses as blocking. A newly
 * blocking renderer gets its own see-through copy of its material, kept in faded_ beside the
 * original. Each entry's alpha then moves a step down or up, and one back at full alpha gets its
 * original material again and leaves the list. Disabling the component puts the originals back at
 * once.
 */
#include "game/camera/OccluderFade.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "game/camera/CameraController.h"

// Clips the segment's range [t0, t1] against one axis at a time and misses as soon as the range is
// empty. Going from x = 0 to 10 past a box from 4 to 6, the x axis leaves [0.4, 0.6].
bool OccluderFade::SegmentHitsBox(const eng::Vec3& a, const eng::Vec3& b, const eng::Vec3& lo, const eng::Vec3& hi) {
  float t0 = 0.0f, t1 = 1.0f;
  const eng::Vec3 d = b - a;
  for (int i = 0; i < 3; ++i) {
    // Parallel to this pair of faces: there is no crossing to divide for, so the start point alone
    // decides.
    if (std::fabs(d[i]) < 1e-8f) {
      if (a[i] < lo[i] || a[i] > hi[i]) return false;
      continue;
    }
    float n = (lo[i] - a[i]) / d[i], f = (hi[i] - a[i]) / d[i];
    if (n > f) std::swap(n, f);
    t0 = std::max(t0, n);
    t1 = std::min(t1, f);
    if (t0 > t1) return false;
  }
  return true;
}

bool OccluderFade::IsFaded(const eng::MeshRenderer* r) const {
  return std::any_of(faded_.begin(), faded_.end(), [r](const Faded& f) { return f.renderer.get() == r; });
}

const OccluderFade::WorldBox& OccluderFade::BoxOf(const eng::MeshRenderer& r, size_t slot) {
  const eng::Bounds& b = r.mesh->bounds();
  const eng::Mat4& m = r.transform()->localToWorldMatrix();
  WorldBox& box = boxes_[slot];
  // The box is made from the matrix and the local box alone: the same bits give the same box.
  if (box.renderer == &r && std::memcmp(&box.matrix, &m, sizeof m) == 0 && std::memcmp(&box.local, &b, sizeof b) == 0)
    return box;
  box.renderer = &r;
  box.matrix = m;
  box.local = b;
  // World box of the mesh's local box.
  eng::Vec3 lo(1e30f), hi(-1e30f);
  // Bits 0, 1 and 2 of c pick max or min for x, y and z: c = 5 is (max, min, max). All eight
  // corners are needed, since a rotation can make any of them the extreme.
  for (int c = 0; c < 8; ++c) {
    const eng::Vec3 p((c & 1) ? b.max.x : b.min.x, (c & 2) ? b.max.y : b.min.y, (c & 4) ? b.max.z : b.min.z);
    const eng::Vec3 w(m * eng::Vec4(p, 1.0f));
    lo = glm::min(lo, w);
    hi = glm::max(hi, w);
  }
  box.lo = lo;
  box.hi = hi;
  return box;
}

void OccluderFade::LateUpdate() {
  auto* follow = GetComponent<CameraController>();
  eng::Transform* target = follow ? follow->target.get() : nullptr;
  for (Faded& f : faded_) f.blocking = false;
  if (target) {
    const eng::Vec3 from = transform()->position();
    const eng::Vec3 to = target->position() + eng::Vec3(0, aimHeight * target->lossyScale().y, 0);
    const auto& renderers = eng::Renderer::all();
    if (boxes_.size() != renderers.size()) boxes_.resize(renderers.size());
    size_t index = 0;
    for (eng::Renderer* r : renderers) {
      // Counted before any skip, so a renderer's slot is its place in the list and its cached box
      // is found again next frame.
      ++index;
      // The layer first: most renderers (the characters' parts, effects) are on layers never faded.
      if (!(layerMask & (1u << r->gameObject()->layer()))) continue;
      auto* mr = eng::ComponentCast<eng::MeshRenderer>(r);
      if (!mr || !mr->mesh) continue;
      const WorldBox& box = BoxOf(*mr, index - 1);
      const eng::Vec3 &lo = box.lo, &hi = box.hi;
      // What the character stands in or on is not in front of it.
      if (to.x >= lo.x && to.x <= hi.x && to.y >= lo.y && to.y <= hi.y && to.z >= lo.z && to.z <= hi.z) continue;
      if (!SegmentHitsBox(from, to, lo, hi)) continue;
      auto it = std::find_if(faded_.begin(), faded_.end(), [mr](const Faded& f) { return f.renderer.get() == mr; });
      if (it == faded_.end()) {
        Faded f;
        f.renderer.Reset(mr);
        f.original = mr->sharedMaterial();
        if (!f.original) continue;
        // A copy, since other renderers may share the original and must not fade with this one.
        f.see = std::make_shared<eng::Material>(*f.original);
        f.see->SetShader(eng::Shader::Find("Transparent"));
        f.see->SetRenderQueue(3000);
        mr->SetSharedMaterial(f.see);
        faded_.push_back(std::move(f));
        it = faded_.end() - 1;
      }
      it->blocking = true;
    }
  }
  const float step = fadeSpeed * eng::Time::unscaledDeltaTime();
  for (Faded& f : faded_) {
    // With fadeSpeed 5 and a 0.02 s frame the step is 0.1: from 1 down to 0.3 in about seven
    // frames.
    f.alpha = f.blocking ? std::max(fadedAlpha, f.alpha - step) : std::min(1.0f, f.alpha + step);
    // Taken from the original each frame; scaling the copy's own alpha would compound the fade.
    eng::Color c = f.original->color();
    c.a *= f.alpha;
    f.see->SetColor(c);
  }
  // Back to the shared material once fully visible again.
  faded_.erase(std::remove_if(faded_.begin(), faded_.end(),
                              [](Faded& f) {
                                if (!f.renderer) return true;
                                if (f.blocking || f.alpha < 1.0f) return false;
                                f.renderer->SetSharedMaterial(f.original);
                                return true;
                              }),
               faded_.end());
}

void OccluderFade::RestoreAll() {
  for (Faded& f : faded_)
    if (eng::MeshRenderer* r = f.renderer.get()) r->SetSharedMaterial(f.original);
  faded_.clear();
}

void OccluderFade::OnDisable() { RestoreAll(); }
