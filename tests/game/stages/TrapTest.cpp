// The stage traps in a real headless scene with characters made by the character builder: blades and the like,
// fire jets, cannons, crabs, tentacles, belts and prop activators.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/ParticleSystem.h"
#include "game/characters/PlayerState.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/stages/Burn.h"
#include "game/stages/Cannon.h"
#include "game/stages/ConveyorBelt.h"
#include "game/stages/Crab.h"
#include "game/stages/PropActivator.h"
#include "game/stages/Tentacle.h"
#include "game/stages/Trap.h"
#include "tests/game/camera/TestAnimator.h"
#include "tests/game/characters/CharacterTestSupport.h"

namespace {

using eng::Vec3;

// The base fixture supplies the engine, the character builder and the list of recorded deaths;
// this one adds trigger volumes, traps and ways to walk characters into them. Hazards are wired by
// hand here, without the stage builders, so each test controls the numbers it relies on.
// Characters wait far off until Enter moves them in.
class TrapTest : public char_test::CharacterTest {
 protected:
  void SetUp() override {
    char_test::CharacterTest::SetUp();
    Floor(false);
  }
  void TearDown() override {
    // A static flag, so a test that started the match must not leave it on for the next.
    GameLogic::gameRunning = false;
    char_test::CharacterTest::TearDown();
  }

  /// A trigger box of `size` centred at `at`, on its own object.
  eng::BoxCollider* Volume(const Vec3& at, const Vec3& size, const char* name = "Volume") {
    eng::GameObject* g = eng::GameObject::Create(name);
    g->transform()->SetPosition(at);
    auto* box = g->AddComponent<eng::BoxCollider>();
    box->SetSize(size);
    box->SetTrigger(true);
    return box;
  }

  // The default box spans 8.5 to 11.5 on x and z and -0.5 to 2.5 on y, so a character with its
  // feet at (10, 0, 10) stands well inside it.
  Trap* MakeTrap(TrapTypes type, bool deadly, const Vec3& at = Vec3(10, 1, 10)) {
    eng::BoxCollider* box = Volume(at, Vec3(3, 3, 3), "Trap");
    auto* trap = box->gameObject()->AddComponent<Trap>();
    trap->trapType = type;
    trap->isDeadly = deadly;
    trap->col = box;
    return trap;
  }

  /// A character standing far away from every hazard, settled for a few frames.
  PlayerState* Character(const std::string& name, bool isBot = true) {
    // Each new character stands 3 units further along x, starting at -15, so that two of them do
    // not touch while they settle.
    PlayerState* p = Spawn(isBot, Vec3(-15.0f + 3.0f * static_cast<float>(count_++), 0, -15), PlumboType::Plumbo, name);
    Frames(3);
    return p;
  }

  /// Puts `p` at `at` (feet) and runs `frames` frames.
  void Enter(PlayerState* p, const Vec3& at, int frames = 3) {
    // The position is set once and physics takes over from there. At least one frame has to run
    // afterwards for the overlap to be noticed and the hazard to react.
    p->transform()->SetPosition(at);
    Frames(frames);
  }

  // Counts instead of answering yes or no, because a character that dies twice is one of the
  // errors these tests look for.
  int DeathsOf(const PlayerState* p) const {
    int n = 0;
    for (const auto& d : deaths)
      if (d.player.get() == p) ++n;
    return n;
  }
  // Points into the list of recorded deaths, so use the result before running more frames that
  // could add to it. It is null if the character has not died, which is why callers first assert
  // the count.
  const GameEvents::PlayerDeath* DeathOf(const PlayerState* p) const {
    for (const auto& d : deaths)
      if (d.player.get() == p) return &d;
    return nullptr;
  }

