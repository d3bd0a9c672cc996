// The authored stages: every theme, the tutorial and the arena variants load, build into scene objects, get a
// navigation mesh, and keep their spawn points on it; kill zones and pools are set up as the game relies on.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "engine/core/Transform.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "game/bots/AiTarn.h"
#include "game/characters/CharacterBuilder.h"
#include "game/characters/PlayerState.h"
#include "game/core/ArenaDifficulty.h"
#include "game/core/DebugData.h"
#include "game/core/GameLogic.h"
#include "game/stages/Burn.h"
#include "game/stages/KillZone.h"
#include "game/stages/StageBuilder.h"
#include "game/stages/StageLightSettings.h"
#include "game/stages/Tentacle.h"
#include "game/stages/Trap.h"
#include "game/stages/TrapBuilders.h"
#include "tests/game/stages/StageTestSupport.h"

namespace {

using stage_test::StageTest;

/// Names of every authored template, for the parameterised tests (a load fault shows as a failing case).
std::vector<std::string> StageTemplateNames() {
  try {
    std::vector<std::string> names;
    for (const StageTemplate& t : LoadStages()->AllTemplates()) names.push_back(t.name());
    return names;
  } catch (const std::exception&) {
    return {"content_failed_to_load"};
  }
}

const StageTemplate& FindTemplate(const std::string& name) {
  static std::vector<StageTemplate> all = Stages::Shared()->AllTemplates();
  for (const StageTemplate& t : all)
    if (t.name() == name) return t;
  throw std::runtime_error("no template " + name);
}

TEST(StageContent, LoadsSixThemesWithThreeLayoutsEachInOrder) {
  auto stages = LoadStages();
  const std::vector<StageTheme> expected = {StageTheme::Kitchen, StageTheme::Garden,  StageTheme::Laboratory,
                                            StageTheme::Farm,    StageTheme::Factory, StageTheme::Pirate};
  ASSERT_EQ(stages->StageLayouts().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(stages->StageLayouts()[i].first, expected[i]);
    EXPECT_GE(stages->StageLayouts()[i].second.layOuts.size(), 3u) << EnumName(expected[i]);
    for (const StageTemplate& t : stages->StageLayouts()[i].second.layOuts) {
      EXPECT_EQ(t.theme(), expected[i]);
      EXPECT_GE(t.layout->altRotation.size(), 4u) << t.name();
    }
  }
  ASSERT_TRUE(stages->oBStage);
  EXPECT_TRUE(stages->oBStage.layout->tutorial.has_value());
  for (const char* v : {"default", "small", "medium", "big"}) {
    ASSERT_NE(stages->ArenaVariant(v), nullptr) << v;
    EXPECT_EQ(stages->ArenaVariant(v)->theme(), StageTheme::Arena);
  }
  EXPECT_EQ(stages->ArenaStage.name(), stages->ArenaVariant("default")->name());
}

TEST(StageContent, SpawnPointsCoverTheLargestMatches) {
  DebugData settings = DebugData::Load();
  const int regular = static_cast<int>(settings.DebugFloatSettings()["PlayerAmount"]);
  int arena = static_cast<int>(settings.DebugFloatSettings()["PlayerAmountArena"]);
  for (const char* key : {"PlayerAmountSmallArena", "PlayerAmountMediumArena", "PlayerAmountBigArena"})
    arena = std::max(arena, static_cast<int>(settings.DebugArenaSettings()[key]));
  for (const auto& [name, table] : ArenaDifficulty::LoadTables())
    for (const DiffRange& r : table.diffRanges) arena = std::max(arena, r.difficultySettings.maxPlumboCount);

  auto stages = LoadStages();
  for (const auto& [theme, data] : stages->StageLayouts())
    for (const StageTemplate& t : data.layOuts)
      EXPECT_GE(static_cast<int>(t.layout->spawnPoints.size()), regular) << t.name();
  for (const auto& [variant, t] : stages->arenaVariants)
    EXPECT_GE(static_cast<int>(t.layout->spawnPoints.size()), arena) << t.name();
}

TEST(StageContent, LightSettingsNameEveryTheme) {
  auto lights = StageLightSettings::Shared();
  for (int i = 0; i < EnumCount<StageTheme>(); ++i) {
    auto theme = static_cast<StageTheme>(i);
    EXPECT_EQ(lights->GetLightSetting(theme).stage, theme) << EnumName(theme);
  }
}

/// Builds stages as the game does: with the traps registered.
/// Whether `c` belongs to a hazard of the stage (anything under its "Hazards" node) or to a kill zone.
bool IsHazardPart(const eng::Collider& c) {
  for (const eng::Transform* t = c.transform(); t; t = t->parent())
    if (t->name() == "Hazards" || t->gameObject()->GetComponent<KillZone>()) return true;
  return false;
}

/// How far the body of a character standing at `feet` (a capsule of radius 0.42 from 0 to 1.5 above its feet)
/// reaches into `c`: positive when the two overlap. Boxes and spheres are measured in their own frame; other
/// shapes by their bounding box.
float Intrusion(const eng::Collider& c, const eng::Vec3& feet) {
  constexpr float kRadius = 0.42f;
  float worst = -1e9f;
  for (float h : {0.42f, 0.75f, 1.08f}) {
    const eng::Vec3 p = feet + eng::Vec3(0, h, 0);
    float gap = 0;
    if (const auto* box = dynamic_cast<const eng::BoxCollider*>(&c)) {
      const eng::Transform* t = box->transform();
      const eng::Vec3 scale = t->lossyScale();
      const eng::Vec3 local = t->InverseTransformPoint(p) - box->center();
      const eng::Vec3 half = box->size() * 0.5f;
      const eng::Vec3 out = glm::max(glm::abs(local) - half, eng::Vec3(0)) * glm::abs(scale);
      gap = glm::length(out);
    } else if (const auto* sphere = dynamic_cast<const eng::SphereCollider*>(&c)) {
      const eng::Transform* t = sphere->transform();
      const float scale =
          std::max({std::abs(t->lossyScale().x), std::abs(t->lossyScale().y), std::abs(t->lossyScale().z)});
      gap = glm::distance(t->TransformPoint(sphere->center()), p) - sphere->radius() * scale;
    } else {
      gap = glm::distance(c.ClosestPointOnBounds(p), p);
    }
    worst = std::max(worst, kRadius - gap);
  }
  return worst;
}

class StageLayoutTest : public StageTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    RegisterTrapHazards();
  }
};

