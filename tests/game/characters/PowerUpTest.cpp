// Power-ups from the characters' side: picking one up by touching it, the timers of the arena, the speed boost
// with its fire trail, the helicopter's always-on attack volume, and the trail burning other characters.
#include <gtest/gtest.h>

#include "game/characters/Attack.h"
#include "game/characters/Movement.h"
#include "game/characters/PowerUpBar.h"
#include "game/characters/PowerUps.h"
#include "tests/game/characters/CharacterTestSupport.h"

namespace {

// The tests here spawn characters, give them a power-up by dropping a pickup on them or by
// activating it directly, let simulated time run through Frames and Seconds, and then read flags,
// timers, bars and deaths. Drop itself runs three frames, so a little of the duration is gone
// before the caller's first check. The waits are therefore chosen to land clearly before or after
// a limit, not exactly on it. IronWeenyTest reuses the same fixture for a table of death causes.
class PowerUpTest : public char_test::CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    UseArenaRules();
  }
  // The pickup appears 0.75 above the point given, so callers pass the spot where the character
  // stands. The three frames let the touch happen before Drop returns.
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
  // About 7.5 s have passed since the first pickup, more than the 5 s it gives alone, so the boost
  // can only still run if the durations were added.
  Seconds(5.5);
  EXPECT_TRUE(bot->powerUpState.isFast);
  // Ten a second with a 2 s life makes about 20 at once, so the bound of 5 leaves a wide margin.
  EXPECT_GT(Trails(), 5u) << "ten trails a second, each living 2 s";
  // The total is now about 10.2 s, just past 5 + 5.
  Seconds(2.7);
  EXPECT_FALSE(bot->powerUpState.isFast);
  EXPECT_FLOAT_EQ(bot->TopSpeed(), base);
  // This wait outlasts the 2 s life of the last trail laid during the boost.
  Seconds(2.2);
  EXPECT_EQ(Trails(), 0u) << "no more trails once the boost is over";
}

TEST_F(PowerUpTest, HelicopterKeepsTheVolumeOnHitsTwiceAsHardAndCannotBeHit) {
  PlayerState* bot = Spawn(true);
  Frames(1);
  Drop(PowerUpType::Helicopter, 3, eng::Vec3(0));
  EXPECT_TRUE(bot->powerUpState.isHelicopter);
  EXPECT_FALSE(bot->canBeHit);
  // Taken after the pickup has worked, so the comparison below measures turning during the next
  // three frames only.
  const eng::Vec3 facing = bot->Plumbo()->transform()->forward();
  Frames(3);
  // A dot product under 0.9 means a turn of more than about 26 degrees.
  EXPECT_LT(glm::dot(facing, bot->Plumbo()->transform()->forward()), 0.9f) << "the character spins";
  Seconds(1);
  // The test starts no attack itself, so the power-up alone must be holding the volume active.
  EXPECT_TRUE(bot->attack->gameObject()->activeSelf());
  // The expected power is the character's own hitPower doubled, not the 100 passed in.
  EXPECT_FLOAT_EQ(Attack::PowerOf(*bot, 100), 2 * bot->hitPower);
  Seconds(2.2);
  EXPECT_FALSE(bot->powerUpState.isHelicopter);
  // The comparison is exact: the rotation has to be reset to identity, since stopping the spin
  // near the front would not pass.
  EXPECT_EQ(bot->Plumbo()->transform()->localRotation(), eng::Quat(1, 0, 0, 0)) << "and faces ahead again";
  EXPECT_TRUE(bot->canBeHit);
  EXPECT_FALSE(bot->attack->gameObject()->activeSelf());
}

