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
  /// Marks the start of a drawn frame. Within a frame every flush of a batch streams into a buffer of its own: a
  /// buffer rewritten while earlier draws of the same frame still read it makes a software rasteriser finish the
  /// whole frame so far first (and, multisampled, store and reload every tile of the target).
  static void BeginFrame();
  /// Vertex buffers this batch holds (one per flush of its busiest frame).
  size_t bufferCount() const { return slots_.size(); }

 private:
  struct Slot {
    unsigned vao = 0, vbo = 0;
  };
  std::vector<BatchVertex> vertices_;
  std::vector<Slot> slots_;
  size_t next_ = 0;
  uint64_t frame_ = 0;
  uint32_t generation_ = 0;
};

}  // namespace eng
