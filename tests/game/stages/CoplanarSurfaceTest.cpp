// No two drawn surfaces of a stage lie in the same plane where they overlap: such pairs flicker as the depth
// test picks one or the other from frame to frame. The check runs over the built stages (every theme's layouts,
// the tutorial and the arena variants), on the upward faces of every mesh the stage draws, so it also covers
// props, tiles and decorations, and it honours the render-only lifts that separate authored surfaces.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/stages/StageData.h"
#include "game/stages/TrapBuilders.h"
#include "tests/game/stages/StageTestSupport.h"

namespace {

using stage_test::StageTest;

/// Heights closer than this are one plane as far as the depth buffer is concerned at match distances.
constexpr float kPlaneTolerance = 0.002f;
/// Overlaps smaller than this (square units) are touching edges, not shared area.
constexpr float kAreaTolerance = 1e-4f;

struct Tri2 {
  eng::Vec2 p[3];
  float height = 0;
};

struct Surface {
  std::string name;
  std::vector<Tri2> tris;  // upward faces, world space
};

float Cross(const eng::Vec2& a, const eng::Vec2& b, const eng::Vec2& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

/// Area of the intersection of two triangles (convex polygon clipping).
float OverlapArea(const Tri2& a, const Tri2& b) {
  std::vector<eng::Vec2> poly(a.p, a.p + 3);
  eng::Vec2 clip[3] = {b.p[0], b.p[1], b.p[2]};
  if (Cross(clip[0], clip[1], clip[2]) < 0) std::swap(clip[1], clip[2]);
  if (Cross(poly[0], poly[1], poly[2]) < 0) std::swap(poly[1], poly[2]);
  for (int e = 0; e < 3 && !poly.empty(); ++e) {
    const eng::Vec2 c0 = clip[e], c1 = clip[(e + 1) % 3];
    std::vector<eng::Vec2> out;
    for (size_t i = 0; i < poly.size(); ++i) {
      const eng::Vec2 s = poly[i], t = poly[(i + 1) % poly.size()];
      const float ds = Cross(c0, c1, s), dt = Cross(c0, c1, t);
      if (ds >= 0) out.push_back(s);
      if ((ds >= 0) != (dt >= 0)) out.push_back(s + (t - s) * (ds / (ds - dt)));
    }
    poly = std::move(out);
  }
  float area = 0;
  for (size_t i = 0; poly.size() >= 3 && i < poly.size(); ++i) {
    const eng::Vec2& s = poly[i];
    const eng::Vec2& t = poly[(i + 1) % poly.size()];
    area += s.x * t.y - t.x * s.y;
  }
  return std::fabs(area) * 0.5f;
}

/// The upward, horizontal faces of a drawn mesh in world space.
Surface UpwardFaces(const eng::MeshRenderer& r) {
  Surface s;
  s.name = r.gameObject()->name();
  if (!r.mesh) return s;
  const eng::Mat4& m = r.transform()->localToWorldMatrix();
  const eng::Mesh& mesh = *r.mesh;
  const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(m)));
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    eng::Vec3 w[3];
    for (int k = 0; k < 3; ++k) w[k] = eng::Vec3(m * eng::Vec4(mesh.positions[mesh.indices[i + k]], 1.0f));
    if (glm::length(glm::cross(w[1] - w[0], w[2] - w[0])) < 1e-7f) continue;
    // Faces turned up, by their shading normals: the undersides resting on a floor are culled, never drawn.
    eng::Vec3 n(0);
    for (int k = 0; k < 3; ++k)
      if (mesh.indices[i + k] < mesh.normals.size()) n += normalMat * mesh.normals[mesh.indices[i + k]];
    if (glm::length(n) < 1e-6f || glm::normalize(n).y < 0.999f) continue;
    if (std::fabs(w[0].y - w[1].y) > 1e-4f || std::fabs(w[0].y - w[2].y) > 1e-4f) continue;
    Tri2 t;
    for (int k = 0; k < 3; ++k) t.p[k] = eng::Vec2(w[k].x, w[k].z);
    t.height = (w[0].y + w[1].y + w[2].y) / 3.0f;
    s.tris.push_back(t);
  }
  return s;
}

