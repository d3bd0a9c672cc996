#include "engine/render/MeshRenderer.h"

#include <epoxy/gl.h>

#include "engine/core/Transform.h"
#include "engine/render/ViewFrustum.h"

namespace eng {

Vec3 MeshRenderer::sortPoint() const {
  return mesh ? transform()->TransformPoint(mesh->bounds().center()) : transform()->position();
}

bool MeshRenderer::InView(const ViewFrustum& frustum) const {
  if (!mesh) return false;
  // Arrays filled without MarkChanged have no bounds yet: draw rather than guess.
  if (mesh->bounds().min == mesh->bounds().max && !mesh->positions.empty()) return true;
  // The wobble bends vertices back along the motion by up to 1.25 × motion × amount.
  const float bend = wobbleAmount > 0 ? glm::length(wobbleMotion) * wobbleAmount * 1.25f : 0.0f;
  return frustum.Intersects(mesh->bounds(), transform()->localToWorldMatrix(), bend);
}

void MeshRenderer::Draw(const DrawContext& ctx) {
  if (!mesh) return;
  const Mat4& model = transform()->localToWorldMatrix();
  const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(model)));
  const bool mirrored = glm::determinant(glm::mat3(model)) < 0;
  for (const auto& m : materials_) {
    if (!m || !ctx.Prepare(*m)) continue;
    Shader& s = *m->shader();
    s.Set("uModel", model);
    s.Set("uNormalMat", normalMat);
    SetWobbleUniforms(s, mesh->bounds().min.y, mesh->bounds().size().y, ctx.time);
    // A negative scale turns the winding inside out.
    if (mirrored) glFrontFace(GL_CCW);
    mesh->Draw();
    if (mirrored) glFrontFace(GL_CW);
  }
}

}  // namespace eng