  int count_ = 0;
};

// `knockedBack` becomes the victim's isHit flag and `withAttacker` gives it an attacker to credit.
// `cause` is read only when `dies` is true; surviving rows fill it in with an arbitrary value.
struct TrapCase {
  std::string name;
  TrapTypes type;
  bool deadly;
  bool knockedBack;
  bool withAttacker;
  bool dies;
  DeathCause cause;
};
void PrintTo(const TrapCase& c, std::ostream* os) { *os << c.name; }

class TrapKillTest : public TrapTest, public ::testing::WithParamInterface<TrapCase> {};

// The victim gets its attacker and hit flag, enters the trap, and its death, the score and the
// growth are compared with the row. Both the disabled and the ragdoll flag must follow the death,
// since other hazards use them to leave a caught character alone.
TEST_P(TrapKillTest, KillsWithTheCauseOfItsTypeAndCreditsTheAttacker) {
  const TrapCase& c = GetParam();
  MakeTrap(c.type, c.deadly);
  PlayerState* victim = Character("Victim");
  PlayerState* attacker = Character("Attacker");
  // Only the difference counts, so the test does not depend on how often the attacker had grown
  // when it was spawned.
  const int grownBefore = attacker->timesGrown;
  if (c.withAttacker) victim->attacker = attacker;
  // Set right before the victim enters, so that no settling frames run between the hit and the
  // trap.
  victim->isHit = c.knockedBack;
  Enter(victim, Vec3(10, 0, 10));

  EXPECT_EQ(victim->isDisabled, c.dies);
  EXPECT_EQ(victim->isRagdoll, c.dies);
  ASSERT_EQ(DeathsOf(victim), c.dies ? 1 : 0);
  // A survivor has no recorded death, and DeathOf would return null below.
  if (!c.dies) return;
  EXPECT_EQ(DeathOf(victim)->deathCause, c.cause);
  // In this table the rows that die with an attacker are also knocked back, so having an attacker
  // is enough to expect the credit.
  const bool credited = c.withAttacker;
  EXPECT_EQ(attacker->score.Value(), credited ? 1 : 0);
  // One kill, one growth: the trap credits it, and the burn and laser deaths do not credit it again.
  EXPECT_EQ(attacker->timesGrown - grownBefore, credited ? 1 : 0);
}

// The rows spell out one rule: a deadly trap kills whoever enters, while a non-deadly one kills
// only a character that has been knocked into it. An attacker left over from an earlier hit does
// not make a plain walker fair game. The trap's type decides the cause of death and not who dies.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrapKillTest,
    ::testing::Values(
        TrapCase{"DeadlyBladeKillsAWalkerWithoutCredit", TrapTypes::VerticalSlice, true, false, false, true,
                 DeathCause::Trap},
        TrapCase{"DeadlyLaserLasers", TrapTypes::Laser, true, false, false, true, DeathCause::Lasered},
        TrapCase{"DeadlyBurnBurns", TrapTypes::Burn, true, false, false, true, DeathCause::Burned},
        TrapCase{"DeadlySmashIsATrapDeath", TrapTypes::Smash, true, false, false, true, DeathCause::Trap},
        TrapCase{"DeadlyCatSliceIsATrapDeath", TrapTypes::CatSlice, true, false, false, true, DeathCause::Trap},
        TrapCase{"DeadlyHorizontalSliceCreditsTheAttacker", TrapTypes::HorizontalSlice, true, true, true, true,
                 DeathCause::Trap},
        TrapCase{"NonDeadlySparesAWalker", TrapTypes::Smash, false, false, false, false, DeathCause::Trap},
        TrapCase{"NonDeadlySparesAWalkerWithAnOldAttacker", TrapTypes::Smash, false, false, true, false,
                 DeathCause::Trap},
        TrapCase{"NonDeadlyKillsAKnockedBackCharacterAndCredits", TrapTypes::Smash, false, true, true, true,
                 DeathCause::Trap},
        TrapCase{"NonDeadlyLaserKillsAKnockedBackCharacter", TrapTypes::Laser, false, true, true, true,
                 DeathCause::Lasered},
        TrapCase{"DeadlyBurnCreditsTheAttackerOnce", TrapTypes::Burn, true, true, true, true, DeathCause::Burned}),
    [](const ::testing::TestParamInfo<TrapCase>& i) { return i.param.name; });

TEST(TrapRules, DeathCausePerType) {
  EXPECT_EQ(TrapDeathCause(TrapTypes::Burn), DeathCause::Burned);
  EXPECT_EQ(TrapDeathCause(TrapTypes::Laser), DeathCause::Lasered);
  for (TrapTypes t : {TrapTypes::CatSlice, TrapTypes::HorizontalSlice, TrapTypes::VerticalSlice, TrapTypes::Smash})
    EXPECT_EQ(TrapDeathCause(t), DeathCause::Trap);
}

// The three states in which a character is out of a hazard's reach: already out, already caught,
// or protected.
enum class Claim { Disabled, Ragdolled, Invincible };
struct ClaimCase {
  std::string name;
  Claim claim;
};
void PrintTo(const ClaimCase& c, std::ostream* os) { *os << c.name; }

class ClaimedTest : public TrapTest, public ::testing::WithParamInterface<ClaimCase> {};

// One character visits a deadly trap and then a tentacle in the given state. It has an attacker,
// so a kill that was wrongly handed out would show in the score as well as in the death list.
TEST_P(ClaimedTest, EveryHazardIgnoresClaimedCharacters) {
  // The two volumes are 15 units apart and 3 wide, so the character is in one at a time and
  // neither can hide a failure of the other.
  MakeTrap(TrapTypes::VerticalSlice, true, Vec3(10, 1, 10));
  eng::GameObject* tentacle = Volume(Vec3(10, 1, -5), Vec3(3, 3, 3), "Tentacle")->gameObject();
  tentacle->AddComponent<Tentacle>();

  PlayerState* p = Character("Claimed");
  PlayerState* attacker = Character("Attacker");
  p->attacker = attacker;
  switch (GetParam().claim) {
    case Claim::Disabled:
      p->isDisabled = true;
      break;
    case Claim::Ragdolled:
      p->isRagdoll = true;
      break;
    case Claim::Invincible:
      p->isInvincible = true;
      break;
  }
  for (const Vec3& at : {Vec3(10, 0, 10), Vec3(10, 0, -5)}) Enter(p, at);
  EXPECT_EQ(DeathsOf(p), 0);
  EXPECT_EQ(attacker->score.Value(), 0);
  // In the remaining case the test has set the ragdoll flag itself, so it says nothing about the
  // hazards.
  if (GetParam().claim != Claim::Ragdolled) {
    EXPECT_FALSE(p->isRagdoll);
  }
}

