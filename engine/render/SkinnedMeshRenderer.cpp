/*
 * Poses a mesh with up to kMaxBones bone matrices and draws it once per usable material. SetBones
 * stores each bone's bind matrix, BoneMatrices combines those with the bones' current transforms,
 * and both Draw and the shadow pass use the result.
 */
#include "engine/render/SkinnedMeshRenderer.h"

#include <epoxy/gl.h>

#include "engine/core/Log.h"

namespace eng {

void SkinnedMeshRenderer::SetBones(const std::vector<Transform*>& bones) {
  if (bones.size() > static_cast<size_t>(kMaxBones))
    log::Warn("SkinnedMeshRenderer '{}': {} bones given, only {} used", name(), bones.size(), kMaxBones);
  bones_.clear();
  bindPoses_.clear();
  const Mat4& meshToWorld = transform()->localToWorldMatrix();
  for (size_t i = 0; i < bones.size() && i < static_cast<size_t>(kMaxBones); ++i) {
    bones_.emplace_back(bones[i]);
    // Maps mesh space to bone space at bind time, so an unmoved bone gives back meshToWorld. A
    // null bone still takes a slot, keeping later indices aligned.
    bindPoses_.push_back(bones[i] ? glm::inverse(bones[i]->localToWorldMatrix()) * meshToWorld : Mat4(1.0f));
  }
}

std::vector<Mat4> SkinnedMeshRenderer::BoneMatrices() const {
  // Slots without a live bone keep this object's matrix, so their vertices follow the object
  // rigidly.
  std::vector<Mat4> out(kMaxBones, transform()->localToWorldMatrix());
  for (size_t i = 0; i < bones_.size(); ++i)
    if (Transform* b = bones_[i].get()) out[i] = b->localToWorldMatrix() * bindPoses_[i];
  return out;
}

Vec3 SkinnedMeshRenderer::sortPoint() const {
  return mesh ? transform()->TransformPoint(mesh->bounds().center()) : transform()->position();
}

void SkinnedMeshRenderer::Draw(const DrawContext& ctx) {
  if (!mesh) return;
  const std::vector<Mat4> mats = BoneMatrices();
  for (const auto& m : materials_) {
    if (!m || !ctx.Prepare(*m)) continue;
    Shader& s = *m->shader();
    s.Set("uSkinned", mesh->skinned() ? 1 : 0);
    s.Set("uModel", transform()->localToWorldMatrix());
    s.Set("uNormalMat", glm::transpose(glm::inverse(glm::mat3(transform()->localToWorldMatrix()))));
    s.SetArray("uBones[0]", mats.data(), kMaxBones);
    SetWobbleUniforms(s, mesh->bounds().min.y, mesh->bounds().size().y, ctx.time);
    mesh->Draw();
  }
}

}  // namespace eng
