#pragma once
// Shared set-up of the character tests: a running engine with physics, the settings asset published, a match
// bus, a floor (with its navigation mesh on request) and characters built by the real builders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/characters/CharacterBuilder.h"
#include "game/characters/PlayerState.h"
#include "game/characters/PlumboRefs.h"
#include "game/core/DataHolder.h"
#include "game/core/DebugData.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/core/Layers.h"
#include "tests/game/core/CoreTestSupport.h"

namespace char_test {

constexpr float kDt = 0.02f;

class CharacterTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    core_test::CoreTest::SetUp();
    GameLogic::gameData = std::make_shared<DebugData>(DebugData::Load());
    GameEvents::Init();
    eng::PhysicsWorld::Instance();
    deathSub = GameEvents::Receive<GameEvents::PlayerDeath>().Subscribe(
        [this](const GameEvents::PlayerDeath& d) { deaths.push_back(d); });
  }
  void TearDown() override {
    deathSub.Dispose();
    if (holder) holder->gameObject()->SetActive(false);
    core_test::CoreTest::TearDown();
  }

  float F(const char* key) const { return GameLogic::Data().DebugFloatSettings()[key]; }
  float A(const char* key) const { return GameLogic::Data().DebugArenaSettings()[key]; }

  /// A character made like the match manager makes one (template instantiated, then dressed).
  PlayerState* Spawn(bool isBot, const eng::Vec3& at = eng::Vec3(0), PlumboType skin = PlumboType::Plumbo,
                     const std::string& name = "") {
    eng::GameObject* root = engine.Instantiate([&] { return BuildCharacter(skin, isBot); }, at, eng::Quat(1, 0, 0, 0));
    if (!name.empty()) root->SetName(name);
    return root->GetComponent<PlayerState>();
  }

  /// A 40 x 40 floor with its top at y = 0 on the stage layer, optionally with a navigation mesh.
  eng::GameObject* Floor(bool withNavMesh) {
    eng::GameObject* g = eng::GameObject::Create("Floor");
    g->SetLayer(layer::kStage);
    g->transform()->SetPosition(eng::Vec3(0, -0.5f, 0));
    g->AddComponent<eng::BoxCollider>()->SetSize(eng::Vec3(40, 1, 40));
    if (withNavMesh) {
      auto* surface = g->AddComponent<eng::NavMeshSurface>();
      EXPECT_TRUE(surface->BuildNavMesh());
    }
    return g;
  }

  /// Arena rules: arena mode with the tutorial cleared.
  void UseArenaRules() {
    eng::PlayerPrefs::SetString("PlayedOB", "True");
    holder = eng::GameObject::Create("DataHolder")->AddComponent<DataHolder>();
    holder->gameMode = GameMode::Arena;
    ASSERT_EQ(DataHolder::Instance.get(), holder);
  }

  void Frames(int n) { engine.RunFrames(n, kDt); }
  void Seconds(double s) { engine.RunSeconds(s, kDt); }

  std::vector<GameEvents::PlayerDeath> deaths;
  eng::Subscription deathSub;
  DataHolder* holder = nullptr;
};

}  // namespace char_test