INSTANTIATE_TEST_SUITE_P(Claims, ClaimedTest,
                         ::testing::Values(ClaimCase{"Disabled", Claim::Disabled},
                                           ClaimCase{"AlreadyCaught", Claim::Ragdolled},
                                           ClaimCase{"Invincible", Claim::Invincible}),
                         [](const ::testing::TestParamInfo<ClaimCase>& i) { return i.param.name; });

TEST_F(TrapTest, TrapCheckColliderNeverSetsATrapOff) {
  MakeTrap(TrapTypes::VerticalSlice, true, Vec3(10, 1, 10));
  PlayerState* p = Character("Checker");
  // A probe collider on a child of the character: it resolves to the character, but carries "TrapCheck".
  eng::GameObject* probe = eng::GameObject::Create("Probe", p->transform());
  // The tag is what sets the probe apart. Without it a collider on a child resolves to the
  // character above it, and touching a trap with it counts as the character's own body.
  probe->SetTag(kTrapCheckTag);
  probe->transform()->SetLocalPosition(Vec3(0, 1, 0));
  probe->AddComponent<eng::SphereCollider>()->SetRadius(0.3f);
  probe->AddComponent<eng::RigidBody>()->SetKinematic(true);
  EXPECT_EQ(FindHazardVictim(probe->GetComponent<eng::SphereCollider>()), nullptr) << "it is nobody's body";
  Frames(2);
  // Just the probe is moved; the character stays in its waiting place. A death could therefore
  // come only from the trap taking the probe for the character.
  probe->transform()->SetPosition(Vec3(10, 1, 10));
  Frames(3);
  EXPECT_FALSE(p->isDisabled);
  EXPECT_EQ(DeathsOf(p), 0);
  // Without the tag the same probe kills.
  probe->SetTag("Untagged");
  // The probe is first brought back to its place above the character so that it leaves the trap.
  // The second move then makes a new entry, now without the tag.
  probe->transform()->SetPosition(Vec3(0, 1, 0) + p->transform()->position());
  Frames(3);
  probe->transform()->SetPosition(Vec3(10, 1, 10));
  Frames(3);
  EXPECT_TRUE(p->isDisabled);
}

TEST_F(TrapTest, BloodUnlessNoBlood) {
  for (bool noBlood : {false, true}) {
    GameLogic::Data().DebugBoolSettings().Set("NoBlood", noBlood);
    // Each round has its own trap, at x = 10 and x = -10, so the trap left over from the first
    // round cannot kill the second character.
    MakeTrap(TrapTypes::VerticalSlice, true, Vec3(noBlood ? -10.0f : 10.0f, 1, 10));
    PlayerState* p = Character(noBlood ? "Clean" : "Bloody");
    int spawned = 0;
    eng::GameObject* blood = nullptr;
    // Stands in for the blood effect: it counts the calls and hands back an object whose position
    // can be read after the trap has placed it.
    p->bloodVfx = [&] {
      ++spawned;
      blood = eng::GameObject::Create("Blood");
      return blood;
    };
    const Vec3 at(noBlood ? -10.0f : 10.0f, 0, 10);
    // A single frame, so the falling body has hardly moved when the blood's height of 0.5 above
    // the character is compared.
    Enter(p, at, 1);
    ASSERT_TRUE(p->isDisabled) << "noBlood " << noBlood;
    EXPECT_EQ(spawned, noBlood ? 0 : 1);
    if (!noBlood) {
      ASSERT_NE(blood, nullptr);
      const Vec3 where = blood->transform()->position();
      EXPECT_NEAR(where.y - p->transform()->position().y, 0.5f, 0.05f);
    }
  }
}

TEST_F(TrapTest, ACharacterInTwoTrapsDiesOnce) {
  // The two volumes coincide, so both traps notice the character at the same moment. The first to
  // act has to mark it as caught before the second looks at it.
  MakeTrap(TrapTypes::VerticalSlice, true, Vec3(10, 1, 10));
  MakeTrap(TrapTypes::Laser, true, Vec3(10, 1, 10));
  PlayerState* p = Character("Twice");
  PlayerState* attacker = Character("Attacker");
  p->attacker = attacker;
  // With an attacker and the hit flag set, a kill is credited, so a second death would also raise
  // the score to 2.
  p->isHit = true;
  Enter(p, Vec3(10, 0, 10));
  EXPECT_EQ(DeathsOf(p), 1);
  EXPECT_EQ(attacker->score.Value(), 1);
}

