#pragma once
/// Draws a bone-weighted mesh deformed by bone transforms (linear blend skinning, up to 8 bones).
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace eng {

class SkinnedMeshRenderer : public Renderer {
 public:
  static constexpr int kMaxBones = 8;
  std::shared_ptr<Mesh> mesh;

  /// Uses `bones` in their current pose as the bind pose (the mesh is in this object's local space).
  void SetBones(const std::vector<Transform*>& bones);
  const std::vector<Ref<Transform>>& bones() const { return bones_; }
  /// Bone matrices (bone world × bind pose) as sent to the shader; identity for missing bones.
  std::vector<Mat4> BoneMatrices() const;

  Vec3 sortPoint() const override;
  void Draw(const DrawContext& ctx) override;

 private:
  std::vector<Ref<Transform>> bones_;
  std::vector<Mat4> bindPoses_;
};

}  // namespace eng