TEST_P(StageLayoutTest, SpawnPointsLieOnTheNavMeshAtEveryRotation) {
  const StageTemplate& t = FindTemplate(GetParam());
  for (float yaw : t.layout->altRotation) {
    eng::GameObject* root = engine.Instantiate(t.prefab(), eng::Vec3(0), eng::Identity());
    root->transform()->SetRotation(eng::Euler(0, yaw, 0));
    auto* refs = root->GetComponent<StageReferences>();
    ASSERT_NE(refs, nullptr);
    ASSERT_TRUE(refs->navMeshSurface);
    ASSERT_TRUE(refs->navMeshSurface->BuildNavMesh()) << "yaw " << yaw;
    ASSERT_EQ(refs->spawnPoints.size(), t.layout->spawnPoints.size());
    const uint32_t walkable = 1u << eng::NavMesh::GetAreaFromName("Walkable");
    auto onMesh = [&](const eng::Ref<eng::Transform>& p, const char* what, size_t i) {
      ASSERT_TRUE(p) << what << " " << i;
      const eng::Vec3 pos = p->position();
      auto hit = eng::NavMesh::SamplePosition(pos, 1.0f, walkable);
      ASSERT_TRUE(hit.has_value()) << t.name() << " yaw " << yaw << ": " << what << " " << i << " is off the mesh";
      const float horizontal = glm::length(eng::Vec2(hit->position.x - pos.x, hit->position.z - pos.z));
      EXPECT_LT(horizontal, 0.3f) << t.name() << " yaw " << yaw << ": " << what << " " << i << " is beside the mesh";
      // Not on the footprint of a trap (the mesh right under the point, of any area, is plain floor).
      auto under = eng::NavMesh::SamplePosition(pos, 1.0f, eng::navarea::kAllAreas);
      ASSERT_TRUE(under.has_value());
      EXPECT_EQ(eng::NavMesh::AreaName(under->area), "Walkable")
          << t.name() << " yaw " << yaw << ": " << what << " " << i << " lies on a trap's footprint";
      EXPECT_EQ(AiTarn::OffHazards(pos), pos) << t.name() << " yaw " << yaw << ": " << what << " " << i;
    };
    for (size_t i = 0; i < refs->spawnPoints.size(); ++i) onMesh(refs->spawnPoints[i], "spawn point", i);
    for (size_t i = 0; i < refs->puSpawnPoints.size(); ++i) onMesh(refs->puSpawnPoints[i], "power-up point", i);
    if (auto* ob = root->GetComponent<OBStageRefs>()) {
      for (size_t i = 0; i < ob->aiSpawnPoints.size(); ++i) onMesh(ob->aiSpawnPoints[i], "tutorial bot point", i);
      onMesh(ob->finalSpawnPoint, "boss point", 0);
    }

    // Nobody starts a match inside a hazard: not in a trap's or a fire jet's volume, not on a conveyor belt
    // (which would carry a character that cannot move yet into whatever lies at its end).
    for (size_t i = 0; i < refs->spawnPoints.size(); ++i) {
      const eng::Vec3 feet = refs->spawnPoints[i]->position();
      for (eng::Collider* c : root->GetComponentsInChildren<eng::Collider>(true)) {
        if (!c->isTrigger() || !IsHazardPart(*c)) continue;
        EXPECT_LT(Intrusion(*c, feet), 0.0f) << t.name() << " yaw " << yaw << ": spawn point " << i << " (" << feet.x
                                             << ", " << feet.z << ") starts in " << c->gameObject()->name();
      }
    }

    // Tops of barns, crates and shelves are out of reach: the mesh keeps to the ground the characters stand on.
    float highestSpawn = -1e9f;
    for (const auto& p : refs->spawnPoints) highestSpawn = std::max(highestSpawn, p->position().y);
    float highestMesh = -1e9f;
    for (const eng::Vec3& v : eng::NavMesh::CalculateTriangulation().vertices) highestMesh = std::max(highestMesh, v.y);
    EXPECT_LT(highestMesh, highestSpawn + 1.0f) << t.name() << " yaw " << yaw << ": the mesh reaches a raised top";

    // Liquids kill bots too: no pool's origin may lie on the walkable mesh (that would spare them).
    for (KillZone* z : root->GetComponentsInChildren<KillZone>()) {
      EXPECT_FALSE(eng::NavMesh::SamplePosition(z->transform()->position(), KillZone::kBotSpareDistance, walkable))
          << t.name() << ": " << z->name() << " would spare bots";
    }
    refs->navMeshSurface->RemoveData();
    engine.Destroy(root);
    engine.Frame(0.02f);
  }
}

