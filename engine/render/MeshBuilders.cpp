/*
 * Each builder fills a new Mesh with vertices, joins them into triangles and passes it to
 * Finish(), which names it and computes its bounds. Most shapes describe their surface as a
 * function of uv that Grid() samples; cone sides and flat caps are put together by hand from
 * Vert() and Tri(). Tri() works out the winding from the vertex normals, so vertices must be added
 * with correct normals before the triangles that use them. Out-of-range segment counts are raised
 * to a workable minimum rather than rejected.
 */
#include "engine/render/MeshBuilders.h"

#include <algorithm>
#include <cmath>

namespace eng::meshes {
namespace {

/// Adds a triangle so that its front face (clockwise seen from outside) agrees with the vertex normals.
void Tri(Mesh& m, uint32_t a, uint32_t b, uint32_t c) {
  const Vec3 n = m.normals[a] + m.normals[b] + m.normals[c];
  const Vec3 cr = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
  // A cross product pointing against the summed normals means the order is reversed, and swapping
  // two corners flips it. Callers can therefore pass corners in either order.
  if (glm::dot(cr, n) < 0) std::swap(b, c);
  m.indices.insert(m.indices.end(), {a, b, c});
}

// Grows the three arrays together so they stay parallel, and returns the new vertex's index for
// use in Tri().
uint32_t Vert(Mesh& m, const Vec3& p, const Vec3& n, const Vec2& uv) {
  m.positions.push_back(p);
  m.normals.push_back(n);
  m.uvs.push_back(uv);
  return static_cast<uint32_t>(m.positions.size() - 1);
}

/// A (cols+1)×(rows+1) vertex grid from a parametric surface, triangulated.
template <class F>
void Grid(Mesh& m, int cols, int rows, F&& surface) {
  // Indices start after the vertices already present, so several grids can share a mesh, as the
  // six faces of Box() do.
  const uint32_t base = static_cast<uint32_t>(m.positions.size());
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= cols; ++c) {
      // Both ends are included, so uv reaches exactly 0 and 1. On a closed surface the first and
      // last columns share positions but keep different u values for the texture seam.
      Vec2 uv(float(c) / cols, float(r) / rows);
      Vec3 p, n;
      surface(uv, p, n);
      Vert(m, p, n, uv);
    }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      // Vertices lie row by row, cols + 1 to a row. With base 0 and 24 columns, cell r = 1, c = 2
      // has corners 27, 28, 52 and 53.
      const uint32_t i0 = base + r * (cols + 1) + c, i1 = i0 + 1, i2 = i0 + cols + 1, i3 = i2 + 1;
      // Skip triangles collapsed at poles.
      if (m.positions[i0] != m.positions[i1]) Tri(m, i0, i1, i3);
      if (m.positions[i2] != m.positions[i3]) Tri(m, i0, i3, i2);
    }
}

std::shared_ptr<Mesh> Finish(std::shared_ptr<Mesh> m, const char* name) {
  m->name = name;
  m->MarkChanged();
  return m;
}

const Vec3 kFaceNormals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

/// A point on face `f` of the cube [-1, 1]^3 at face coordinates uv in [0, 1]^2.
Vec3 CubeFacePoint(int f, const Vec2& uv) {
  const Vec3 n = kFaceNormals[f];
  // The tangent must not be parallel to the normal or the cross product below would be zero, so
  // the ±y faces use x instead of y.
  const Vec3 t = std::fabs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
  const Vec3 s = glm::cross(n, t);
  return n + s * (uv.x * 2 - 1) + t * (uv.y * 2 - 1);
}

/// A capsule along y: `rings` rows per hemisphere and `midRows` rows along the straight middle.
std::shared_ptr<Mesh> CapsuleMesh(float radius, float height, int segments, int rings, int midRows) {
  auto m = std::make_shared<Mesh>();
  radius = std::max(radius, 1e-4f);
  // Radius 0.5 and height 2 leave a middle of 1; a height below 2 × radius leaves 0, and the caps
  // alone set the total height.
  const float middle = std::max(height - 2 * radius, 0.0f);
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  midRows = std::max(midRows, 1);
  const int rows = rings * 2 + midRows;
  Grid(*m, segments, rows, [&](const Vec2& uv, Vec3& p, Vec3& n) {
    // Turns uv.y back into its row number; rounding guards against a float result just below the
    // whole number.
    const int r = static_cast<int>(std::lround(uv.y * rows));
    float lat = 0, y = 0;
    // Rows up to `rings` form the lower cap, from the pole to the equator. With 8 rings and 1
    // middle row, row 8 is the lower equator and row 9 the upper one, and the straight wall is the
    // single step between them.
    if (r <= rings) {
      lat = (float(r) / rings - 1.0f) * kPi * 0.5f;
      y = -middle * 0.5f;
    } else if (r < rings + midRows) {
      y = -middle * 0.5f + middle * float(r - rings) / midRows;
    } else {
      lat = float(r - rings - midRows) / rings * kPi * 0.5f;
      y = middle * 0.5f;
    }
    const float lon = uv.x * 2 * kPi;
    n = Vec3(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
    p = n * radius + Vec3(0, y, 0);
  });
  return m;
}

}  // namespace