/// Every pair of different drawn surfaces sharing area in one plane, described for a failure message.
std::vector<std::string> CoplanarPairs(const std::vector<Surface>& surfaces) {
  std::vector<std::string> found;
  for (size_t i = 0; i < surfaces.size(); ++i)
    for (size_t j = i + 1; j < surfaces.size(); ++j) {
      float shared = 0, height = 0;
      for (const Tri2& a : surfaces[i].tris)
        for (const Tri2& b : surfaces[j].tris) {
          if (std::fabs(a.height - b.height) > kPlaneTolerance) continue;
          const float area = OverlapArea(a, b);
          if (area > kAreaTolerance) {
            shared += area;
            height = a.height;
          }
        }
      if (shared > kAreaTolerance)
        found.push_back(fmt::format("'{}' and '{}' share {:.3f} square units at height {:.3f}", surfaces[i].name,
                                    surfaces[j].name, shared, height));
    }
  return found;
}

std::vector<Surface> DrawnSurfaces(eng::GameObject* root) {
  std::vector<Surface> out;
  for (eng::MeshRenderer* r : root->GetComponentsInChildren<eng::MeshRenderer>()) {
    Surface s = UpwardFaces(*r);
    if (!s.tris.empty()) out.push_back(std::move(s));
  }
  return out;
}

std::vector<std::string> TemplateNames() {
  try {
    std::vector<std::string> names;
    for (const StageTemplate& t : LoadStages()->AllTemplates()) names.push_back(t.name());
    return names;
  } catch (const std::exception&) {
    return {"content_failed_to_load"};
  }
}

class CoplanarSurfaceTest : public StageTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    RegisterTrapHazards();
  }
};

TEST_P(CoplanarSurfaceTest, NoTwoDrawnSurfacesShareAPlane) {
  const StageTemplate* found = nullptr;
  const std::vector<StageTemplate> all = Stages::Shared()->AllTemplates();
  for (const StageTemplate& t : all)
    if (t.name() == GetParam()) found = &t;
  ASSERT_NE(found, nullptr) << GetParam();
  eng::GameObject* root = engine.Instantiate(found->prefab(), eng::Vec3(0), eng::Identity());
  ASSERT_NE(root, nullptr);
  const std::vector<Surface> surfaces = DrawnSurfaces(root);
  ASSERT_FALSE(surfaces.empty());
  for (const std::string& pair : CoplanarPairs(surfaces)) ADD_FAILURE() << GetParam() << ": " << pair;
}

INSTANTIATE_TEST_SUITE_P(AllStages, CoplanarSurfaceTest, ::testing::ValuesIn(TemplateNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

/// The check itself: two squares in one plane are found, a lift apart they are not, side by side they are not.
TEST(CoplanarSurfaceCheck, FindsSharedAreaOnlyInOnePlane) {
  auto square = [](float x, float z, float h) {
    Surface s;
    s.name = fmt::format("{},{}", x, z);
    Tri2 a, b;
    a.p[0] = {x, z}, a.p[1] = {x + 1, z}, a.p[2] = {x + 1, z + 1};
    b.p[0] = {x, z}, b.p[1] = {x + 1, z + 1}, b.p[2] = {x, z + 1};
    a.height = b.height = h;
    s.tris = {a, b};
    return s;
  };
  struct Case {
    Surface a, b;
    size_t pairs;
    float sharedArea;
  };
  const std::vector<Case> cases = {
      {square(0, 0, 0), square(0.5f, 0, 0), 1, 0.5f},               // half overlapping, same height
      {square(0, 0, 0), square(0, 0, 0), 1, 1.0f},                  // the same square twice
      {square(0, 0, 0), square(0.5f, 0, 0.01f), 0, 0},              // lifted by a centimetre
      {square(0, 0, 0), square(1, 0, 0), 0, 0},                     // touching edges only
      {square(0, 0, 0), square(0.25f, 0.25f, 0.001f), 1, 0.5625f},  // within the tolerance
  };
  for (const Case& c : cases) {
    const auto pairs = CoplanarPairs({c.a, c.b});
    EXPECT_EQ(pairs.size(), c.pairs) << c.a.name << " / " << c.b.name;
    if (c.pairs) {
      float shared = 0;
      for (const Tri2& x : c.a.tris)
        for (const Tri2& y : c.b.tris) shared += OverlapArea(x, y);
      EXPECT_NEAR(shared, c.sharedArea, 1e-4f);
    }
  }
}

}  // namespace
