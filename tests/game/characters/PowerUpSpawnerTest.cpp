// The arena's power-up spawner: its timing and limit from the difficulty, the pool of stage points that a
// pick-up returns 2 s later, the kinds the difficulty allows, and the requests of respawns.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/characters/PowerUpSpawner.h"
#include "game/characters/PowerUps.h"
#include "game/core/ArenaDifficulty.h"
#include "tests/game/characters/CharacterTestSupport.h"

namespace {

// Runs the spawner in arena mode with its difficulty, stage points and random positions supplied
// by lambdas, so that times, places and numbers can be predicted. Tests that start spawning call
// UsePoints first, since StartSpawning decides between the point pool and mesh positions. They
// then let game time pass and count the pick-ups through OnStage or ActiveCount. The pool in
// spawnPositions shrinks with each point drawn and gets a point back some time after its pick-up
// is collected.
class PowerUpSpawnerTest : public char_test::CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    UseArenaRules();
    settings.powerUpsCount = 3;
    settings.powerUpRespawnTime = 5.0f;
    settings.powerUpUsedFast = true;
    settings.powerUpUsedHelicopter = true;
    settings.powerUpUsedIron = true;
    eng::GameObject* g = eng::GameObject::Create("GManager");
    spawner = g->AddComponent<PowerUpSpawner>();
    for (const PowerUpType type : {PowerUpType::Helicopter, PowerUpType::FastWurst, PowerUpType::IronWeeny})
      spawner->powerUpPrefabs.push_back({type, PowerUpTemplate(type, 5.0f)});
    // The explicit return type hands out the fixture's own settings instead of a copy, so changes
    // a test makes later still reach the spawner.
    spawner->difficulty = [this]() -> const DifficultySettings& { return settings; };
    // Each draw gives a new x, 0 and then 1 and so on, and meshDraws tells how often the spawner
    // asked.
    spawner->meshPointSampler = [this](float) { return eng::Vec3(static_cast<float>(meshDraws++), 0, 0); };
    // Replaces the random choice with a fixed one, half the radius along x from the origin.
    spawner->radiusSampler = [](eng::Vec3 origin, float radius) { return origin + eng::Vec3(radius * 0.5f, 0, 0); };
  }
  /// `n` stage points, 3 units apart.
  void UsePoints(int n) {
    points.clear();
    for (int i = 0; i < n; ++i) {
      eng::GameObject* p = eng::GameObject::Create("PowerUpPoint" + std::to_string(i));
      p->transform()->SetPosition(eng::Vec3(3.0f * i, 0.5f, 10));
      points.push_back(p->transform());
    }
    spawner->stageSpawnPoints = [this] { return points; };
  }
  std::vector<PowerUpCollectable*> OnStage() {
    std::vector<PowerUpCollectable*> out;
    // The search may still return a pick-up that is already marked destroyed, so those are left
    // out of the count.
    for (PowerUpCollectable* c : engine.FindObjectsOfType<PowerUpCollectable>())
      if (!c->gameObject()->destroyed()) out.push_back(c);
    return out;
  }

  DifficultySettings settings;
  PowerUpSpawner* spawner = nullptr;
  std::vector<eng::Transform*> points;
  int meshDraws = 0;
};

