// Procedural meshes: valid indices, unit normals, outward-facing winding, sizes, and skinning weights.
#include <gtest/gtest.h>

#include <functional>

#include "engine/render/MeshBuilders.h"

namespace eng {
namespace {

// One builder under test. The mesh is made by a function so that it is built inside the test and
// not while the suite is being registered; size is the expected extent of its bounds.
struct Shape {
  const char* name;
  std::function<std::shared_ptr<Mesh>()> build;
  Vec3 size;
};

class MeshShapes : public ::testing::TestWithParam<Shape> {};

// The index checks come first and are fatal because the later loop reads three indices at a time
// and looks up positions with them.
TEST_P(MeshShapes, AreClosedOutwardFacingAndSized) {
  const auto mesh = GetParam().build();
  ASSERT_FALSE(mesh->indices.empty());
  ASSERT_EQ(mesh->indices.size() % 3, 0u);
  ASSERT_EQ(mesh->normals.size(), mesh->positions.size());
  for (uint32_t i : mesh->indices) ASSERT_LT(i, mesh->positions.size());
  for (const Vec3& n : mesh->normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-3f);
  // The centre of the bounds serves as a point inside the shape, from which outward is measured.
  const Vec3 c = mesh->bounds().center();
  int inward = 0;
  for (size_t i = 0; i < mesh->indices.size(); i += 3) {
    const Vec3 a = mesh->positions[mesh->indices[i]], b = mesh->positions[mesh->indices[i + 1]],
               d = mesh->positions[mesh->indices[i + 2]];
    // For a = (-1, -1, -1), b = (-1, 1, -1), d = (1, 1, -1) the edges are (0, 2, 0) and (2, 2, 0)
    // and the cross product is (0, 0, -4). It points away from a centre at the origin, so the
    // triangle counts as outward.
    const Vec3 cross = glm::cross(b - a, d - a);
    // The length is twice the triangle's area. A triangle collapsed to a line or point has no
    // direction to test, so it is passed over.
    if (glm::length(cross) < 1e-9f) continue;
    // Convex shapes: every face's cross product points away from the centre (clockwise seen from outside in
    // the left-handed world, which the renderer declares as the front face).
    if (glm::dot(cross, (a + b + d) / 3.0f - c) <= 0) ++inward;
  }
  // Wrong triangles are counted and reported once per shape instead of once per triangle.
  EXPECT_EQ(inward, 0) << GetParam().name;
  const Vec3 size = mesh->bounds().size();
  EXPECT_NEAR(size.x, GetParam().size.x, 1e-3f);
  EXPECT_NEAR(size.y, GetParam().size.y, 1e-3f);
  EXPECT_NEAR(size.z, GetParam().size.z, 1e-3f);
}

// The expected sizes also fix what the arguments mean: a capsule of radius 0.5 and height 3 is 3
// tall with its caps included.
INSTANTIATE_TEST_SUITE_P(Builders, MeshShapes,
                         ::testing::Values(Shape{"box",
                                                 [] {
                                                   return meshes::Box({2, 1, 3});
                                                 },
                                                 {2, 1, 3}},
                                           Shape{"rounded box",
                                                 [] {
                                                   return meshes::RoundedBox({2, 1, 3}, 0.3f, 3);
                                                 },
                                                 {2, 1, 3}},
                                           Shape{"sphere", [] { return meshes::Sphere(0.5f, 16, 12); }, {1, 1, 1}},
                                           Shape{"capsule", [] { return meshes::Capsule(0.5f, 3, 16, 6); }, {1, 3, 1}},
                                           Shape{"cylinder", [] { return meshes::Cylinder(0.5f, 2, 16); }, {1, 2, 1}},
                                           Shape{"cone", [] { return meshes::Cone(0.5f, 2, 16); }, {1, 2, 1}},
                                           Shape{"skinned capsule",
                                                 [] { return meshes::SkinnedCapsule(0.4f, 1.6f, 4); },
                                                 {0.8f, 1.6f, 0.8f}}),
                         [](const auto& info) {
                           // gtest accepts only letters, digits and underscores in these names, so
                           // "rounded box" becomes "rounded_box".
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

// Flat shapes have no inside to measure from, so each triangle is compared with the fixed
// direction its shape should face.
TEST(MeshBuilders, FlatShapesFaceTheirDocumentedSide) {
  const auto plane = meshes::Plane(4, 2, 3);
  const auto quad = meshes::Quad(1, 1);
  for (const auto& [mesh, normal] : {std::pair{plane, vec3::up}, std::pair{quad, vec3::back}})
    for (size_t i = 0; i < mesh->indices.size(); i += 3) {
      const Vec3 a = mesh->positions[mesh->indices[i]];
      const Vec3 cross =
          glm::cross(mesh->positions[mesh->indices[i + 1]] - a, mesh->positions[mesh->indices[i + 2]] - a);
      EXPECT_GT(glm::dot(cross, normal), 0);
    }
  // The first two arguments of Plane are its extents along x and z.
  EXPECT_NEAR(plane->bounds().size().x, 4, 1e-5f);
  EXPECT_NEAR(plane->bounds().size().z, 2, 1e-5f);
}

TEST(MeshBuilders, SkinnedCapsuleWeightsFollowTheBoneChain) {
  const int bones = 4;
  const float height = 2.0f;
  const auto m = meshes::SkinnedCapsule(0.4f, height, bones);
  ASSERT_TRUE(m->skinned());
  ASSERT_EQ(m->boneWeights.size(), m->positions.size());
  // Bone 0 is the lowest and bone 3 the highest; the vertices between these heights are checked
  // only for valid weights and indices.
  const float lowest = meshes::SkinnedCapsuleBoneHeight(height, bones, 0);
  const float highest = meshes::SkinnedCapsuleBoneHeight(height, bones, bones - 1);
  for (size_t i = 0; i < m->positions.size(); ++i) {
    const Vec4 w = m->boneWeights[i];
    const glm::ivec4 b = m->boneIndices[i];
    EXPECT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-5f);
    for (int k = 0; k < 4; ++k) {
      // All four slots must name a real bone, even a slot whose weight is zero.
      EXPECT_GE(b[k], 0);
      EXPECT_LT(b[k], bones);
    }
    const float y = m->positions[i].y;
    // Below the first bone everything follows it; above the last, the last one.
    if (y <= lowest) {
      // Each comparison counts as 1 or 0, so this adds up the weight given to bone 0 in the first
      // two slots. Weights (1, 0) on bones (0, 1) give 1 * 1 + 0 * 0 = 1, and a weight split over
      // two slots naming bone 0 passes too.
      EXPECT_NEAR(w[0] * (b[0] == 0) + w[1] * (b[1] == 0), 1.0f, 1e-5f);
    }
    if (y >= highest) {
      EXPECT_NEAR(w[0] * (b[0] == bones - 1) + w[1] * (b[1] == bones - 1), 1.0f, 1e-5f);
    }
  }
  EXPECT_LT(lowest, highest);
}

TEST(MeshBuilders, AppendKeepsWindingUnderMirroring) {
  Mesh combined;
  const auto box = meshes::Box(Vec3(1));
  // Scaling x by -1 mirrors the box, which turns every triangle's winding round. Append has to
  // reverse the index order to make up for it, or the faces would point inward.
  combined.Append(*box, glm::scale(Mat4(1.0f), Vec3(-1, 1, 1)));
  for (size_t i = 0; i < combined.indices.size(); i += 3) {
    const Vec3 a = combined.positions[combined.indices[i]], b = combined.positions[combined.indices[i + 1]],
               c = combined.positions[combined.indices[i + 2]];
    // The box is centred on the origin, so a triangle's own midpoint already points outward.
    EXPECT_GT(glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0f), 0);
  }
}

}  // namespace
}  // namespace eng