TEST_P(StageLayoutTest, WalkableDrawsKeepABodyOutOfEveryTrapAtEveryRotation) {
  // Bots spawn, respawn and wander at "Walkable" draws: at none of them may a character's body touch a trap's
  // volume (the mesh's outlines are simplified, turned stages most of all, so the footprints allow for that).
  const StageTemplate& t = FindTemplate(GetParam());
  for (float yaw : t.layout->altRotation) {
    eng::GameObject* root = engine.Instantiate(t.prefab(), eng::Vec3(0), eng::Identity());
    root->transform()->SetRotation(eng::Euler(0, yaw, 0));
    auto* refs = root->GetComponent<StageReferences>();
    ASSERT_TRUE(refs && refs->navMeshSurface && refs->navMeshSurface->BuildNavMesh()) << "yaw " << yaw;
    // The volumes that kill whoever walks in: deadly traps, fire jets and tentacles.
    std::vector<eng::Collider*> traps;
    for (Trap* trap : root->GetComponentsInChildren<Trap>(true))
      if (trap->isDeadly && trap->col) traps.push_back(trap->col.get());
    for (Burn* burn : root->GetComponentsInChildren<Burn>(true))
      if (burn->col) traps.push_back(burn->col.get());
    for (Tentacle* tentacle : root->GetComponentsInChildren<Tentacle>(true))
      if (auto* box = tentacle->GetComponent<eng::BoxCollider>()) traps.push_back(box);
    int touching = 0;
    for (int i = 0; i < 300; ++i) {
      const eng::Vec3 p = AiTarn::GetValidPointInNavMesh();
      for (eng::Collider* c : traps)
        if (Intrusion(*c, p) >= 0.0f && ++touching <= 3)
          ADD_FAILURE() << t.name() << " yaw " << yaw << ": a draw at (" << p.x << ", " << p.z << ") touches "
                        << c->gameObject()->name();
    }
    EXPECT_EQ(touching, 0) << t.name() << " yaw " << yaw;
    refs->navMeshSurface->RemoveData();
    engine.Destroy(root);
    engine.Frame(0.02f);
  }
}

