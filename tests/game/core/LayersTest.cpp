// The game's layers: once the program names them at start, the engine's layer table finds them by name and index.
#include <gtest/gtest.h>

#include <utility>

#include "engine/physics/PhysicsWorld.h"
#include "game/core/Layers.h"

TEST(Layers, NamesAndIndices) {
  RegisterLayerNames();
  const std::pair<int, const char*> known[] = {
      {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"},   {4, "Water"},
      {5, "UI"},      {9, "Ragdoll"},       {13, "Ground"},          {15, "CameraSample"},
      {18, "Stage"},  {22, "Podium"},       {layer::kDeath, "Death"}};
  for (auto [i, n] : known) {
    EXPECT_EQ(eng::PhysicsWorld::LayerToName(i), n);
    EXPECT_EQ(eng::PhysicsWorld::NameToLayer(n), i);
  }
  EXPECT_EQ(eng::PhysicsWorld::NameToLayer("No Such Layer"), -1);
  EXPECT_EQ(eng::PhysicsWorld::LayerToName(40), "");
  EXPECT_EQ(eng::PhysicsWorld::GetMask({"Ground", "Stage"}), (1u << 13) | (1u << 18));
}
