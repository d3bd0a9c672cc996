// The two deaths of a character: what each publishes (cause and killer), the kill credit and score, the
// drowning and slicing effects, the hazards' immunity rules, and that a second report changes nothing.
#include <gtest/gtest.h>

#include <ostream>

#include "engine/anim/Animator.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/render/Renderer.h"
#include "game/characters/Attack.h"
#include "game/characters/Movement.h"
#include "tests/game/characters/CharacterTestSupport.h"

namespace {

using char_test::CharacterTest;

// Kills characters through both overloads of DisablePlayer, one for kill zones and one for traps,
// and checks what each leaves behind. A table covers the event, the disabling and the killer's
// credit; the single tests after it cover immunity, drowning, slicing, burning and the end of
// attacking. Published deaths reach the fixture's deaths list through its subscription, while
// slicing effects are read from GameLogic::deathGo and playerDeath. Each test runs one frame
// between spawning and the first kill, so the characters' first-frame set-up is done by then.
enum class Form { KillZone, Trap };

// One row of the table. The trap field is read only for Form::Trap, so the Smash in the kill-zone
// rows has no effect.
struct DeathCase {
  const char* name;
  Form form;
  DeathCause cause;
  TrapTypes trap;
  bool victimIsBot;
  // When false, the killer is still spawned but never linked to the victim, so the event must
  // carry a null killer and both gains must be 0.
  bool withAttacker;
  // Expected kill credit of the attacker.
  int scoreGain;
  // Kept apart from the score because the two can differ: a bot that falls gives its attacker 1
  // and 1, a burned one gives growth 1 and score 0.
  int growthGain;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const DeathCase& c, std::ostream* os) { *os << c.name; }

class DeathFormTest : public CharacterTest, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(DeathFormTest, PublishesOnceWithCauseAndKillerAndCreditsTheKiller) {
  const DeathCase& c = GetParam();
  PlayerState* victim = Spawn(c.victimIsBot, eng::Vec3(0), PlumboType::Plumbo, "Victim");
  PlayerState* killer = Spawn(true, eng::Vec3(4, 0, 0), PlumboType::Sharky, "Killer");
  Frames(1);
  // Credit rests on this reference alone: no hit is played out, the attacker is simply set before
  // the death.
  if (c.withAttacker) victim->attacker.Reset(killer);
  eng::GameObject* surface = eng::GameObject::Create("Surface");
  surface->transform()->SetPosition(eng::Vec3(0, -1, 0));
  // The kill-zone overload receives the victim's own collider, as though that collider had entered
  // the zone.
  auto* entering = victim->charCollider->gameObject()->GetComponent<eng::Collider>();

