#pragma once
/// Triangle mesh data (positions, normals, uvs, colours, bone weights) with a lazily uploaded GL copy.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

/// Axis-aligned bounds.
struct Bounds {
  Vec3 min{0, 0, 0};
  Vec3 max{0, 0, 0};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
};

class Mesh {
 public:
  Mesh() = default;
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;
  std::vector<Vec4> colors;             // optional; white when empty
  std::vector<glm::ivec4> boneIndices;  // optional; skinned meshes
  std::vector<Vec4> boneWeights;        // optional; weights sum to 1
  std::vector<uint32_t> indices;        // triangles, front faces clockwise seen from outside (left-handed world)

  /// Call after editing the arrays: recomputes bounds and schedules a re-upload.
  void MarkChanged();
  const Bounds& bounds() const { return bounds_; }
  bool skinned() const { return !boneWeights.empty(); }
  size_t triangleCount() const { return indices.size() / 3; }
  /// Appends another mesh's triangles, transformed by `m`.
  void Append(const Mesh& other, const Mat4& m = Mat4(1.0f));
  /// Smooth normals from the triangles (for builders that do not set them).
  void RecalculateNormals();

  /// Binds the vertex array (uploading first when changed) and draws all triangles. GL only.
  void Draw();

 private:
  void Upload();
  Bounds bounds_;
  unsigned vao_ = 0, vbo_ = 0, ebo_ = 0;
  uint32_t generation_ = 0;
  bool dirty_ = true;
};

}  // namespace eng
