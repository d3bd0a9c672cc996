#pragma once
/// Draws a mesh at its object's transform with its materials (one pass per material).
#include <memory>

#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace eng {

class MeshRenderer : public Renderer {
 public:
  std::shared_ptr<Mesh> mesh;
  Vec3 sortPoint() const override;
  bool InView(const ViewFrustum& frustum) const override;
  void Draw(const DrawContext& ctx) override;
};

}  // namespace eng
