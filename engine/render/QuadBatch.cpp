/*
 * Gathers triangles in CPU memory and draws them with one call per flush. The Add methods append
 * to a vertex list; Flush uploads that list into the batch's next slot, a vertex array and buffer
 * pair, draws it and empties the list. A frame counter shared by all batches tells each one when
 * to start again at its first slot.
 */
#include "engine/render/QuadBatch.h"

#include <epoxy/gl.h>

#include "engine/render/RenderStats.h"
#include "engine/render/Screen.h"

namespace eng {

namespace {
uint64_t gFrame = 1;
}

void QuadBatch::BeginFrame() { ++gFrame; }

// GL names belong to the context that made them, so they are deleted only while that same context
// is current in Screen's count.
QuadBatch::~QuadBatch() {
  if (Screen::graphicsAvailable() && generation_ == Screen::graphicsGeneration()) {
    for (const Slot& s : slots_) {
      glDeleteVertexArrays(1, &s.vao);
      glDeleteBuffers(1, &s.vbo);
    }
  }
}

void QuadBatch::AddQuad(const Vec3 (&c)[4], const Vec2& uvMin, const Vec2& uvMax, const Vec4& color) {
  const BatchVertex v0{c[0], uvMin, color}, v1{c[1], {uvMax.x, uvMin.y}, color}, v2{c[2], uvMax, color},
      v3{c[3], {uvMin.x, uvMax.y}, color};
  // The two triangles share the diagonal from corner 0 to corner 2, so four corners become six
  // vertices.
  vertices_.insert(vertices_.end(), {v0, v1, v2, v0, v2, v3});
}

void QuadBatch::AddTriangle(const BatchVertex& a, const BatchVertex& b, const BatchVertex& c) {
  vertices_.insert(vertices_.end(), {a, b, c});
}

void QuadBatch::Flush() {
  if (vertices_.empty()) return;
  if (generation_ != Screen::graphicsGeneration()) {
    // The old context took its buffers with it.
    slots_.clear();
    generation_ = Screen::graphicsGeneration();
  }
  // A batch flushed twice in one frame uses slots 0 and 1, then starts again at slot 0 in the
  // next.
  if (frame_ != gFrame) {
    frame_ = gFrame;
    next_ = 0;
  }
  if (next_ == slots_.size()) {
    Slot s;
    glGenVertexArrays(1, &s.vao);
    glGenBuffers(1, &s.vbo);
    glBindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    const GLsizei stride = sizeof(BatchVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(BatchVertex, position)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(BatchVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(BatchVertex, color)));
    slots_.push_back(s);
  }
  const Slot& slot = slots_[next_++];
  glBindVertexArray(slot.vao);
  // Attributes without arrays take constant values: a normal facing the camera, no bone weights.
  glVertexAttrib3f(1, 0, 0, -1);
  // Constant attribute values are context state, not part of the vertex array, so each flush sets
  // them again.
  glVertexAttrib4f(4, 0, 0, 0, 0);
  glVertexAttrib4f(5, 1, 0, 0, 0);
  glBindBuffer(GL_ARRAY_BUFFER, slot.vbo);
  glBufferData(GL_ARRAY_BUFFER, vertices_.size() * sizeof(BatchVertex), vertices_.data(), GL_STREAM_DRAW);
  RenderStats::Get().batchUploads++;
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
  vertices_.clear();
}

}  // namespace eng