TEST_P(StageLayoutTest, APlayerMayStartMovingAnywhereOnTheFloorButNotOverTheVoid) {
  // A player steers only while "over the mesh": within 1 unit of the navigation mesh, or standing on solid floor
  // the mesh does not reach (narrow strips between props and edges are common); a player frozen there could
  // never leave. Over the void it may not steer.
  GameLogic::gameData = std::make_shared<DebugData>(DebugData::Load());  // the characters read their settings
  const StageTemplate& t = FindTemplate(GetParam());
  eng::GameObject* root = engine.Instantiate(t.prefab(), eng::Vec3(0), eng::Identity());
  auto* refs = root->GetComponent<StageReferences>();
  ASSERT_TRUE(refs && refs->navMeshSurface);
  ASSERT_TRUE(refs->navMeshSurface->BuildNavMesh());
  engine.Frame(0.02f);
  constexpr float kRadius = 0.42f;
  auto solid = [](const eng::Collider* c) { return c && !c->isTrigger() && c->enabled(); };
  // Floor spots with room for a character that the mesh does not reach, and one spot over the void.
  std::vector<eng::Vec3> offMesh;
  std::optional<eng::Vec3> voidSpot;
  for (float x = -14.0f; x <= 14.0f; x += 0.25f)
    for (float z = -14.0f; z <= 14.0f; z += 0.25f) {
      const auto down = eng::Physics::Raycast(eng::Vec3(x, 6, z), eng::Vec3(0, -1, 0), 30.0f, eng::layers::kEverything,
                                              eng::QueryTriggerInteraction::Ignore);
      if (!down) {
        if (!voidSpot && std::abs(x) > 12 && std::abs(z) > 12) voidSpot = eng::Vec3(x, 0, z);
        continue;
      }
      if (down->normal.y < 0.7f || std::abs(down->point.y) > 0.5f) continue;  // not the floor
      const eng::Vec3 feet = down->point;
      bool room = true;
      for (float h : {kRadius + 0.1f, 0.75f, 1.5f - kRadius})
        for (eng::Collider* c : eng::Physics::OverlapSphere(feet + eng::Vec3(0, h, 0), kRadius))
          if (solid(c) && c != down->collider) room = false;
      if (room && !eng::NavMesh::SamplePosition(feet, 1.0f, eng::navarea::kAllAreas)) offMesh.push_back(feet);
    }
  std::vector<eng::Vec3> probes;
  for (size_t k = 0; k < offMesh.size() && probes.size() < 3; k += std::max<size_t>(1, offMesh.size() / 3))
    probes.push_back(offMesh[k]);
  for (const eng::Vec3& at : probes) {
    eng::GameObject* g =
        engine.Instantiate([] { return BuildCharacter(PlumboType::Plumbo, false); }, at, eng::Identity());
    auto* rb = g->GetComponent<eng::RigidBody>();
    rb->SetKinematic(true);  // stays put for the look
    engine.Frame(0.02f);
    engine.Frame(0.02f);
    EXPECT_TRUE(g->GetComponent<PlayerState>()->isOverNavMesh)
        << t.name() << ": a player at (" << at.x << ", " << at.z << ") could never move again";
    engine.Destroy(g);
    engine.Frame(0.02f);
  }
  if (voidSpot) {
    eng::GameObject* g =
        engine.Instantiate([] { return BuildCharacter(PlumboType::Plumbo, false); }, *voidSpot, eng::Identity());
    g->GetComponent<eng::RigidBody>()->SetKinematic(true);
    engine.Frame(0.02f);
    engine.Frame(0.02f);
    EXPECT_FALSE(g->GetComponent<PlayerState>()->isOverNavMesh) << t.name() << ": over the void";
    engine.Destroy(g);
    engine.Frame(0.02f);
  }
  refs->navMeshSurface->RemoveData();
}