TEST_F(PowerUpSpawnerTest, NeverMoreThanTheLimitAndANewOneTheFrameAfterAPickUp) {
  UsePoints(6);
  spawner->StartSpawning();
  EXPECT_TRUE(spawner->useSpawnList);
  Seconds(4.9);
  EXPECT_EQ(OnStage().size(), 0u) << "the first after powerUpRespawnTime";
  Seconds(0.2);
  EXPECT_EQ(OnStage().size(), 1u);
  // Spawns are due about 5, 10 and 15 s after the start, which leaves roughly 20 s in which a
  // fourth would show up.
  Seconds(30);
  ASSERT_EQ(OnStage().size(), 3u) << "a fourth never spawns on its own";
  EXPECT_EQ(spawner->spawnPositions.size(), 3u) << "three points left the pool";
  for (PowerUpCollectable* c : OnStage()) {
    ASSERT_TRUE(c->spawnPosition);
    EXPECT_EQ(c->transform()->position(), c->spawnPosition->position()) << "exactly at its point";
    EXPECT_EQ(c->powerUpSpawner.get(), spawner);
  }

  // A pick-up: the next one comes in the next frame (5 s have long passed), its point returns 2 s later.
  PowerUpCollectable* taken = OnStage().front();
  // Read before Collect, because the pick-up must not be relied on afterwards.
  eng::Transform* point = taken->spawnPosition.get();
  taken->Collect();
  // The full count is back while the collected point is still outside the pool, so the replacement
  // had to take another point.
  Frames(2);
  EXPECT_EQ(OnStage().size(), 3u);
  auto inPool = [&] {
    for (const auto& p : spawner->spawnPositions)
      if (p.get() == point) return true;
    return false;
  };
  EXPECT_FALSE(inPool());
  Seconds(2.1);
  EXPECT_TRUE(inPool()) << "the point rejoins the pool 2 s after the pick-up";
}

TEST_F(PowerUpSpawnerTest, WithoutStagePointsItSpawnsOnTheMeshRaisedByTheOffset) {
  UsePoints(0);
  spawner->StartSpawning();
  EXPECT_FALSE(spawner->useSpawnList) << "an empty pool switches to mesh points";
  Seconds(5.1);
  const auto on = OnStage();
  ASSERT_EQ(on.size(), 1u);
  // The sampler returns a height of 0, so the height found is the offset alone.
  EXPECT_FLOAT_EQ(on[0]->transform()->position().y, spawner->yOffset);
  EXPECT_FALSE(on[0]->spawnPosition);
  // One spawn asks the sampler once.
  EXPECT_EQ(meshDraws, 1);
}

// The flags go into the difficulty, and allowed lists the kinds that may then appear. With no flag
// set the spawner falls back to FastWurst, so that list is not empty either.
struct KindCase {
  std::string name;
  bool fast, iron, helicopter;
  std::vector<PowerUpType> allowed;
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class PowerUpKindTest : public PowerUpSpawnerTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(PowerUpKindTest, OnlyTheKindsTheDifficultyAllows) {
  const KindCase& c = GetParam();
  settings.powerUpUsedFast = c.fast;
  settings.powerUpUsedIron = c.iron;
  settings.powerUpUsedHelicopter = c.helicopter;
  std::map<PowerUpType, int> seen;
  // Enough draws that an allowed kind is very unlikely to be missed by chance. The two checks work
  // together: nothing outside the list appears, and the number of kinds matches it.
  for (int i = 0; i < 300; ++i) ++seen[spawner->GetPowerUpType()];
  for (const auto& [type, n] : seen)
    EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), type), c.allowed.end()) << EnumName(type);
  EXPECT_EQ(seen.size(), c.allowed.size()) << "every allowed kind comes up";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PowerUpKindTest,
    ::testing::Values(
        KindCase{"HelicopterOnly", false, false, true, {PowerUpType::Helicopter}},
        KindCase{"NoneGivesFastWurst", false, false, false, {PowerUpType::FastWurst}},
        KindCase{"FastAndIron", true, true, false, {PowerUpType::FastWurst, PowerUpType::IronWeeny}},
        KindCase{"All", true, true, true, {PowerUpType::FastWurst, PowerUpType::IronWeeny, PowerUpType::Helicopter}}),
    [](const auto& info) { return info.param.name; });