// A fire jet with firstActivation 2 and activationTime 3: out 0–2 s, grows 2–3, burns 3–6, shrinks 6–7, out 7–10,
// grows from 10.
TEST_F(TrapTest, FireJetColliderIsOnExactlyWhileTheFireIsNotOut) {
  eng::GameObject* jet = eng::GameObject::Create("Jet");
  jet->transform()->SetPosition(Vec3(5, 1, 5));
  eng::GameObject* flame = eng::GameObject::Create("Flame", jet->transform());
  // The flame starts at scale zero, which matches a jet that is out; the fire grows it from there.
  flame->transform()->SetLocalScale(Vec3(0));
  auto* sphere = jet->AddComponent<eng::SphereCollider>();
  sphere->SetRadius(1.0f);
  sphere->SetTrigger(true);
  auto* burn = jet->AddComponent<Burn>();
  burn->fire = flame;
  burn->col = sphere;
  burn->firstActivation = 2.0f;
  burn->activationTime = 3.0f;

  struct Sample {
    double at;
    bool on;
    float scale;  // < 0: not checked
  };
  // Growing and shrinking take 1 s each, so the samples in the middle, at 2.5, 6.5 and 10.5,
  // expect a scale of 0.5. A full round is 1 + 3 + 1 + 3 = 8 s, which puts the second growth at 10
  // s and makes 13.0 fall in the second burn, from 11 to 14. Keep the times ascending, since the
  // loop below can only run the clock forward.
  const std::vector<Sample> samples = {{0.5, false, 0.0f}, {1.9, false, 0.0f}, {2.5, true, 0.5f},  {3.5, true, 1.0f},
                                       {5.9, true, 1.0f},  {6.5, true, 0.5f},  {7.2, false, 0.0f}, {9.9, false, 0.0f},
                                       {10.5, true, 0.5f}, {13.0, true, 1.0f}};
  // The engine's clock may already have advanced in setup, so the sample times count from here.
  const double t0 = engine.time().time;
  for (const Sample& s : samples) {
    while (engine.time().time - t0 < s.at) Frames(1);
    EXPECT_EQ(sphere->enabled(), s.on) << "at " << s.at;
    // The scale changes by 1 per second while growing, so the tolerance of 0.05 allows the sample
    // to be 0.05 s late.
    EXPECT_NEAR(flame->transform()->localScale().x, s.scale, 0.05f) << "at " << s.at;
  }
}

TEST_F(TrapTest, FireKillsOnlyWhileLitAndNeverCredits) {
  eng::GameObject* jet = eng::GameObject::Create("Jet");
  jet->transform()->SetPosition(Vec3(5, 1, 5));
  eng::GameObject* flame = eng::GameObject::Create("Flame", jet->transform());
  flame->transform()->SetLocalScale(Vec3(0));
  auto* sphere = jet->AddComponent<eng::SphereCollider>();
  sphere->SetRadius(1.5f);
  sphere->SetTrigger(true);
  auto* burn = jet->AddComponent<Burn>();
  burn->fire = flame;
  burn->col = sphere;
  burn->firstActivation = 1.0f;
  burn->activationTime = 2.0f;
  PlayerState* p = Character("Cook");
  PlayerState* attacker = Character("Pusher");
  p->attacker = attacker;
  // These are the conditions under which a Trap would credit the attacker. The score must
  // nevertheless stay at zero, because the fire jet does not hand out credit.
  p->isHit = true;
  Enter(p, Vec3(5, 0, 5), 20);  // out: stands in the cold burner
  EXPECT_FALSE(p->isDisabled);
  // The character does not move in this step. It is already standing there when the collider is
  // switched on, so the death shows that the fire also catches whoever was inside beforehand.
  Seconds(1.5);  // the fire grows around the character
  EXPECT_TRUE(p->isDisabled);
  ASSERT_EQ(DeathsOf(p), 1);
  EXPECT_EQ(DeathOf(p)->deathCause, DeathCause::Burned);
  EXPECT_TRUE(p->isRagdoll);
  EXPECT_EQ(attacker->score.Value(), 0);
}

// The parts a cannon test looks at. The cannon component and the body are on the same ball object;
// the smoke has an object of its own.
struct CannonRig {
  Cannon* cannon;
  eng::RigidBody* ball;
  eng::ParticleSystem* smoke;
};

class CannonTest : public TrapTest {
 protected:
  CannonRig MakeCannon(const Vec3& at, float yaw) {
    eng::GameObject* ballObj = eng::GameObject::Create("Ball");
    // The rotation sets the line of fire, since a shot is pushed along the ball's forward
    // direction: yaw 0 is +z and yaw 90 is +x.
    ballObj->transform()->SetPositionAndRotation(at, eng::Euler(0, yaw, 0));
    auto* sphere = ballObj->AddComponent<eng::SphereCollider>();
    sphere->SetRadius(0.5f);
    sphere->SetTrigger(true);
    auto* rb = ballObj->AddComponent<eng::RigidBody>();
    // Without gravity the ball flies level, so a test can predict its height and does not need a
    // floor under it.
    rb->SetUseGravity(false);
    auto* smoke = eng::GameObject::Create("Smoke")->AddComponent<eng::ParticleSystem>();
    // The smoke must not start by itself, or finding it playing after a shot would prove nothing.
    smoke->params.playOnAwake = false;
    smoke->params.loop = false;
    auto* cannon = ballObj->AddComponent<Cannon>();
    cannon->cannonBall = rb;
    cannon->smokeParticles = smoke;
    return {cannon, rb, smoke};
  }
};