class BarnyardTest : public StageTest {};

TEST_F(BarnyardTest, TheBarnRoofIsOverTheMeshForCharactersButNoPlaceForBots) {
  // The barn (4.5 x 3 x 4 at (-6, 1.5, -5)) has a flat roof nobody can walk onto. A character knocked up there is
  // over the mesh (and may move); bots neither spawn nor wander there.
  const StageTemplate& t = FindTemplate("Farm_Barnyard");
  eng::GameObject* root = engine.Instantiate(t.prefab(), eng::Vec3(0), eng::Identity());
  auto* refs = root->GetComponent<StageReferences>();
  ASSERT_TRUE(refs && refs->navMeshSurface);
  ASSERT_TRUE(refs->navMeshSurface->BuildNavMesh());
  const eng::Vec3 roof(-6, 3.0f, -5);
  EXPECT_TRUE(eng::NavMesh::SamplePosition(roof, 0.5f, eng::navarea::kAllAreas));
  const uint32_t walkable = 1u << eng::NavMesh::GetAreaFromName("Walkable");
  EXPECT_FALSE(eng::NavMesh::SamplePosition(roof, 0.5f, walkable));
  refs->navMeshSurface->RemoveData();
}

TEST_P(StageLayoutTest, KillZonesPoolsAndLayersAreSetUp) {
  const StageTemplate& t = FindTemplate(GetParam());
  eng::GameObject* root = engine.Instantiate(t.prefab(), eng::Vec3(0), eng::Identity());
  engine.Frame(0.02f);
  auto zones = root->GetComponentsInChildren<KillZone>();
  ASSERT_EQ(zones.size(), t.layout->killZones.size());
  for (KillZone* z : zones) {
    EXPECT_EQ(z->tag(), "Killzone");
    ASSERT_TRUE(z->col);
    EXPECT_TRUE(z->col->isTrigger());
    if (z->effect != KillEffect::fall) {
      ASSERT_TRUE(z->spawnHeight) << z->name();
      // The surface marker is at the authored liquid height, inside the zone's volume.
      auto* box = dynamic_cast<eng::BoxCollider*>(z->col.get());
      ASSERT_NE(box, nullptr);
      const float top = z->transform()->position().y + box->size().y * 0.5f;
      const float bottom = z->transform()->position().y - box->size().y * 0.5f;
      const float surface = z->spawnHeight->transform()->position().y;
      EXPECT_LE(surface, top + 1e-3f) << z->name();
      EXPECT_GE(surface, bottom) << z->name();
    }
  }
  EXPECT_TRUE(std::any_of(zones.begin(), zones.end(), [](KillZone* z) { return z->col->isTrigger(); }));
  int floors = 0;
  for (eng::MeshRenderer* r : root->GetComponentsInChildren<eng::MeshRenderer>()) {
    eng::GameObject* go = r->gameObject();
    if (go->transform()->parent() && go->transform()->parent()->name() == "Geometry") {
      EXPECT_TRUE(go->layer() == kStageFloorLayer || go->layer() == kStagePropLayer) << go->name();
      floors += go->layer() == kStageFloorLayer;
    }
  }
  EXPECT_GT(floors, 0);
}

INSTANTIATE_TEST_SUITE_P(AllStages, StageLayoutTest, ::testing::ValuesIn(StageTemplateNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