TEST_F(PowerUpSpawnerTest, ARespawnedPlayerAlwaysGetsOneABotOnlyWithinTheLimit) {
  UsePoints(6);
  // Asks on behalf of the player, who may exceed the limit, so the refusal can only come from the
  // spawner not having started.
  spawner->RequestPowerUpSpawn(eng::Vec3(0), true);
  EXPECT_EQ(OnStage().size(), 0u) << "nothing before the spawner starts";
  spawner->StartSpawning();
  // Long enough for three spawns at 5 s each, so the limit is reached before the requests below.
  Seconds(40);
  ASSERT_EQ(spawner->ActiveCount(), 3);
  spawner->RequestPowerUpSpawn(eng::Vec3(20, 0, 0), false);
  EXPECT_EQ(spawner->ActiveCount(), 3) << "a bot's respawn stays within the limit";
  spawner->RequestPowerUpSpawn(eng::Vec3(20, 0, 0), true);
  EXPECT_EQ(spawner->ActiveCount(), 4) << "the player's respawn may exceed it";
  bool near = false;
  for (PowerUpCollectable* c : OnStage())
    if (glm::distance(c->transform()->position(), eng::Vec3(25, spawner->yOffset, 0)) < 1e-4f) near = true;
  EXPECT_TRUE(near) << "near the respawn point, raised by yOffset";
}

TEST_F(PowerUpSpawnerTest, AKindWithoutATemplateSpawnsNothingAndStillResetsTheTimer) {
  UsePoints(2);
  spawner->powerUpPrefabs.clear();
  spawner->StartSpawning();
  Seconds(5.1);
  EXPECT_EQ(OnStage().size(), 0u);
  // The timer counts up. The failed attempt at about 5 s must have set it back, otherwise it would
  // read about 5.1 here and the spawner would try again in the next frame.
  EXPECT_LT(spawner->powerUpSpawnTimer, 1.0f);
  EXPECT_EQ(spawner->spawnPositions.size(), 1u) << "the point drawn for it leaves the pool for good";
}

TEST_F(PowerUpSpawnerTest, ACharacterPicksUpASpawnedPowerUpAndTheSpawnerForgetsIt) {
  UsePoints(1);
  // Puts the only point right where the bot stands, so the pick-up appears in contact with it. The
  // floor keeps the bot from falling away during the 5 s wait.
  points[0]->SetPosition(eng::Vec3(0, 0.75f, 0));
  Floor(false);
  PlayerState* bot = Spawn(true, eng::Vec3(0));
  spawner->StartSpawning();
  Seconds(5.2);
  EXPECT_EQ(spawner->ActiveCount(), 0) << "picked up as soon as it appeared";
  // An active count of 0 could also mean that nothing was spawned, so the effect on the bot is
  // checked as well.
  EXPECT_TRUE(bot->powerUpState.hasActivePowerup);
}

TEST_F(PowerUpSpawnerTest, APointOffTheNavigationMeshMovesToItsNearestPointWithOneWarning) {
  Floor(true);  // 40 x 40, top at y = 0
  UsePoints(2);
  points[0]->SetPosition(eng::Vec3(5, 0.75f, 5));   // on the floor
  points[1]->SetPosition(eng::Vec3(35, 0.75f, 0));  // 15 past its edge
  std::vector<std::string> warnings;
  // Keeps only warnings with this text, so unrelated ones do not upset the count.
  const int id = eng::log::AddListener(eng::log::Level::Warning, [&](eng::log::Level, const std::string& line) {
    if (line.find("off the navigation mesh") != std::string::npos) warnings.push_back(line);
  });
  spawner->StartSpawning();
  // StartSpawning itself moves the points, no frame is needed, so the listener can go at once. It
  // captures a local vector by reference and has to be removed before a failing ASSERT could leave
  // the test.
  eng::log::RemoveListener(id);
  EXPECT_EQ(points[0]->position(), eng::Vec3(5, 0.75f, 5)) << "a point on the mesh stays";
  const eng::Vec3 moved = points[1]->position();
  // The floor ends at x = 20; the extra half unit allows for the mesh's precision.
  EXPECT_LE(moved.x, 20.5f);
  EXPECT_NEAR(moved.z, 0.0f, 0.5f);
  EXPECT_NEAR(moved.y, spawner->yOffset, 0.3f);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("PowerUpPoint1"), std::string::npos) << warnings[0];
}

}  // namespace