// The clock of the cannon stands still until the match runs. The 12 s of waiting are longer than
// one interval of 10 s, so a clock that ran early would fire during the wait or right at the
// start.
TEST_F(CannonTest, FiresEveryTriggerTimeOnlyWhileTheMatchRuns) {
  CannonRig rig = MakeCannon(Vec3(-10, 5, 10), 90);
  Frames(1);
  const Vec3 start = rig.ball->transform()->position();
  EXPECT_EQ(rig.cannon->cannonBallStartPos, start);
  Seconds(12);
  EXPECT_EQ(rig.cannon->shots(), 0) << "nothing fires before the match runs";
  EXPECT_EQ(rig.cannon->timeSinceLastActivated, 0.0f);

  GameLogic::gameRunning = true;
  // The interval is bracketed: no shot at 9.9 s and one at about 10.1 s. The two further waits of
  // 5 s bring the total to about 20.1 s, just past the second shot.
  Seconds(9.9);
  EXPECT_EQ(rig.cannon->shots(), 0);
  Seconds(0.2);
  EXPECT_EQ(rig.cannon->shots(), 1);
  EXPECT_TRUE(rig.smoke->isPlaying());
  Frames(2);
  // Pushed along its forward direction (+x for a yaw of 90).
  EXPECT_GT(rig.ball->velocity().x, 1.0f);
  EXPECT_NEAR(rig.ball->velocity().z, 0.0f, 0.1f);
  Seconds(5);
  EXPECT_GT(rig.ball->transform()->position().x, start.x + 5.0f);
  Seconds(5);
  EXPECT_EQ(rig.cannon->shots(), 2);
  GameLogic::gameRunning = false;
  // Longer than a full interval, so a cannon that kept counting after the match would have fired
  // again.
  Seconds(15);
  EXPECT_EQ(rig.cannon->shots(), 2);
}

// The ball is given a sideways speed of 3 before the shot. Firing moves it back to its start and
// adds a push along +z without clearing the speed, so both parts show up afterwards: x near 3 and
// z above 1.
TEST_F(CannonTest, FireResetsTheBallButKeepsItsVelocity) {
  CannonRig rig = MakeCannon(Vec3(-10, 5, 10), 0);
  Frames(1);
  const Vec3 start = rig.ball->transform()->position();
  rig.ball->SetVelocity(Vec3(3, 0, 0));
  Frames(10);
  rig.cannon->Fire();
  EXPECT_EQ(rig.ball->transform()->position(), start);
  Frames(1);
  EXPECT_NEAR(rig.ball->velocity().x, 3.0f, 0.2f);
  EXPECT_GT(rig.ball->velocity().z, 1.0f);
}

TEST_F(CannonTest, ABallInFlightKillsWithTheBurnedLookAsATrapDeath) {
  CannonRig rig = MakeCannon(Vec3(-10, 1, 10), 0);
  // One frame lets the cannon note the ball's start position, which Fire puts the ball back to.
  Frames(1);
  GameLogic::gameRunning = true;
  rig.cannon->Fire();
  Frames(3);
  ASSERT_TRUE(rig.cannon->isLive());
  // Into the ball's way, a little ahead of it (a shot carries it tens of units per second).
  PlayerState* p = Character("Sailor");
  // Worked out after the character is spawned, because the ball flies on during the frames that
  // takes. The -1 on y turns the height of the ball's centre into a position for the character's
  // feet.
  const Vec3 ahead = rig.ball->transform()->position() + Vec3(0, -1, 1.5f);
  Enter(p, ahead, 1);
  Seconds(0.3f);
  EXPECT_TRUE(p->isDisabled);
  EXPECT_TRUE(p->isRagdoll);
  EXPECT_TRUE(p->isBurning);  // the burned look of a Burn trap type
  ASSERT_EQ(DeathsOf(p), 1);
  // The look and the recorded cause differ on purpose here: the character burns, but the death
  // counts as Trap and not as Burned.
  EXPECT_EQ(DeathOf(p)->deathCause, DeathCause::Trap);
}