TEST_F(PowerUpTest, TimersStandStillOutsideTheArenaRules) {
  eng::PlayerPrefs::SetString("PlayedOB", "False");  // the tutorial is not cleared
  PlayerState* bot = Spawn(true);
  Frames(1);
  Drop(PowerUpType::IronWeeny, 1, eng::Vec3(0));
  // Twice the duration of the pickup, so a timer that ran at all would have ended.
  Seconds(2);
  EXPECT_TRUE(bot->powerUpState.isIron);
  // The tolerance is far below one frame, so this also shows that nothing was deducted during
  // Drop's own frames.
  EXPECT_NEAR(bot->powerUpState.ironTimer, 1.0f, 1e-5f);
}

// The characters stand 10 apart, so each of the three fires reaches one of them. All three fires
// belong to the same layer, who should gain one point for the single death.
TEST_F(PowerUpTest, FireTrailBurnsOthersCreditsItsLayerAndSparesTheFastAndTheLayer) {
  PlayerState* layer = Spawn(true, eng::Vec3(0), PlumboType::Plumbo, "Layer");
  PlayerState* victim = Spawn(true, eng::Vec3(10, 0, 0), PlumboType::Plumbo, "Victim");
  PlayerState* fast = Spawn(true, eng::Vec3(-10, 0, 0), PlumboType::Plumbo, "Fast");
  Frames(1);
  // Activated directly with 30 s, so the boost cannot run out during the test.
  fast->powerUpState.ActivatePowerUp(PowerUpType::FastWurst, 30, true);
  auto lay = [&](const eng::Vec3& at) {
    eng::GameObject* g = engine.Instantiate(FireTrailTemplate(), at, eng::Quat(1, 0, 0, 0));
    // Init ties the fire to the character who laid it, which decides both who is spared and who is
    // credited.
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
  // The count covers the whole scene, so it also requires that the claimed fast character, whose
  // 30 s are not over, lays no trails of its own.
  EXPECT_EQ(Trails(), 0u) << "a trail lives 2 s";
}

struct IronCase {
  std::string name;
  bool iron;
  DeathCause cause;
  // Not read for a Fall, which goes through the other DisablePlayer overload; that row only needs
  // some value here.
  TrapTypes trap;
  bool survives;
};
void PrintTo(const IronCase& c, std::ostream* os) { *os << c.name; }

class IronWeenyTest : public PowerUpTest, public ::testing::WithParamInterface<IronCase> {};

TEST_P(IronWeenyTest, SlicingTrapsSpareTheIronOnly) {
  const IronCase& c = GetParam();
  PlayerState* bot = Spawn(true);
  Frames(1);
  if (c.iron) Drop(PowerUpType::IronWeeny, 10, eng::Vec3(0));
  // Checks the premise first: an unworn pickup would make the iron rows fail for the wrong reason.
  ASSERT_EQ(bot->powerUpState.isIron, c.iron);
  if (c.cause == DeathCause::Fall)
    bot->DisablePlayer(DeathCause::Fall, nullptr, KillEffect::fall, nullptr);
  else
    bot->DisablePlayer(c.cause, c.trap);
  Frames(2);
  EXPECT_EQ(!bot->isDisabled, c.survives);
  // Surviving must also mean that no death was reported, not just that the character is still
  // enabled.
  EXPECT_EQ(deaths.size(), c.survives ? 0u : 1u);
}

// The last row repeats the first without the power-up, which shows that the iron, and not the
// blade, makes the difference.
INSTANTIATE_TEST_SUITE_P(
    Cases, IronWeenyTest,
    ::testing::Values(IronCase{"IronAgainstABlade", true, DeathCause::Trap, TrapTypes::HorizontalSlice, true},
                      IronCase{"IronAgainstAVerticalBlade", true, DeathCause::Trap, TrapTypes::VerticalSlice, true},
                      IronCase{"IronAgainstTheCat", true, DeathCause::Trap, TrapTypes::CatSlice, true},
                      IronCase{"IronAgainstAFall", true, DeathCause::Fall, TrapTypes::HorizontalSlice, false},
                      IronCase{"IronAgainstFire", true, DeathCause::Burned, TrapTypes::Burn, false},
                      IronCase{"PlainAgainstABlade", false, DeathCause::Trap, TrapTypes::HorizontalSlice, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(PowerUpTest, TheBarShowsTheKindAndEmptiesOverTheDuration) {
  PlayerState* bot = Spawn(true);
  Frames(1);
  ASSERT_NE(bot->powerUpBar.get(), nullptr) << "every character carries a bar holder";
  EXPECT_FALSE(bot->powerUpBar->activeSelf()) << "hidden until a pick-up";
  Drop(PowerUpType::FastWurst, 4, eng::Vec3(0));
  EXPECT_TRUE(bot->powerUpBar->activeSelf());
  // Kept across the later pickups, to prove that the same bar object is reused.
  PowerUpBarController* bar = bot->speedPowerUpBar.get();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->IsActivated());
  EXPECT_EQ(bar->fill->color, PowerUpBarController::ColourOf(PowerUpType::FastWurst));
  Seconds(2);
  EXPECT_NEAR(bar->fill->transform()->localScale().x, 0.5f, 0.05f) << "half the time gone, half the bar";

  // The same kind again: the bar lasts longer, it does not restart.
  Drop(PowerUpType::FastWurst, 4, eng::Vec3(0));
  // The durations add up: 4 + 4 = 8.
  EXPECT_FLOAT_EQ(bar->duration, 8.0f);
  // About 2.05 s of 8 are gone, so the bar rises from about a half to about 0.74 when the second
  // pickup is taken.
  EXPECT_NEAR(bar->FillAmount(), 1.0f - 2.05f / 8.0f, 0.05f);

  // Another kind: the one bar re-colours and restarts.
  Drop(PowerUpType::Helicopter, 3, eng::Vec3(0));
  EXPECT_EQ(bot->helicopterPowerUpBar.get(), bar);
  EXPECT_EQ(bar->fill->color, PowerUpBarController::ColourOf(PowerUpType::Helicopter));
  // A different kind replaces the duration: 3, not 8 + 3.
  EXPECT_FLOAT_EQ(bar->duration, 3.0f);
  Seconds(3.2);
  EXPECT_FALSE(bar->IsActivated());
  EXPECT_NEAR(bar->fill->transform()->localScale().x, 0.0f, 1e-4f) << "it stays at zero width";
  EXPECT_NE(PowerUpBarController::ColourOf(PowerUpType::IronWeeny),
            PowerUpBarController::ColourOf(PowerUpType::FastWurst));
}

// The attacker is switched on by hand, without a power-up, so the turning must come from the
// attacker itself.
TEST_F(PowerUpTest, TheSpinningVolumeTurnsSevenHundredTwentyDegreesASecond) {
  PlayerState* bot = Spawn(true);
  bot->Init(PlumboType::Plumbo);  // dressed as the match manager dresses it
  Frames(1);
  RotationalAttacker* spinner = bot->HelicopterAttacker();
  ASSERT_NE(spinner, nullptr);
  spinner->ToggleAttacker(true);
  EXPECT_TRUE(spinner->gameObject()->activeSelf());
  const eng::Vec3 f0 = spinner->transform()->forward();
  Frames(5);
  const eng::Vec3 f1 = spinner->transform()->forward();
  const float expected = 720.0f * 5 * char_test::kDt;  // under half a turn, so the angle between reads it
  // The angle read back from two directions never exceeds 180 degrees. The guard fails once a
  // frame lasts 0.05 s, as 720 * 5 * 0.05 = 180.
  ASSERT_LT(expected, 180.0f);
  // Rounding can push the dot product slightly past 1, where acos gives NaN; the clamp prevents
  // that.
  EXPECT_NEAR(glm::degrees(std::acos(std::clamp(glm::dot(f0, f1), -1.0f, 1.0f))), expected, 1.0f);
  spinner->ToggleAttacker(false);
  EXPECT_FALSE(spinner->gameObject()->activeSelf());
  EXPECT_FALSE(spinner->shouldRotate);
}

}  // namespace
