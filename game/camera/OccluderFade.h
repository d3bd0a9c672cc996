#pragma once
/// Fades the stage props that stand between the main camera and the character it follows (a palm, a sail, a
/// shelf), so the player never loses sight of its character; they come back when the view is clear again.
/// Render-only: materials are swapped on the faded renderers, colliders and objects stay as they are.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/Mesh.h"

namespace eng {
class Material;
class MeshRenderer;
class Transform;
}  // namespace eng

class OccluderFade : public eng::Component {
 public:
  /// Layers whose renderers may be faded.
  uint32_t layerMask = 0;
  /// Alpha of a faded prop.
  float fadedAlpha = 0.3f;
  /// Alpha change per second (unscaled time).
  float fadeSpeed = 5.0f;
  /// Height over the followed character's feet that the camera is kept in view of (scaled with it).
  float aimHeight = 0.9f;

  void LateUpdate() override;
  void OnDisable() override;

  /// Whether the segment from `a` to `b` passes through the box [lo, hi].
  static bool SegmentHitsBox(const eng::Vec3& a, const eng::Vec3& b, const eng::Vec3& lo, const eng::Vec3& hi);
  /// How many renderers are faded (or still fading back) now.
  size_t fadedCount() const { return faded_.size(); }
  /// Whether `r` is faded (or still fading back) now.
  bool IsFaded(const eng::MeshRenderer* r) const;

 private:
  struct Faded {
    eng::Ref<eng::MeshRenderer> renderer;
    std::shared_ptr<eng::Material> original;
    std::shared_ptr<eng::Material> see;
    float alpha = 1.0f;
    bool blocking = false;
  };
  void RestoreAll();
  std::vector<Faded> faded_;
  /// The world box of a renderer's mesh, kept with the matrix and local box it was made from, one slot per place
  /// in the renderers' list (a renderer in another slot, a moved one or a changed mesh box is boxed again).
  struct WorldBox {
    const eng::MeshRenderer* renderer = nullptr;
    eng::Mat4 matrix{0.0f};
    eng::Bounds local;
    eng::Vec3 lo{0}, hi{0};
  };
  const WorldBox& BoxOf(const eng::MeshRenderer& r, size_t slot);
  std::vector<WorldBox> boxes_;
};