TEST_F(CannonTest, ABallAtRestIsHarmless) {
  // Resting at the muzzle before the first shot (a character spawned next to a cannon survives the countdown).
  CannonRig rig = MakeCannon(Vec3(-10, 1, 10), 0);
  Frames(1);
  PlayerState* p = Character("Sailor");
  Enter(p, Vec3(-10, 0, 10));
  EXPECT_FALSE(rig.cannon->isLive());
  EXPECT_FALSE(p->isDisabled) << "a ball that was never fired does not kill";
  EXPECT_EQ(DeathsOf(p), 0);
  // Taken out of the way before the shot, so that the ball in flight cannot kill the character
  // that is needed for the second half.
  Enter(p, Vec3(0, 0, 0));

  // Fired, then slowed down by its drag until it has come to rest.
  rig.ball->SetDrag(3.0f);
  GameLogic::gameRunning = true;
  rig.cannon->Fire();
  Frames(3);
  EXPECT_TRUE(rig.cannon->isLive());
  Seconds(5);
  // A ball is live only while it moves fast enough. This makes sure that it has really dropped
  // below the limit, so that the check on isLive tests the speed rule.
  ASSERT_LT(glm::length(rig.ball->velocity()), Cannon::kRestSpeed);
  EXPECT_FALSE(rig.cannon->isLive());
  EXPECT_LT(rig.cannon->timeSinceLastActivated, rig.cannon->triggerTime) << "no second shot yet";
  Enter(p, rig.ball->transform()->position() - Vec3(0, 1, 0));
  EXPECT_FALSE(p->isDisabled) << "a ball at rest after its shot does not kill";
  EXPECT_EQ(DeathsOf(p), 0);
}

// The sensing volume is around x = 0 and the knife around x = 10, far enough apart that a test can
// touch either one alone. The sensor starts an attack and the knife kills while it lasts, so the
// tests can follow the two steps separately.
class CrabTest : public TrapTest {
 protected:
  void SetUp() override {
    TrapTest::SetUp();
    eng::GameObject* root = eng::GameObject::Create("Crab");
    root->transform()->SetPosition(Vec3(0, 1.2f, 12));
    // Clear of the floor: only what walks or is thrown in counts.
    auto* sense = root->AddComponent<eng::BoxCollider>();
    // With its centre at y = 1.2 and a height of 1.6 the box reaches from 0.4 to 2.0, above the
    // floor.
    sense->SetSize(Vec3(6, 1.6f, 2));
    sense->SetTrigger(true);
    anim = root->AddComponent<eng::Animator>();
    // The controller declares just the attack trigger, which lets a test read whether the crab has
    // set it.
    anim->SetRuntimeAnimatorController(camera_test::StillController({{"AttackL", eng::AnimatorParameter::Trigger}}));
    knifeObj = eng::GameObject::Create("Knife");
    knifeObj->transform()->SetPosition(Vec3(10, 1.2f, 12));
    knife = knifeObj->AddComponent<eng::BoxCollider>();
    knife->SetSize(Vec3(2, 1.6f, 2));
    knife->SetTrigger(true);
    crab = root->AddComponent<Crab>();
    crab->crabAnim = anim;
    crab->knifeCol = knife;
    // Both ends are the same point, so the crab stands still and its sensor stays put unless a
    // test spreads them.
    crab->startPos = Vec3(0, 1.2f, 12);
    crab->endPos = Vec3(0, 1.2f, 12);
    Frames(1);
  }
  /// A prop on a kinematic body moved into the sensing volume.
  void PokeSensor() {
    eng::GameObject* prop = eng::GameObject::Create("Barrel");
    // Starts at z = 20, while the sensor covers z from 11 to 13, so the later move is a clean
    // entry.
    prop->transform()->SetPosition(Vec3(0, 1, 20));
    prop->AddComponent<eng::BoxCollider>()->SetSize(Vec3(0.5f));
    prop->AddComponent<eng::RigidBody>()->SetKinematic(true);
    Frames(2);
    prop->transform()->SetPosition(Vec3(0, 1, 12));
    Frames(1);
  }
  Crab* crab = nullptr;
  eng::Animator* anim = nullptr;
  eng::GameObject* knifeObj = nullptr;
  eng::BoxCollider* knife = nullptr;
};

TEST_F(CrabTest, APropInTheSensorStartsAnAttackAndTheKnifeKillsOnlyDuringIt) {
  PlayerState* early = Character("Early");
  // The first character stands in the knife's volume before any attack and must live. It remains
  // there, so the later deaths are counted for the victim alone.
  Enter(early, Vec3(10, 0, 12));
  EXPECT_FALSE(early->isDisabled) << "the knife is harmless between attacks";

  PokeSensor();
  EXPECT_TRUE(crab->isAttacking);
  EXPECT_TRUE(anim->IsTriggerSet("AttackL"));
  // Spawning and entering take three frames each, so the victim arrives while the 1 s attack is
  // still running.
  PlayerState* victim = Character("Victim");
  Enter(victim, Vec3(10, 0, 12));
  EXPECT_TRUE(victim->isDisabled);
  ASSERT_EQ(DeathsOf(victim), 1);
  EXPECT_EQ(DeathOf(victim)->deathCause, DeathCause::Trap);
  EXPECT_TRUE(victim->isRagdoll);

  Seconds(1.1);  // the 1 s attack is over
  EXPECT_FALSE(crab->isAttacking);
  EXPECT_EQ(crab->attackCooldown, 0.0f);
  PlayerState* late = Character("Late");
  Enter(late, Vec3(10, 0, 12));
  EXPECT_FALSE(late->isDisabled);
}

