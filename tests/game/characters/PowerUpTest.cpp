// Power-ups from the characters' side: picking one up by touching it, the timers of the arena, the speed boost
// with its fire trail, the helicopter's always-on attack volume, and the trail burning other characters.
#include <gtest/gtest.h>

#include "game/characters/Attack.h"
#include "game/characters/Movement.h"
#include "game/characters/PowerUps.h"
#include "tests/game/characters/CharacterTestSupport.h"

namespace {

class PowerUpTest : public char_test::CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    UseArenaRules();
  }
  void Drop(PowerUpType type, float duration, const eng::Vec3& at) {
    engine.Instantiate(PowerUpTemplate(type, duration), at + eng::Vec3(0, 0.75f, 0), eng::Quat(1, 0, 0, 0));
    Frames(3);
  }
  size_t Trails() { return engine.FindObjectsOfType<FireTrail>().size(); }
};

TEST_F(PowerUpTest, TwoSpeedPickupsBoostOnceLastTenSecondsAndLayFire) {
  PlayerState* bot = Spawn(true, eng::Vec3(0), PlumboType::Plumbo, "Runner");
  Frames(1);
  const float base = bot->TopSpeed();
  Drop(PowerUpType::FastWurst, 5, eng::Vec3(0));
  EXPECT_TRUE(bot->powerUpState.isFast);
  EXPECT_FLOAT_EQ(bot->TopSpeed(), base + bot->speedBoost);
  EXPECT_EQ(engine.FindObjectsOfType<PowerUpCollectable>().size(), 0u) << "collected";
  Seconds(2);
  Drop(PowerUpType::FastWurst, 5, eng::Vec3(0));
  EXPECT_FLOAT_EQ(bot->TopSpeed(), base + bot->speedBoost) << "a second pick-up only adds time";
  Seconds(5.5);
  EXPECT_TRUE(bot->powerUpState.isFast);
  EXPECT_GT(Trails(), 5u) << "ten trails a second, each living 2 s";
  Seconds(2.7);
  EXPECT_FALSE(bot->powerUpState.isFast);
  EXPECT_FLOAT_EQ(bot->TopSpeed(), base);
  Seconds(2.2);
  EXPECT_EQ(Trails(), 0u) << "no more trails once the boost is over";
}

TEST_F(PowerUpTest, HelicopterKeepsTheVolumeOnHitsTwiceAsHardAndCannotBeHit) {
  PlayerState* bot = Spawn(true);
  Frames(1);
  Drop(PowerUpType::Helicopter, 3, eng::Vec3(0));
  EXPECT_TRUE(bot->powerUpState.isHelicopter);
  EXPECT_FALSE(bot->canBeHit);
  Seconds(1);
  EXPECT_TRUE(bot->attack->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(Attack::PowerOf(*bot, 100), 2 * bot->hitPower);
  Seconds(2.2);
  EXPECT_FALSE(bot->powerUpState.isHelicopter);
  EXPECT_TRUE(bot->canBeHit);
  EXPECT_FALSE(bot->attack->gameObject()->activeSelf());
}

TEST_F(PowerUpTest, TimersStandStillOutsideTheArenaRules) {
  eng::PlayerPrefs::SetString("PlayedOB", "False");  // the tutorial is not cleared
  PlayerState* bot = Spawn(true);
  Frames(1);
  Drop(PowerUpType::IronWeeny, 1, eng::Vec3(0));
  Seconds(2);
  EXPECT_TRUE(bot->powerUpState.isIron);
  EXPECT_NEAR(bot->powerUpState.ironTimer, 1.0f, 1e-5f);
}

TEST_F(PowerUpTest, FireTrailBurnsOthersCreditsItsLayerAndSparesTheFastAndTheLayer) {
  PlayerState* layer = Spawn(true, eng::Vec3(0), PlumboType::Plumbo, "Layer");
  PlayerState* victim = Spawn(true, eng::Vec3(10, 0, 0), PlumboType::Plumbo, "Victim");
  PlayerState* fast = Spawn(true, eng::Vec3(-10, 0, 0), PlumboType::Plumbo, "Fast");
  Frames(1);
  fast->powerUpState.ActivatePowerUp(PowerUpType::FastWurst, 30, true);
  auto lay = [&](const eng::Vec3& at) {
    eng::GameObject* g = engine.Instantiate(FireTrailTemplate(), at, eng::Quat(1, 0, 0, 0));
    g->GetComponent<FireTrail>()->Init(layer);
  };
  lay(eng::Vec3(0));  // under its own layer
  lay(eng::Vec3(10, 0.3f, 0));
  lay(eng::Vec3(-10, 0.3f, 0));
  Frames(3);
  EXPECT_FALSE(layer->isDisabled);
  EXPECT_FALSE(layer->isRagdoll);
  EXPECT_TRUE(victim->isDisabled);
  ASSERT_EQ(deaths.size(), 1u);
  EXPECT_EQ(deaths[0].deathCause, DeathCause::Burned);
  EXPECT_TRUE(victim->isBurning);
  EXPECT_EQ(layer->score.Value(), 1);
  EXPECT_EQ(layer->timesGrown, 1);
  EXPECT_FALSE(fast->isDisabled) << "a fast character survives the fire";
  EXPECT_TRUE(fast->isRagdoll) << "but stays claimed";
  Seconds(2.1);
  EXPECT_EQ(Trails(), 0u) << "a trail lives 2 s";
}

}  // namespace
