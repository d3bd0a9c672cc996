#pragma once
/// Streams coloured, textured triangles (sprites, glyphs, particles, interface widgets) to GL in one buffer.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

struct BatchVertex {
  Vec3 position;
  Vec2 uv;
  Vec4 color;
};

class QuadBatch {
 public:
  QuadBatch() = default;
  ~QuadBatch();
  QuadBatch(const QuadBatch&) = delete;
  QuadBatch& operator=(const QuadBatch&) = delete;

  void Clear() { vertices_.clear(); }
  bool empty() const { return vertices_.empty(); }
  /// Corners in order bottom-left, bottom-right, top-right, top-left.
  void AddQuad(const Vec3 (&corners)[4], const Vec2& uvMin, const Vec2& uvMax, const Vec4& color);
  void AddTriangle(const BatchVertex& a, const BatchVertex& b, const BatchVertex& c);
  const std::vector<BatchVertex>& vertices() const { return vertices_; }
  /// Draws the triangles with the shader already in use, then clears. GL only.
  void Flush();

 private:
  std::vector<BatchVertex> vertices_;
  unsigned vao_ = 0, vbo_ = 0;
  uint32_t generation_ = 0;
};

}  // namespace eng