// The walk between -4 and 4 takes 2 s each way. After 1 s the crab must be past x = 0.5 on its way
// out; after 2.2 s it has turned, which the falling x over the next half second confirms.
TEST_F(CrabTest, WalksBetweenItsEndsAndStandsStillWhileAttacking) {
  crab->startPos = Vec3(-4, 1.2f, 12);
  crab->endPos = Vec3(4, 1.2f, 12);
  crab->moveTime = 2.0f;
  Seconds(1.0);
  const float x1 = crab->transform()->localPosition().x;
  EXPECT_GT(x1, 0.5f);
  Seconds(1.2);  // flipped at 2 s: returning towards startPos
  EXPECT_TRUE(crab->isReturning);
  const float x2 = crab->transform()->localPosition().x;
  Seconds(0.5);
  EXPECT_LT(crab->transform()->localPosition().x, x2);
  // Set directly, without the sensor, to test the standing still by itself. The position must be
  // exactly equal, so not even a slight drift is allowed.
  crab->isAttacking = true;
  const Vec3 frozen = crab->transform()->localPosition();
  Frames(10);
  EXPECT_EQ(crab->transform()->localPosition(), frozen);
}

TEST_F(TrapTest, TentacleStrikesOnItsIntervalAndItsVolumeAlwaysKills) {
  eng::BoxCollider* vol = Volume(Vec3(10, 1, -5), Vec3(3, 3, 3), "Tentacle");
  auto* anim = vol->gameObject()->AddComponent<eng::Animator>();
  anim->SetRuntimeAnimatorController(camera_test::StillController({{"Attack", eng::AnimatorParameter::Trigger}}));
  auto* tentacle = vol->gameObject()->AddComponent<Tentacle>();
  tentacle->tentacleAnim = anim;
  // As with the cannon, the interval counts match time: 9 s before the match give no strike, then
  // there is none at 3.9 s, one at 4.1 s and two at 8.1 s.
  tentacle->triggerTime = 4.0f;
  Seconds(9);
  EXPECT_EQ(tentacle->strikes(), 0);
  GameLogic::gameRunning = true;
  Seconds(3.9);
  EXPECT_EQ(tentacle->strikes(), 0);
  Seconds(0.2);
  EXPECT_EQ(tentacle->strikes(), 1);
  EXPECT_TRUE(anim->IsTriggerSet("Attack"));
  Seconds(4);
  EXPECT_EQ(tentacle->strikes(), 2);

  PlayerState* p = Character("Deckhand");
  // The next strike is not due until 12 s, so the character dies from touching the volume between
  // strikes.
  Enter(p, Vec3(10, 0, -5));
  EXPECT_TRUE(p->isDisabled);
  ASSERT_EQ(DeathsOf(p), 1);
  EXPECT_EQ(DeathOf(p)->deathCause, DeathCause::Trap);
}

TEST_F(TrapTest, ConveyorBeltCarriesWhateverStaysOnItTowardsTheEnd) {
  eng::BoxCollider* belt = Volume(Vec3(0, 0.5f, 5), Vec3(4, 1, 20), "Belt");
  eng::GameObject* end = eng::GameObject::Create("End");
  // The end point lies at z = 14, one unit inside the belt's far edge at 15, so a crate that stops
  // there is still on the belt and stops because of the end point.
  end->transform()->SetPosition(Vec3(0, 0.5f, 14));
  auto* conveyor = belt->gameObject()->AddComponent<ConveyorBelt>();
  conveyor->endPoint = end->transform();
  conveyor->speed = 2.0f;
  eng::GameObject* crate = eng::GameObject::Create("Crate");
  crate->transform()->SetPosition(Vec3(0, 0.5f, 0));
  crate->AddComponent<eng::BoxCollider>()->SetSize(Vec3(0.5f));
  // A kinematic body does not answer to forces, so the belt has to move the crate itself.
  crate->AddComponent<eng::RigidBody>()->SetKinematic(true);
  Frames(5);
  const float z0 = crate->transform()->position().z;
  Seconds(2.0);
  const float moved = crate->transform()->position().z - z0;
  // Two seconds at 2 units per second give 4 units. Some 10 units remain after that, about 5 s, so
  // the next 10 s are ample for reaching the end.
  EXPECT_NEAR(moved, 4.0f, 0.2f);
  Seconds(10.0);
  // Never beyond the end point.
  EXPECT_NEAR(crate->transform()->position().z, 14.0f, 1e-3f);
}

// `groups` matters to the Alternate type and `loopsToActivate` to LoopBased. `expect` has three
// values because the rule does: 1 for shown, 0 for hidden and -1 for no decision.
struct PropCase {
  std::string name;
  PropActivationType type;
  std::vector<int> groups;
  int loopsToActivate;
  int layoutIndex;
  int loops;
  int expect;  // -1: left as authored
};
void PrintTo(const PropCase& c, std::ostream* os) { *os << c.name; }

// The rule is a static function of its arguments, so these cases need no engine and no scene.
class PropActivatorRuleTest : public ::testing::TestWithParam<PropCase> {};