  // The same death is reported twice. The checks below see the totals, so a second credit would
  // show: BotFallsWithAttacker must end with a score of 1, not 2.
  for (int call = 0; call < 2; ++call) {
    if (c.form == Form::KillZone)
      victim->DisablePlayer(c.cause, entering, KillEffect::water, surface);
    else
      victim->DisablePlayer(c.cause, c.trap);
  }
  // Must stop the test on failure, because the lines below index deaths[0].
  ASSERT_EQ(deaths.size(), 1u) << "a second report of the same death does nothing";
  EXPECT_EQ(deaths[0].player.get(), victim);
  EXPECT_EQ(deaths[0].deathCause, c.cause);
  // The killer is named even where it earns nothing: BotSmashedNoCredit expects a killer in the
  // event but gains of 0 and 0.
  EXPECT_EQ(deaths[0].killer.get(), c.withAttacker ? killer : nullptr);
  EXPECT_TRUE(victim->isDisabled);
  EXPECT_FALSE(victim->gameObject()->activeSelf());
  EXPECT_EQ(killer->score.Value(), c.scoreGain);
  EXPECT_EQ(killer->timesGrown, c.growthGain);
}

// The rows spell out the credit rule. A bot victim gives score and growth for a fall or drowning,
// growth alone for burning or lasering, and nothing for a smash or slice. The local player as
// victim gives nothing in the rows here, even with an attacker set.
INSTANTIATE_TEST_SUITE_P(
    Deaths, DeathFormTest,
    ::testing::Values(
        DeathCase{"BotFallsWithAttacker", Form::KillZone, DeathCause::Fall, TrapTypes::Smash, true, true, 1, 1},
        DeathCase{"BotFallsAlone", Form::KillZone, DeathCause::Fall, TrapTypes::Smash, true, false, 0, 0},
        DeathCase{"BotDrownsWithAttacker", Form::KillZone, DeathCause::Drowned, TrapTypes::Smash, true, true, 1, 1},
        DeathCase{"PlayerFallsKillerGetsNothing", Form::KillZone, DeathCause::Fall, TrapTypes::Smash, false, true, 0,
                  0},
        DeathCase{"PlayerDrownsKillerGetsNothing", Form::KillZone, DeathCause::Drowned, TrapTypes::Smash, false, true,
                  0, 0},
        DeathCase{"BotBurnedGrowsKillerWithoutScore", Form::Trap, DeathCause::Burned, TrapTypes::Burn, true, true, 0,
                  1},
        DeathCase{"BotLaseredGrowsKillerWithoutScore", Form::Trap, DeathCause::Lasered, TrapTypes::Laser, true, true, 0,
                  1},
        DeathCase{"BotSmashedNoCredit", Form::Trap, DeathCause::Trap, TrapTypes::Smash, true, true, 0, 0},
        DeathCase{"BotSlicedNoCredit", Form::Trap, DeathCause::Trap, TrapTypes::CatSlice, true, true, 0, 0},
        DeathCase{"PlayerSlicedAlone", Form::Trap, DeathCause::Trap, TrapTypes::HorizontalSlice, false, false, 0, 0}),
    [](const ::testing::TestParamInfo<DeathCase>& info) { return std::string(info.param.name); });

class DeathTest : public CharacterTest {};

// Both overloads must check invincibility, so both are called. Gravity has to be off as well: with
// every collider disabled, nothing would hold the body up.
TEST_F(DeathTest, InvincibleCharacterIgnoresBothDeaths) {
  PlayerState* bot = Spawn(true);
  Frames(1);
  bot->BecomeInvincible();
  bot->DisablePlayer(DeathCause::Fall, nullptr, KillEffect::fall, nullptr);
  bot->DisablePlayer(DeathCause::Trap, TrapTypes::Smash);
  EXPECT_TRUE(deaths.empty());
  EXPECT_FALSE(bot->isDisabled);
  EXPECT_TRUE(bot->gameObject()->activeSelf());
  for (eng::Collider* c : bot->gameObject()->GetComponentsInChildren<eng::Collider>(true)) EXPECT_FALSE(c->enabled());
  EXPECT_FALSE(bot->Body()->useGravity());
}

TEST_F(DeathTest, DrowningBotSplashesAtTheSurfaceAndItsRigIsRemovedLater) {
  PlayerState* bot = Spawn(true, eng::Vec3(2, 0.5f, -3));
  // Each effect is replaced by an empty object with its own name, so that Find can tell which of
  // the two was made.
  bot->acidVFX = [&]() {
    eng::GameObject* g = eng::GameObject::Create("AcidSplash");
    return g;
  };
  bot->waterVFX = [] { return eng::GameObject::Create("WaterSplash"); };
  Frames(1);
  eng::GameObject* surface = eng::GameObject::Create("Surface");
  // The surface lies far from the bot in x and z, which shows that only its height is used: a bot
  // at (2, 0.5, -3) must splash at (2, -1.25, -3).
  surface->transform()->SetPosition(eng::Vec3(10, -1.25f, 10));
  auto* entering = bot->charCollider->gameObject()->GetComponent<eng::Collider>();
  // Taken before the death, since the rig is then detached and can no longer be reached through
  // the bot's hierarchy.
  PlumboRefs* rig = bot->plumbo.get();
  bot->DisablePlayer(DeathCause::Drowned, entering, KillEffect::acid, surface);
  eng::GameObject* splash = engine.Find("AcidSplash");
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(engine.Find("WaterSplash"), nullptr);
  const eng::Vec3 at = splash->transform()->position();
  EXPECT_NEAR(at.x, 2, 1e-4f);
  EXPECT_NEAR(at.y, -1.25f, 1e-4f) << "the splash sits at the liquid surface";
  EXPECT_NEAR(at.z, -3, 1e-4f);
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->transform()->parent(), nullptr) << "the rig is detached";
  EXPECT_TRUE(rig->gameObject()->activeInHierarchy());
  EXPECT_TRUE(rig->Anim()->IsTriggerSet("Drown"));
  // Stops 0.2 s short of the timer; the 0.4 s that follow end 0.2 s past it, so the removal is
  // pinned to that window.
  Seconds(F("RagdollTimer") - 0.2f);
  EXPECT_TRUE(bot->plumbo) << "still there just before the timer";
  Seconds(0.4);
  EXPECT_FALSE(bot->plumbo) << "a bot's drowned body is removed after the timer";
}

// Passes a null collider and a null surface as well, so a drowning must cope without either. The
// wait runs a full second past the timer that removes a bot's body.
TEST_F(DeathTest, DrownedLocalPlayerKeepsItsBody) {
  PlayerState* player = Spawn(false);
  Frames(1);
  player->DisablePlayer(DeathCause::Drowned, nullptr, KillEffect::water, nullptr);
  Seconds(F("RagdollTimer") + 1);
  EXPECT_TRUE(player->plumbo);
}

