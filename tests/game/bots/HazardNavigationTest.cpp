// Bots and the footprints of deadly traps in a real headless scene: a floor with a fire jet (built by its stage
// builder, so with its footprint) and its navigation mesh; real bots from the bot template.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/platform/Content.h"
#include "game/bots/AiController.h"
#include "game/bots/AiTarn.h"
#include "game/bots/BotTemplate.h"
#include "game/characters/PlayerState.h"
#include "game/core/GameLogic.h"
#include "game/stages/TrapBuilders.h"
#include "game/stages/TrapMotion.h"
#include "tests/game/bots/BotTestSupport.h"

using bots_test::Flat;

namespace {

constexpr float kJetRadius = 1.2f;
/// No part of a character's body (radius 0.42) inside the fire's sphere, at its widest.
constexpr float kClearOfTheJet = kJetRadius + 0.42f;

class HazardNavigationTest : public bots_test::BotTest {
 protected:
  void SetUp() override {
    BotTest::SetUp();
    stage = BuildFloor();
    BuildVoid();
  }
  void TearDown() override {
    GameLogic::gameRunning = false;
    BotTest::TearDown();
  }

  /// A fire jet at `at` that burns from the start, under the stage; the navigation mesh is built again.
  void AddFireJet(const eng::Vec3& at) {
    const std::string json = "{\"type\": \"Burn\", \"at\": [" + std::to_string(at.x) + ", " + std::to_string(at.y) +
                             ", " + std::to_string(at.z) + "], \"radius\": " + std::to_string(kJetRadius) +
                             ", \"firstActivation\": 0, \"activationTime\": 100}";
    files.push_back(std::make_unique<eng::ContentFile>(eng::Content::Parse("test-stage.json", json)));
    ASSERT_NE(BuildBurnTrap(files.back()->root(), stage->transform()), nullptr);
    ASSERT_TRUE(stage->GetComponent<eng::NavMeshSurface>()->BuildNavMesh());
  }

  AiController* Bot(const eng::Vec3& at, PlumboType skin = PlumboType::Plumbo) {
    eng::GameObject* obj = eng::Instantiate(BotTemplate(skin), at, eng::Quat(1, 0, 0, 0));
    return obj ? obj->GetComponent<AiController>() : nullptr;
  }