std::shared_ptr<Mesh> Box(const Vec3& size) {
  auto m = std::make_shared<Mesh>();
  // Each face has its own four vertices, so normals are not shared across edges and the edges stay
  // sharp.
  for (int f = 0; f < 6; ++f)
    Grid(*m, 1, 1, [&](const Vec2& uv, Vec3& p, Vec3& n) {
      p = CubeFacePoint(f, uv) * size * 0.5f;
      n = kFaceNormals[f];
    });
  return Finish(m, "Box");
}

std::shared_ptr<Mesh> RoundedBox(const Vec3& size, float radius, int segments) {
  auto m = std::make_shared<Mesh>();
  const Vec3 half = size * 0.5f;
  // A larger radius would make `inner` negative and turn the clamp range below inside out.
  radius = std::clamp(radius, 0.0f, std::min({half.x, half.y, half.z}));
  const Vec3 inner = half - Vec3(radius);
  const int seg = std::max(segments, 1);
  // Face coordinates: `seg` steps across each rounded band, one step across the flat middle.
  const int cells = seg * 2 + 1;
  auto band = [&](float t, float halfLen, float innerLen) {
    const int k = static_cast<int>(std::lround(t * cells));
    if (k <= seg) return -halfLen + (halfLen - innerLen) * float(k) / seg;
    return innerLen + (halfLen - innerLen) * float(k - seg - 1) / seg;
  };
  for (int f = 0; f < 6; ++f) {
    const Vec3 nrm = kFaceNormals[f];
    const Vec3 t = std::fabs(nrm.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    const Vec3 s = glm::cross(nrm, t);
    // s and t are signed unit axes; their absolute values pick the matching half length as a
    // positive number.
    const Vec3 as = glm::abs(s), at = glm::abs(t);
    Grid(*m, cells, cells, [&](const Vec2& uv, Vec3& p, Vec3& n) {
      const Vec3 onBox = nrm * half + s * band(uv.x, glm::dot(as, half), glm::dot(as, inner)) +
                         t * band(uv.y, glm::dot(at, half), glm::dot(at, inner));
      // The nearest point of the inner box is the centre of the rounding, and the vertex is placed
      // `radius` away from it. For half 1 and radius 0.2, the corner (1, 1, 1) has its core at 0.8
      // on each axis and moves in to about 0.915.
      const Vec3 core = glm::clamp(onBox, -inner, inner);
      n = SafeNormalize(onBox - core);
      // With radius 0 the point and its core coincide and give no direction, so the face normal is
      // used and the box stays sharp.
      if (n == Vec3(0)) n = nrm;
      p = core + n * radius;
    });
  }
  return Finish(m, "RoundedBox");
}

std::shared_ptr<Mesh> Sphere(float radius, int segments, int rings) {
  auto m = std::make_shared<Mesh>();
  Grid(*m, std::max(segments, 3), std::max(rings, 2), [&](const Vec2& uv, Vec3& p, Vec3& n) {
    // Latitude runs from -90° at v = 0 to 90° at v = 1, and longitude makes one full turn over u.
    const float lat = (uv.y - 0.5f) * kPi, lon = uv.x * 2 * kPi;
    n = Vec3(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
    p = n * radius;
  });
  return Finish(m, "Sphere");
}

std::shared_ptr<Mesh> Capsule(float radius, float height, int segments, int rings) {
  return Finish(CapsuleMesh(radius, height, segments, rings, 1), "Capsule");
}

std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments) {
  auto m = std::make_shared<Mesh>();
  segments = std::max(segments, 3);
  const float h = height * 0.5f;
  Grid(*m, segments, 1, [&](const Vec2& uv, Vec3& p, Vec3& n) {
    const float a = uv.x * 2 * kPi;
    n = Vec3(std::cos(a), 0, std::sin(a));
    p = n * radius + Vec3(0, uv.y * height - h, 0);
  });
  for (float side : {-1.0f, 1.0f}) {
    // The caps repeat the rim vertices with vertical normals, so the side's horizontal normals do
    // not smooth over the edge.
    const uint32_t c = Vert(*m, Vec3(0, side * h, 0), Vec3(0, side, 0), Vec2(0.5f));
    const uint32_t first = static_cast<uint32_t>(m->positions.size());
    for (int i = 0; i <= segments; ++i) {
      const float a = float(i) / segments * 2 * kPi;
      Vert(*m, Vec3(std::cos(a) * radius, side * h, std::sin(a) * radius), Vec3(0, side, 0),
           Vec2(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)));
    }
    for (int i = 0; i < segments; ++i) Tri(*m, c, first + i, first + i + 1);
  }
  return Finish(m, "Cylinder");
}

