// Stage pieces share the meshes of pieces with the same shape, size, corner radius and colour, also across a
// rebuild of the layout for the next match; a piece that differs in any of them gets a mesh of its own.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/stages/StageBuilder.h"
#include "game/stages/StageData.h"

namespace {

StagePiece Piece() {
  StagePiece p;
  p.name = "Block";
  p.shape = PieceShape::RoundedBox;
  p.size = {2, 1, 3};
  p.round = 0.2f;
  p.color = {0.8f, 0.4f, 0.2f, 1};
  return p;
}

std::shared_ptr<const StageLayout> LayoutOf(const StagePiece& p) {
  auto l = std::make_shared<StageLayout>();
  l->name = "Test_Layout";
  l->pieces = {p};
  return l;
}

/// The drawn mesh of the one piece of a stage built from `p`.
std::shared_ptr<eng::Mesh> BuiltMesh(const StagePiece& p) {
  eng::GameObject* root = BuildStage(LayoutOf(p));
  eng::Transform* piece = root->transform()->Find("Geometry/" + p.name);
  if (!piece) return nullptr;
  auto* r = piece->gameObject()->GetComponent<eng::MeshRenderer>();
  return r ? r->mesh : nullptr;
}

void ExpectSameGeometry(const eng::Mesh& a, const eng::Mesh& b) {
  EXPECT_EQ(a.positions, b.positions);
  EXPECT_EQ(a.colors, b.colors);
  EXPECT_EQ(a.indices, b.indices);
}

TEST(StagePieceMesh, TheSameLayoutBuiltAgainSharesItsMeshes) {
  eng::Engine engine;
  const auto first = BuiltMesh(Piece());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(BuiltMesh(Piece()), first);
  ExpectSameGeometry(*first, *PieceMesh(Piece()));
}

TEST(StagePieceMesh, APieceThatDiffersGetsItsOwnMesh) {
  const std::pair<const char*, std::function<void(StagePiece&)>> cases[] = {
      {"another colour", [](StagePiece& p) { p.color.g = 0.5f; }},
      {"another size", [](StagePiece& p) { p.size.z = 3.5f; }},
      {"another corner radius", [](StagePiece& p) { p.round = 0.3f; }},
      {"another shape", [](StagePiece& p) { p.shape = PieceShape::Box; }},
  };
  eng::Engine engine;
  const auto plain = BuiltMesh(Piece());
  ASSERT_NE(plain, nullptr);
  for (const auto& [what, tweak] : cases) {
    SCOPED_TRACE(what);
    StagePiece changed = Piece();
    tweak(changed);
    const auto mesh = BuiltMesh(changed);
    ASSERT_NE(mesh, nullptr);
    EXPECT_NE(mesh, plain);
    ExpectSameGeometry(*mesh, *PieceMesh(changed));
    EXPECT_FALSE(mesh->positions == plain->positions && mesh->colors == plain->colors)
        << "the case does not change the mesh, so it tests nothing";
  }
}

}  // namespace
