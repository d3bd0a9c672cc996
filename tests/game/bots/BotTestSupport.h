#pragma once
// Shared set-up of the bot, kill-zone and death tests: a headless engine with a fresh preference store, the
// settings published, a floating floor with its navigation mesh, a kill zone in the void below it, and
// characters assembled the way the templates assemble them (body, collider, state, agent, controller, attack area).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/bots/AiController.h"
#include "game/characters/PlayerState.h"
#include "game/core/DataHolder.h"
#include "game/core/DebugData.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/core/MatchTrace.h"
#include "game/stages/KillZone.h"
#include "tests/game/core/CoreTestSupport.h"

namespace bots_test {

/// Frame time of every test here: one physics step per frame.
constexpr float kDt = 0.02f;
/// Half the side of the square floor; its top is at y = 0.
constexpr float kFloorHalf = 15.0f;
/// Layer of character roots (as the character builder uses).
constexpr int kCharLayer = 8;

/// The engine, the preferences, the settings and the holder, with the tutorial cleared and the match running.
class BotTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    core_test::CoreTest::SetUp();
    eng::PlayerPrefs::SetString("PlayedOB", "True");
    GameLogic::gameData = std::make_shared<DebugData>(DebugData::Load());
    GameEvents::Init();
    eng::GameObject* h = eng::GameObject::Create("DataHolder");
    holder = h->AddComponent<DataHolder>();
    MatchTrace::SetKeepInMemory(true);
    traceStart = MatchTrace::memory().size();
  }
  void TearDown() override {
    MatchTrace::SetKeepInMemory(false);
    eng::Time::SetTimeScale(1.0f);
    core_test::CoreTest::TearDown();
  }

  /// A floor of side 2 × kFloorHalf centred at `center` (top at center.y), with its navigation mesh built.
  eng::GameObject* BuildFloor(eng::Vec3 center = eng::Vec3(0), float half = kFloorHalf) {
    eng::GameObject* stage = eng::GameObject::Create("Stage");
    stage->transform()->SetPosition(center);
    eng::GameObject* slab = eng::GameObject::Create("Floor", stage->transform());
    slab->transform()->SetLocalPosition({0, -0.5f, 0});
    slab->AddComponent<eng::BoxCollider>()->SetSize({2 * half, 1, 2 * half});
    auto* surface = stage->AddComponent<eng::NavMeshSurface>();
    surface->layerMask = ~eng::layers::Bit(kCharLayer);
    EXPECT_TRUE(surface->BuildNavMesh());
    return stage;
  }

  /// A kill zone far below the floor, wide enough to catch anything falling off.
  KillZone* BuildVoid(KillEffect effect = KillEffect::fall, eng::GameObject* surface = nullptr) {
    eng::GameObject* z = BuildKillZone(nullptr, {0, -12, 0}, {200, 8, 200}, effect, surface);
    return z->GetComponent<KillZone>();
  }

  /// A character root at `pos` with body, capsule, state and (for bots) agent, controller and attack area.
  PlayerState* MakeCharacter(const std::string& name, eng::Vec3 pos, bool bot) {
    engine.BeginBuild();
    eng::GameObject* g = eng::GameObject::Create(name);
    g->SetLayer(kCharLayer);
    g->transform()->SetPosition(pos);
    auto* rb = g->AddComponent<eng::RigidBody>();
    rb->SetFreezeRotation(true);
    auto* capsule = g->AddComponent<eng::CapsuleCollider>();
    capsule->SetCenter({0, 1, 0});
    auto* ps = g->AddComponent<PlayerState>();
    ps->isBot = bot;
    ps->charCollider = g->transform();
    if (bot) {
      auto* agent = g->AddComponent<eng::NavMeshAgent>();
      agent->speed = 4.0f;
      eng::GameObject* area = eng::GameObject::Create("AttackArea", g->transform());
      area->SetLayer(kCharLayer);
      area->transform()->SetLocalPosition({0, 0.6f, 0.9f});
      auto* box = area->AddComponent<eng::BoxCollider>();
      box->SetSize({1.2f, 1.2f, 1.4f});
      box->SetTrigger(true);
      auto* ai = g->AddComponent<AiController>();
      ai->playerState = ps;
      ai->attackCollider = box;
      ai->agent = agent;
      ai->reactionTime = 0.5f;
      ps->aiMove = ai;
    }
    engine.EndBuild();
    return ps;
  }

  PlayerState* MakeBot(const std::string& name, eng::Vec3 pos) { return MakeCharacter(name, pos, true); }

  /// Lets `bot` settle for two frames, then starts the match and the bot's wandering.
  void StartWandering(PlayerState* bot) {
    Frames(2);
    GameLogic::gameRunning = true;
    bot->AiMove()->state = AiState::Wander;
    bot->AiMove()->Init();
  }

  void Frames(int n) { engine.RunFrames(n, kDt); }
  void Seconds(double s) { engine.RunSeconds(s, kDt); }

  /// Trace lines written since the test started, parsed; only those of `event` when given.
  std::vector<nlohmann::json> Trace(const std::string& event = "") const {
    std::vector<nlohmann::json> out;
    const std::string& all = MatchTrace::memory();
    size_t at = traceStart;
    while (at < all.size()) {
      size_t end = all.find('\n', at);
      if (end == std::string::npos) end = all.size();
      if (end > at) {
        nlohmann::json j = nlohmann::json::parse(all.substr(at, end - at));
        if (event.empty() || j["event"] == event) out.push_back(j);
      }
      at = end + 1;
    }
    return out;
  }

  DataHolder* holder = nullptr;
  size_t traceStart = 0;
};

inline float Flat(const eng::Vec3& a, const eng::Vec3& b) {
  const eng::Vec3 d = a - b;
  return std::sqrt(d.x * d.x + d.z * d.z);
}

}  // namespace bots_test