std::shared_ptr<Mesh> Cone(float radius, float height, int segments) {
  auto m = std::make_shared<Mesh>();
  segments = std::max(segments, 3);
  const float h = height * 0.5f;
  // The upward part of the side normal. Radius 0.5 and height 1 give 0.5, and (1, 0.5) is
  // perpendicular to the side's direction (-0.5, 1).
  const float slope = radius / std::max(height, 1e-6f);
  // Side: a ring at the base and a ring of apex copies so each side normal stays smooth around the cone.
  for (int i = 0; i <= segments; ++i) {
    const float a = float(i) / segments * 2 * kPi;
    const Vec3 n = glm::normalize(Vec3(std::cos(a), slope, std::sin(a)));
    Vert(*m, Vec3(std::cos(a) * radius, -h, std::sin(a) * radius), n, Vec2(float(i) / segments, 0));
    Vert(*m, Vec3(0, h, 0), n, Vec2(float(i) / segments, 1));
  }
  // Base and apex vertices alternate, so segment i uses base 2i, the next base 2i + 2 and apex 2i
  // + 1. This relies on the side being the first thing in the mesh.
  for (int i = 0; i < segments; ++i) Tri(*m, i * 2, i * 2 + 2, i * 2 + 1);
  const uint32_t c = Vert(*m, Vec3(0, -h, 0), vec3::down, Vec2(0.5f));
  const uint32_t first = static_cast<uint32_t>(m->positions.size());
  for (int i = 0; i <= segments; ++i) {
    const float a = float(i) / segments * 2 * kPi;
    Vert(*m, Vec3(std::cos(a) * radius, -h, std::sin(a) * radius), vec3::down,
         Vec2(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)));
  }
  for (int i = 0; i < segments; ++i) Tri(*m, c, first + i, first + i + 1);
  return Finish(m, "Cone");
}

std::shared_ptr<Mesh> Plane(float width, float depth, int subdivisions) {
  auto m = std::make_shared<Mesh>();
  const int s = std::max(subdivisions, 1);
  Grid(*m, s, s, [&](const Vec2& uv, Vec3& p, Vec3& n) {
    p = Vec3((uv.x - 0.5f) * width, 0, (uv.y - 0.5f) * depth);
    n = vec3::up;
  });
  return Finish(m, "Plane");
}

std::shared_ptr<Mesh> Quad(float width, float height) {
  auto m = std::make_shared<Mesh>();
  Grid(*m, 1, 1, [&](const Vec2& uv, Vec3& p, Vec3& n) {
    p = Vec3((uv.x - 0.5f) * width, (uv.y - 0.5f) * height, 0);
    n = vec3::back;
  });
  return Finish(m, "Quad");
}

float SkinnedCapsuleBoneHeight(float height, int bones, int bone) {
  bones = std::clamp(bones, 1, 8);
  // A single bone sits at the centre, which also avoids dividing by bones - 1 = 0.
  if (bones == 1) return 0.0f;
  // The chain spans 15% to 85% of the height: three bones on height 2 sit at -0.7, 0 and 0.7.
  return -height * 0.5f + height * (0.15f + 0.7f * float(bone) / (bones - 1));
}

std::shared_ptr<Mesh> SkinnedCapsule(float radius, float height, int bones, int segments, int rings) {
  bones = std::clamp(bones, 1, 8);
  // The middle is subdivided so bends deform smoothly.
  auto m = CapsuleMesh(radius, height, segments, rings, bones * 3);
  Mesh& mesh = *m;
  for (const Vec3& p : mesh.positions) {
    glm::ivec4 idx(0);
    Vec4 w(1, 0, 0, 0);
    if (bones > 1) {
      const float lo = SkinnedCapsuleBoneHeight(height, bones, 0);
      const float hi = SkinnedCapsuleBoneHeight(height, bones, bones - 1);
      // Position along the chain in bone units, clamped so vertices beyond the end bones follow
      // the nearest one fully.
      const float t = std::clamp((p.y - lo) / (hi - lo), 0.0f, 1.0f) * (bones - 1);
      // At the top t equals bones - 1; capping b0 keeps b0 + 1 a valid bone and gives that bone
      // the full weight through f = 1.
      const int b0 = std::min(static_cast<int>(t), bones - 2);
      const float f = t - b0;
      // Smoothstep blending keeps the sausage round where two bones meet.
      const float s = f * f * (3 - 2 * f);
      // With three bones on height 2, y = 0.175 gives t = 1.25, f = 0.25 and s ≈ 0.16, so bone 1
      // gets 0.84 and bone 2 gets 0.16.
      idx = glm::ivec4(b0, b0 + 1, 0, 0);
      w = Vec4(1 - s, s, 0, 0);
    }
    mesh.boneIndices.push_back(idx);
    mesh.boneWeights.push_back(w);
  }
  return Finish(m, "SkinnedCapsule");
}

}  // namespace eng::meshes