  eng::GameObject* stage = nullptr;
  std::vector<std::unique_ptr<eng::ContentFile>> files;
};

struct CrossingCase {
  const char* name;
  bool botMask;  // the template's area mask, or every area (how bots walked before)
  bool survives;
};

TEST_F(HazardNavigationTest, ABotCrossingTheStageWalksAroundABurningFireJet) {
  const CrossingCase cases[] = {{"bot areas", true, true}, {"every area", false, false}};
  float z = -6.0f;  // one lane per case, both straight through a jet of their own
  for (const CrossingCase& c : cases) {
    SCOPED_TRACE(c.name);
    AddFireJet({0, 0, z});
    AiController* ai = Bot({-9, 0, z});
    ASSERT_NE(ai, nullptr);
    PlayerState* bot = ai->playerState.get();
    if (!c.botMask) ai->Agent()->areaMask = eng::navarea::kAllAreas;
    Frames(2);
    GameLogic::gameRunning = true;
    bot->StartGame();
    ai->state = AiState::Stand;  // no behaviour legs: one walk to the far side
    ai->MoveTo({9, 0, z});
    float nearest = 1e9f;
    for (int i = 0; i < 400 && !bot->isDisabled; ++i) {
      Frames(1);
      nearest = std::min(nearest, Flat(bot->transform()->position(), {0, 0, z}));
    }
    EXPECT_EQ(!bot->isDisabled, c.survives);
    if (c.survives) {
      EXPECT_GT(nearest, kClearOfTheJet) << "the path keeps the body out of the flame";
      EXPECT_GT(bot->transform()->position().x, 7.0f) << "and still reaches the far side";
    }
    z += 12.0f;
  }
}

TEST_F(HazardNavigationTest, PointsOnAFootprintMoveToTheNearestSafeFloor) {
  AddFireJet({3, 0, 0.6f});
  struct Case {
    eng::Vec3 point;
    bool moved;
  };
  const Case cases[] = {
      {{3, 0, 0.6f}, true},     // the jet's centre (a spawn point authored on it)
      {{3.8f, 0, 1.2f}, true},  // inside its padded footprint
      {{3, 0, 4.0f}, false},    // clear floor
      {{-8, 0, -8}, false},     // far away
  };
  for (const Case& c : cases) {
    const eng::Vec3 p = AiTarn::OffHazards(c.point);
    if (!c.moved) {
      EXPECT_EQ(p, c.point);
      continue;
    }
    EXPECT_GT(Flat(p, {3, 0, 0.6f}), kClearOfTheJet) << c.point.x << ", " << c.point.z;
    EXPECT_LT(Flat(p, c.point), 2.5f) << "the nearest safe floor, not any";
    auto under = eng::NavMesh::SamplePosition(p, 0.3f, eng::navarea::kAllAreas);
    ASSERT_TRUE(under.has_value());
    EXPECT_EQ(under->area, eng::NavMesh::GetAreaFromName("Walkable"));
  }
  // Spawn, respawn and wander draws never land there.
  for (int i = 0; i < 400; ++i)
    ASSERT_GT(Flat(AiTarn::GetValidPointInNavMesh(), {3, 0, 0.6f}), kClearOfTheJet) << "draw " << i;
}

TEST_F(HazardNavigationTest, AKnifesFootprintCoversItsBladeLiftedOrDown) {
  // A deadly kitchen knife at the origin (its hinge 2 m behind it); lifted, the blade's heel swings back past the
  // hinge at body height. No body standing on plain floor may touch the blade in any pose.
  files.push_back(std::make_unique<eng::ContentFile>(
      eng::Content::Parse("test-stage.json", R"({"type": "Knife", "at": [0, 0, 0], "isDeadly": true})")));
  eng::GameObject* knife = BuildKnifeTrap(files.back()->root(), stage->transform());
  ASSERT_NE(knife, nullptr);
  ASSERT_TRUE(stage->GetComponent<eng::NavMeshSurface>()->BuildNavMesh());
  eng::Transform* arm = knife->transform()->Find("KnifeArm");
  ASSERT_NE(arm, nullptr);
  auto* motion = arm->gameObject()->GetComponent<TrapMotion>();
  auto* blade = arm->gameObject()->GetComponent<eng::BoxCollider>();
  ASSERT_TRUE(motion && blade);
  const eng::Quat rest = arm->localRotation();
  const int hazard = eng::NavMesh::GetAreaFromName("Hazard");
  constexpr float kBody = 0.42f;
  for (const float lift : {0.0f, 0.5f, 1.0f}) {
    arm->SetLocalRotation(rest * eng::AngleAxis(motion->amplitude * lift, motion->axis));
    for (float x : {-0.5f, 0.5f})
      for (float y : {-0.5f, 0.5f})
        for (float z : {-0.5f, 0.5f}) {
          const eng::Vec3 corner = arm->TransformPoint(blade->center() + blade->size() * eng::Vec3(x, y, z));
          if (corner.y > 2.0f) continue;  // above every character
          for (const eng::Vec3 off :
               {eng::Vec3(kBody, 0, 0), eng::Vec3(-kBody, 0, 0), eng::Vec3(0, 0, kBody), eng::Vec3(0, 0, -kBody)}) {
            const auto under = eng::NavMesh::SamplePosition(eng::Vec3(corner.x, 0, corner.z) + off, 0.3f);
            ASSERT_TRUE(under.has_value());
            EXPECT_EQ(under->area, hazard) << "lift " << lift << ": a body at (" << corner.x + off.x << ", "
                                           << corner.z + off.z << ") touches the blade";
          }
        }
  }
}

TEST_F(HazardNavigationTest, TheBotTemplateWalksEveryAreaButHazards) {
  AiController* ai = Bot({0, 0, 5});
  ASSERT_NE(ai, nullptr);
  const uint32_t mask = ai->Agent()->areaMask;
  EXPECT_EQ(mask, AiTarn::BotAreaMask());
  for (const char* area : {"Walkable", "Jump", "Risky"})
    EXPECT_TRUE(mask & (1u << eng::NavMesh::GetAreaFromName(area))) << area;
  EXPECT_FALSE(mask & (1u << eng::NavMesh::GetAreaFromName("Hazard")));
}

TEST_F(HazardNavigationTest, APursuitOfAnUnreachableTargetEndsAndTheBotWanders) {
  // A pad 6 m off the floor's east edge, over the void: the rival there cannot be reached on foot.
  eng::GameObject* pad = eng::GameObject::Create("Pad", stage->transform());
  pad->transform()->SetLocalPosition({bots_test::kFloorHalf + 8.0f, -0.5f, 0});
  pad->AddComponent<eng::BoxCollider>()->SetSize({4, 1, 4});
  ASSERT_TRUE(stage->GetComponent<eng::NavMeshSurface>()->BuildNavMesh());
  const eng::Vec3 rivalAt(bots_test::kFloorHalf + 8.0f, 0, 0);
  PlayerState* rival = MakeCharacter("Rival", rivalAt, false);
  AiController* hunter = Bot({0, 0, 0});
  ASSERT_NE(hunter, nullptr);
  Frames(2);
  GameLogic::gameRunning = true;
  hunter->playerState->StartGame();
  hunter->state = AiState::Pursue;
  hunter->Init();
  Seconds(1.0);
  const eng::Vec3 dest = hunter->Agent()->destination();
  EXPECT_GT(Flat(dest, rival->transform()->position()), 5.0f)
      << "the hunter no longer heads for where it cannot arrive";
  EXPECT_LE(std::abs(dest.x), bots_test::kFloorHalf) << "it wanders over its own floor";
  EXPECT_EQ(hunter->state, AiState::Pursue) << "it stays a hunter and looks again after its wander leg";
  Seconds(8.0);
  EXPECT_GT(Flat(hunter->transform()->position(), {0, 0, 0}), 3.0f) << "it walks meanwhile";
  EXPECT_FALSE(hunter->playerState->isDisabled);
}

TEST_F(HazardNavigationTest, AWanderLegItCannotFinishEndsWithinItsTimeLimit) {
  // The bot stands on a small island 6 m off the floor: every wander point lies on the main floor, out of reach.
  eng::GameObject* island = eng::GameObject::Create("Island", stage->transform());
  island->transform()->SetLocalPosition({-bots_test::kFloorHalf - 8.0f, -0.5f, 0});
  island->AddComponent<eng::BoxCollider>()->SetSize({5, 1, 5});
  ASSERT_TRUE(stage->GetComponent<eng::NavMeshSurface>()->BuildNavMesh());
  AiController* ai = Bot({-bots_test::kFloorHalf - 8.0f, 0, 0});
  ASSERT_NE(ai, nullptr);
  Frames(2);
  GameLogic::gameRunning = true;
  ai->playerState->StartGame();
  ai->state = AiState::Wander;
  ai->Init();
  std::vector<eng::Vec3> legs;
  for (int i = 0; i < 60 * 50; ++i) {  // one minute
    Frames(1);
    const eng::Vec3 d = ai->Agent()->destination();
    if (legs.empty() || glm::distance(legs.back(), d) > 1e-3f) legs.push_back(d);
  }
  // The longest leg's limit is 2 x (the floor's far corner, about 40 m) / 6 m/s + 3 s, under 17 s.
  EXPECT_GE(legs.size(), 4u) << "a leg that cannot arrive gives way to a new one";
  EXPECT_FALSE(ai->playerState->isDisabled);
}

}  // namespace

namespace {

struct ReachCase {
  const char* name;
  float standZ;  // the bot faces +z from here, the jet burning at the origin
  bool dies;
};

class ReachIntoAJetTest : public HazardNavigationTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(ReachIntoAJetTest, OnlyTheBodyIsCaughtNotTheAttackAreaInFront) {
  const ReachCase& c = GetParam();
  AiController* ai = Bot({0, 0, c.standZ});
  ASSERT_NE(ai, nullptr);
  PlayerState* bot = ai->playerState.get();
  Frames(2);
  GameLogic::gameRunning = true;
  bot->StartGame();
  ai->state = AiState::Stand;
  // Placed by every area: a bot's own mask would set it down off the jet's footprint when the mesh is rebuilt.
  ai->Agent()->areaMask = eng::navarea::kAllAreas;
  AddFireJet({0, 0, 0});
  Seconds(2.0);  // it grows for a second and then burns
  EXPECT_EQ(bot->isDisabled, c.dies);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReachIntoAJetTest,
                         ::testing::Values(ReachCase{"AttackAreaInTheFlameBodyOutside", -2.3f, false},
                                           ReachCase{"BodyInTheFlame", -1.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
