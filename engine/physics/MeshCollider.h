#pragma once
/// A static triangle-mesh collider from a vertex and index list in the object's local space.
#include <vector>

#include "engine/physics/Collider.h"

class btTriangleIndexVertexArray;

namespace eng {

class MeshCollider : public Collider {
 public:
  MeshCollider();
  ~MeshCollider() override;
  /// Replaces the triangles; indices come in threes.
  void SetMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices);
  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }

  std::unique_ptr<btCollisionShape> CreateShape(const Vec3& scale) const override;
  Vec3 localCenter() const override { return Vec3(0); }

 private:
  std::vector<Vec3> vertices_;
  std::vector<uint32_t> indices_;
  mutable std::vector<float> scaled_;
  mutable std::vector<int> triangles_;
  mutable std::unique_ptr<btTriangleIndexVertexArray> array_;
};

}  // namespace eng