TEST_F(DeathTest, SlicedBotEffectFollowsTheCameraTargetAndIsRemovedAfterThreeSeconds) {
  PlayerState* bot = Spawn(true, eng::Vec3(1, 0, 1));
  Frames(1);
  // A size other than the starting one, so the check on the effect's localScale proves that the
  // victim's scale was carried over.
  bot->SetUniformScale(1.5f);
  bot->DisablePlayer(DeathCause::Trap, TrapTypes::VerticalSlice);
  ASSERT_EQ(GameLogic::deathGo.size(), 1u);
  eng::GameObject* fx = GameLogic::deathGo[0].get();
  ASSERT_NE(fx, nullptr);
  EXPECT_NEAR(fx->transform()->localScale().x, 1.5f, 1e-5f);
  // After a slicing the target is no longer the character's own transform but an object tagged
  // CamTarget, which goes away together with the effect.
  ASSERT_NE(bot->GetTarget(), bot->transform());
  EXPECT_TRUE(bot->GetTarget()->gameObject()->CompareTag("CamTarget"));
  Seconds(2.9);
  EXPECT_EQ(GameLogic::deathGo.size(), 1u);
  Seconds(0.3);
  EXPECT_TRUE(GameLogic::deathGo.empty());
  EXPECT_FALSE(bot->camTarget) << "the effect is gone";
}

// Waits 4 s, beyond the 3 s after which a bot's effect is removed. deathGo and playerDeath must
// refer to one and the same object.
TEST_F(DeathTest, SlicedPlayerEffectStaysAsThePlayersDeath) {
  PlayerState* player = Spawn(false);
  Frames(1);
  player->DisablePlayer(DeathCause::Trap, TrapTypes::CatSlice);
  Seconds(4);
  ASSERT_TRUE(GameLogic::playerDeath);
  ASSERT_EQ(GameLogic::deathGo.size(), 1u);
  EXPECT_EQ(GameLogic::deathGo[0].get(), GameLogic::playerDeath.get());
}

TEST_F(DeathTest, IronBodyResistsOnlySlicingTrapsUnderArenaRules) {
  UseArenaRules();
  PlayerState* bot = Spawn(true);
  Frames(1);
  bot->powerUpState.ActivatePowerUp(PowerUpType::IronWeeny, 10, true);
  // All three slices hit the same bot, which has to be alive afterwards for the Smash below to
  // count as its first and only death.
  for (TrapTypes t : {TrapTypes::CatSlice, TrapTypes::HorizontalSlice, TrapTypes::VerticalSlice})
    bot->DisablePlayer(DeathCause::Trap, t);
  EXPECT_TRUE(deaths.empty());
  EXPECT_FALSE(bot->isDisabled);
  bot->DisablePlayer(DeathCause::Trap, TrapTypes::Smash);
  ASSERT_EQ(deaths.size(), 1u);
  EXPECT_TRUE(bot->isDisabled);
}

// Same power-up as in the test before, but without UseArenaRules, so the first slice already
// kills.
TEST_F(DeathTest, IronBodyMeansNothingOutsideTheArena) {
  PlayerState* bot = Spawn(true);
  Frames(1);
  bot->powerUpState.ActivatePowerUp(PowerUpType::IronWeeny, 10, true);
  bot->DisablePlayer(DeathCause::Trap, TrapTypes::CatSlice);
  EXPECT_EQ(deaths.size(), 1u);
}

TEST_F(DeathTest, BurnedBodyWearsTheBurnedMaterialAndSmokes) {
  PlayerState* bot = Spawn(true);
  Frames(1);
  PlumboRefs* rig = bot->plumbo.get();
  bot->DisablePlayer(DeathCause::Burned, TrapTypes::Burn);
  EXPECT_TRUE(bot->isBurning);
  EXPECT_EQ(rig->Body()->sharedMaterial(), rig->BurnedMat());
  EXPECT_EQ(rig->MouthArea()->sharedMaterial(), rig->BurnedMat());
  // The smoke tells the two heat deaths apart: burning switches on RunSmoke and leaves LaserSmoke
  // off.
  EXPECT_TRUE(rig->RunSmoke()->activeSelf());
  EXPECT_FALSE(rig->LaserSmoke()->activeSelf());
  EXPECT_EQ(rig->transform()->parent(), nullptr) << "the burned body is a ragdoll";
}

TEST_F(DeathTest, DeadBotStopsAttacking) {
  PlayerState* bot = Spawn(true);
  Frames(1);
  Attack* attack = bot->attack.get();
  bot->DisablePlayer(DeathCause::Fall, nullptr, KillEffect::fall, nullptr);
  EXPECT_FALSE(attack->enabled());
  // Disabling the component is not enough; the object that carries the attack collider has to be
  // off too, or the volume would remain in the scene.
  EXPECT_FALSE(attack->Col()->gameObject()->activeSelf());
}

}  // namespace
