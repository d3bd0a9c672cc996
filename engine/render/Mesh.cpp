/*
 * Keeps editable vertex arrays on the CPU and copies them into one interleaved GL buffer when they
 * are next drawn. MarkChanged() refreshes the bounds and sets dirty_; Draw() then calls Upload()
 * before drawing. The GL names are valid only for the graphics generation they were created in, so
 * Draw(), Upload() and the destructor compare generation_ with the current one.
 */
#include "engine/render/Mesh.h"

#include <epoxy/gl.h>

#include "engine/core/Log.h"
#include "engine/render/RenderStats.h"
#include "engine/render/Screen.h"

namespace eng {

Mesh::~Mesh() {
  // Names from an earlier graphics generation are not deleted, since the same numbers may now
  // belong to other objects.
  if (vao_ && Screen::graphicsAvailable() && generation_ == Screen::graphicsGeneration()) {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ebo_);
  }
}

void Mesh::MarkChanged() {
  dirty_ = true;
  if (positions.empty()) {
    bounds_ = {};
    return;
  }
  // Starting from a real vertex rather than zero keeps the origin out of the bounds of a mesh that
  // lies away from it.
  bounds_.min = bounds_.max = positions[0];
  for (const Vec3& p : positions) {
    bounds_.min = glm::min(bounds_.min, p);
    bounds_.max = glm::max(bounds_.max, p);
  }
}

void Mesh::Append(const Mesh& o, const Mat4& m) {
  const uint32_t base = static_cast<uint32_t>(positions.size());
  // The inverse transpose keeps normals perpendicular to their surface under non-uniform scale.
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
  // A mirroring transform reverses the winding, so the last two indices of each triangle are
  // swapped below to keep front faces outside.
  const bool mirrored = glm::determinant(glm::mat3(m)) < 0;
  for (size_t i = 0; i < o.positions.size(); ++i) {
    positions.push_back(Vec3(m * Vec4(o.positions[i], 1.0f)));
    normals.push_back(i < o.normals.size() ? SafeNormalize(nm * o.normals[i]) : vec3::up);
    uvs.push_back(i < o.uvs.size() ? o.uvs[i] : Vec2(0));
    if (!colors.empty() || !o.colors.empty()) {
      // If only one of the meshes has colours, the gap is filled with white: 4 uncoloured vertices
      // get 4 whites before the first appended colour.
      colors.resize(base + i, Vec4(1));
      colors.push_back(i < o.colors.size() ? o.colors[i] : Vec4(1));
    }
  }
  for (size_t i = 0; i + 2 < o.indices.size(); i += 3) {
    indices.push_back(base + o.indices[i]);
    indices.push_back(base + o.indices[mirrored ? i + 2 : i + 1]);
    indices.push_back(base + o.indices[mirrored ? i + 1 : i + 2]);
  }
  MarkChanged();
}

void Mesh::RecalculateNormals() {
  normals.assign(positions.size(), Vec3(0));
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const Vec3& a = positions[indices[i]];
    // Left unnormalised, the cross product is twice the triangle's area long, so larger triangles
    // weigh more in the shared normals.
    const Vec3 n = glm::cross(positions[indices[i + 1]] - a, positions[indices[i + 2]] - a);
    for (int k = 0; k < 3; ++k) normals[indices[i + k]] += n;
  }
  for (Vec3& n : normals) n = SafeNormalize(n);
}

namespace {
constexpr int kFloatsPerVertex = 3 + 3 + 2 + 4 + 4 + 4;
}

void Mesh::Upload() {
  for (uint32_t idx : indices)
    if (idx >= positions.size()) {
      log::Error("Mesh '{}': index {} out of range ({} vertices); not drawn", name, idx, positions.size());
      // With no indices left, Draw() returns after this upload, and the error is not logged again
      // until the mesh is marked changed.
      indices.clear();
      break;
    }
  std::vector<float> data;
  data.reserve(positions.size() * kFloatsPerVertex);
  for (size_t i = 0; i < positions.size(); ++i) {
    const Vec3 n = i < normals.size() ? normals[i] : vec3::up;
    const Vec2 uv = i < uvs.size() ? uvs[i] : Vec2(0);
    const Vec4 c = i < colors.size() ? colors[i] : Vec4(1);
    const glm::ivec4 bi = i < boneIndices.size() ? boneIndices[i] : glm::ivec4(0);
    const Vec4 bw = i < boneWeights.size() ? boneWeights[i] : Vec4(1, 0, 0, 0);
    const float v[kFloatsPerVertex] = {
        positions[i].x, positions[i].y, positions[i].z, n.x,         n.y,  n.z,  uv.x, uv.y, c.x, c.y, c.z, c.w,
        float(bi.x),    float(bi.y),    float(bi.z),    float(bi.w), bw.x, bw.y, bw.z, bw.w};
    data.insert(data.end(), v, v + kFloatsPerVertex);
  }
  // After a generation change the old names are dropped without deletion and new ones are created
  // below.
  if (generation_ != Screen::graphicsGeneration()) vao_ = vbo_ = ebo_ = 0;
  if (!vao_) {
    generation_ = Screen::graphicsGeneration();
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
  }
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, data.size() * sizeof(float), data.data(), GL_STATIC_DRAW);
  // The vertex array records this binding, so it must be bound first; Draw() then needs only the
  // vertex array.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * sizeof(uint32_t), indices.data(), GL_STATIC_DRAW);
  // Must match the order of v above: offsets 0, 3, 6, 8, 12 and 16 in a stride of 20 floats.
  const int sizes[] = {3, 3, 2, 4, 4, 4};
  size_t offset = 0;
  for (int a = 0; a < 6; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, kFloatsPerVertex * sizeof(float),
                          reinterpret_cast<void*>(offset * sizeof(float)));
    offset += sizes[a];
  }
  dirty_ = false;
  RenderStats::Get().meshUploads++;
  RenderStats::Get().meshUploadBytes += int64_t(data.size() * sizeof(float) + indices.size() * sizeof(uint32_t));
}

void Mesh::Draw() {
  if (dirty_ || generation_ != Screen::graphicsGeneration()) Upload();
  if (indices.empty()) return;
  glBindVertexArray(vao_);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
}

}  // namespace eng