TEST_P(PropActivatorRuleTest, ShowsByLayoutGroupOrLoop) {
  const PropCase& c = GetParam();
  const std::optional<bool> show = PropActivator::Rule(c.type, c.groups, c.loopsToActivate, c.layoutIndex, c.loops);
  // An empty result means that the prop keeps its state, which is different from a decision to
  // hide it.
  if (c.expect < 0) {
    EXPECT_FALSE(show.has_value());
  } else {
    ASSERT_TRUE(show.has_value());
    EXPECT_EQ(*show, c.expect == 1);
  }
}

// Alternate shows the prop when the layout is in the groups: with {2, 4}, layouts 2 and 4 show it
// and 1 and 3 hide it. LoopBased shows it from the given loop onwards: with 2, one loop is too
// few, while 2 and 5 are enough. The AlwaysOn row has values that would hide the prop under either
// other type, so its empty result shows that they are ignored.
INSTANTIATE_TEST_SUITE_P(
    Rules, PropActivatorRuleTest,
    ::testing::Values(PropCase{"AlternateGroup1Of24", PropActivationType::Alternate, {2, 4}, 0, 1, 0, 0},
                      PropCase{"AlternateGroup2Of24", PropActivationType::Alternate, {2, 4}, 0, 2, 0, 1},
                      PropCase{"AlternateGroup3Of24", PropActivationType::Alternate, {2, 4}, 0, 3, 0, 0},
                      PropCase{"AlternateGroup4Of24", PropActivationType::Alternate, {2, 4}, 0, 4, 0, 1},
                      PropCase{"LoopBasedNotYet", PropActivationType::LoopBased, {}, 2, 1, 1, 0},
                      PropCase{"LoopBasedExactly", PropActivationType::LoopBased, {}, 2, 1, 2, 1},
                      PropCase{"LoopBasedBeyond", PropActivationType::LoopBased, {}, 2, 1, 5, 1},
                      PropCase{"AlwaysOnLeftAlone", PropActivationType::AlwaysOn, {1}, 9, 2, 0, -1}),
    [](const ::testing::TestParamInfo<PropCase>& i) { return i.param.name; });

TEST_F(TrapTest, PropActivatorAppliesToItsObject) {
  eng::GameObject* prop = eng::GameObject::Create("Barrel");
  auto* act = prop->AddComponent<PropActivator>();
  act->activationType = PropActivationType::Alternate;
  act->groupIds = {2, 4};
  // The arguments are the layout index and the number of loops played. Layout 3 is not among the
  // groups, so the prop is hidden; layout 4 brings it back, which shows that an inactive prop can
  // still be switched on.
  act->Apply(3, 0);
  EXPECT_FALSE(prop->activeSelf());
  act->Apply(4, 0);
  EXPECT_TRUE(prop->activeSelf());
  act->activationType = PropActivationType::AlwaysOn;
  // Switched off by hand first, since a prop that was already on could not show whether Apply had
  // touched it.
  prop->SetActive(false);
  act->Apply(4, 0);
  EXPECT_FALSE(prop->activeSelf()) << "AlwaysOn leaves the authored state";
}

TEST_F(TrapTest, InvinciblePassesThroughEveryHazardUnharmed) {
  MakeTrap(TrapTypes::VerticalSlice, true, Vec3(10, 1, 10));
  eng::BoxCollider* tent = Volume(Vec3(10, 1, -5), Vec3(3, 3, 3), "Tentacle");
  tent->gameObject()->AddComponent<Tentacle>();
  eng::GameObject* jet = eng::GameObject::Create("Jet");
  jet->transform()->SetPosition(Vec3(-5, 1, 5));
  eng::GameObject* flame = eng::GameObject::Create("Flame", jet->transform());
  auto* sphere = jet->AddComponent<eng::SphereCollider>();
  sphere->SetRadius(1.5f);
  sphere->SetTrigger(true);
  auto* burn = jet->AddComponent<Burn>();
  burn->fire = flame;
  burn->col = sphere;
  eng::GameObject* ballObj = eng::GameObject::Create("Ball");
  ballObj->transform()->SetPosition(Vec3(-10, 1, -5));
  auto* ball = ballObj->AddComponent<eng::SphereCollider>();
  ball->SetRadius(1.0f);
  ball->SetTrigger(true);
  ballObj->AddComponent<eng::RigidBody>()->SetUseGravity(false);
  ballObj->AddComponent<Cannon>();
  Seconds(1.5);  // the fire is lit

  PlayerState* p = Character("Hero");
  p->isInvincible = true;
  // The stops match the trap, the tentacle, the jet and the ball in that order, with y = 0 for the
  // feet. The same character visits all four, so a death at any stop fails the checks below.
  for (const Vec3& at : {Vec3(10, 0, 10), Vec3(10, 0, -5), Vec3(-5, 0, 5), Vec3(-10, 0, -5)}) Enter(p, at, 5);
  EXPECT_FALSE(p->isDisabled);
  EXPECT_FALSE(p->isRagdoll);
  EXPECT_EQ(DeathsOf(p), 0);
}

}  // namespace
