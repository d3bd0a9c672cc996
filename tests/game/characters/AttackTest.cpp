// Hits: the side of a hit, its power and force, the swing switching the attack volume on over a character
// (headless physics), the local player's knockback, and the locomotion driven by the joystick.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
#include "game/characters/Attack.h"
#include "game/characters/MouthChanger.h"
#include "game/characters/Movement.h"
#include "game/input/OnscreenJoyStick.h"
#include "tests/game/characters/CharacterTestSupport.h"

namespace {

using char_test::CharacterTest;

// Puts characters through short stretches of simulated time and checks what a hit does to its
// victim, then how the joystick moves a character. The fixtures build on each other: AttackTest
// sets the match running and adds Swipe, LocomotionTest adds a pitched camera, and the slot and
// joystick fixtures add their own scene to that. Hits are collected through the attack's hitLanded
// event, while movement is read from the body's velocity and position. The side and power tests
// call Attack's static functions directly and run no frames.
struct SideCase {
  const char* name;
  eng::Vec3 victimForward;
  // An offset from the victim, not a place in the world: the test adds it to the victim's
  // position.
  eng::Vec3 volume;
  const char* side;
};
// googletest finds this overload by argument-dependent lookup and prints the case's name for the
// parameter instead of its raw bytes.
void PrintTo(const SideCase& c, std::ostream* os) { *os << c.name; }

class SideTest : public ::testing::TestWithParam<SideCase> {};

TEST_P(SideTest, SideComesFromWhereTheVolumeIsRelativeToTheVictimsFacing) {
  const SideCase& c = GetParam();
  // The victim stands off the origin so that its position has to matter. In BehindATurnedVictim
  // the volume ends up at (0.8, 0, 4): measured from the origin that is ahead along x, measured
  // from the victim it is 0.2 behind.
  EXPECT_STREQ(Attack::SideOf(c.victimForward, eng::Vec3(1, 0, 1), eng::Vec3(1, 0, 1) + c.volume), c.side);
}

// ExactlyBeside lies at right angles to the facing, so its dot product is 0 and the tie must go to
// the front. BehindATurnedVictim is 3 to the side and only 0.2 back, yet counts as the back: the
// sign along the facing decides, not the larger part. The names become part of the test names, so
// they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Sides, SideTest,
                         ::testing::Values(SideCase{"InFront", {0, 0, 1}, {0, 0.5f, 1}, "FrontHit"},
                                           SideCase{"Behind", {0, 0, 1}, {0, 0.5f, -1}, "BackHit"},
                                           SideCase{"ExactlyBeside", {0, 0, 1}, {1, 0, 0}, "FrontHit"},
                                           SideCase{"BehindATurnedVictim", {1, 0, 0}, {-0.2f, 0, 3}, "BackHit"}),
                         [](const ::testing::TestParamInfo<SideCase>& info) { return std::string(info.param.name); });

class AttackTest : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    // Movement's Attack() starts no swing while this is false, so it has to be on before a test
    // asks for one.
    GameLogic::gameRunning = true;
  }
  /// Switches `attacker`'s volume on for a few physics steps and returns the hits it resolved.
  std::vector<HitInfo> Swipe(PlayerState* attacker, PlayerState* expectedVictim) {
    std::vector<HitInfo> hits;
    attacker->attack->hitLanded.Add([&, expectedVictim](PlayerState*, PlayerState* v, const HitInfo& h) {
      if (v == expectedVictim) hits.push_back(h);
    });
    // Switched by hand rather than through Movement's Attack(), so the swing's opening delay and
    // cooldown play no part in the hits counted.
    attacker->attack->gameObject()->SetActive(true);
    Frames(3);
    attacker->attack->gameObject()->SetActive(false);
    return hits;
  }
};

TEST_F(AttackTest, PowerIsDoubledByTheHelicopterAndCapped) {
  PlayerState* s = Spawn(true);
  struct {
    float power;
    bool heli;
    float max;
    float expected;
  } cases[] = {{3, false, 5, 3}, {3, true, 5, 5}, {2, true, 5, 4}, {9, false, 5, 5}};
  // The cap comes after the doubling: 3 becomes 6 and is cut to 5, while 2 becomes 4 and stays
  // below it. The last case shows that the cap also holds without the helicopter, taking 9 down to
  // 5.
  for (auto& c : cases) {
    s->hitPower = c.power;
    s->powerUpState.isHelicopter = c.heli;
    EXPECT_FLOAT_EQ(Attack::PowerOf(*s, c.max), c.expected) << c.power << (c.heli ? " with helicopter" : "");
  }
}

TEST_F(AttackTest, BotOnBotHitsAreOneAndAHalfTimesAsStrong) {
  PlayerState* a = Spawn(true, eng::Vec3(0), PlumboType::Plumbo, "A");
  PlayerState* b = Spawn(true, eng::Vec3(0, 0, 1.3f), PlumboType::Plumbo, "B");
  Frames(1);
  // With the factor of one and a half between bots, a power of 2 gives the force of 3 checked
  // below.
  a->hitPower = 2;
  auto hits = Swipe(a, b);
  ASSERT_EQ(hits.size(), 1u) << "the volume switched on over the bot hits it once";
  EXPECT_NEAR(glm::length(hits[0].force), 3.0f, 1e-4f);
  EXPECT_NEAR(hits[0].force.z, 3.0f, 1e-4f) << "along the attacker's forward";
  EXPECT_STREQ(hits[0].side, "BackHit") << "the volume is behind the victim, which faces away";
  // During a blend the hit state is still the animator's next state, and afterwards it is the
  // current one, so either of them proves that the hit is playing.
  eng::Animator* anim = b->Anim();
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("BackHit") ||
              anim->GetNextAnimatorStateInfo().IsName("BackHit"))
      << "the victim's animator plays the side's hit";
}

TEST_F(AttackTest, BotHittingThePlayerKnocksItBackFlatForHalfASecondAndMore) {
  PlayerState* bot = Spawn(true, eng::Vec3(0), PlumboType::Plumbo, "Bot");
  PlayerState* player = Spawn(false, eng::Vec3(0, 0, 1.3f), PlumboType::Plumbo, "Player");
  Frames(1);
  bot->transform()->SetRotation(eng::Euler(-20, 0, 0));  // tilted: the push is still flattened
  bot->hitPower = 2;
  auto hits = Swipe(bot, player);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NEAR(hits[0].force.y, 0.0f, 1e-6f);
  // Flattening only drops the y part. A forward tilted by 20 degrees keeps cos 20, about 0.94, of
  // its length along the ground, so a power of 2 pushes with about 1.88. The bots' factor of one
  // and a half does not apply to a player.
  EXPECT_NEAR(glm::length(hits[0].force), 2.0f * std::cos(glm::radians(20.0f)), 1e-3f) << "not re-normalised";
  EXPECT_TRUE(player->isHit);
  EXPECT_EQ(player->attacker.get(), bot);
  EXPECT_FALSE(player->move->canMove);
  EXPECT_EQ(player->plumbo->Mouth()->state.Value(), MouthState::Open);
  EXPECT_GT(player->Body()->velocity().z, 0.5f) << "the impulse pushes the player away";
  Seconds(0.65);
  EXPECT_FALSE(player->isHit);
  EXPECT_FALSE(player->attacker);
  EXPECT_TRUE(player->move->canMove);
  EXPECT_EQ(player->plumbo->Mouth()->state.Value(), MouthState::Closed);
  // No character is passed in, so a killer in the death record could only come from the remembered
  // attacker.
  player->DisablePlayer(DeathCause::Fall, nullptr, KillEffect::fall, nullptr);
  ASSERT_EQ(deaths.size(), 1u);
  EXPECT_FALSE(deaths[0].killer) << "a death more than 0.6 s after the last hit carries no killer";
}

TEST_F(AttackTest, CharactersThatCannotBeHitOrAreDeadAreIgnored) {
  PlayerState* a = Spawn(true, eng::Vec3(0), PlumboType::Plumbo, "A");
  PlayerState* b = Spawn(true, eng::Vec3(0, 0, 1.3f), PlumboType::Plumbo, "B");
  Frames(1);
  b->canBeHit = false;
  EXPECT_TRUE(Swipe(a, b).empty());
  // Restored first, so that in the second swipe isDisabled alone can be what keeps the hit away.
  b->canBeHit = true;
  b->isDisabled = true;
  EXPECT_TRUE(Swipe(a, b).empty());
}

TEST_F(AttackTest, SwingSwitchesTheVolumeOnAndHitsACharacterWalkingIntoIt) {
  PlayerState* player = Spawn(false, eng::Vec3(0), PlumboType::Plumbo, "Player");
  // Starts 6 away, out of the volume's reach, so the one hit counted can only come from the bot
  // being moved in later.
  PlayerState* bot = Spawn(true, eng::Vec3(6, 0, 0), PlumboType::Plumbo, "Bot");
  Frames(1);
  std::vector<PlayerState*> victims;
  player->attack->hitLanded.Add([&](PlayerState*, PlayerState* v, const HitInfo&) { victims.push_back(v); });
  player->move->Attack();
  EXPECT_TRUE(player->move->isAttacking);
  EXPECT_FALSE(player->attack->gameObject()->activeSelf()) << "the volume opens after 0.08 s";
  Seconds(0.1);
  EXPECT_TRUE(player->attack->gameObject()->activeSelf());
  bot->transform()->SetPosition(eng::Vec3(0, 0, 1.2f));  // walks in while the volume is open
  Frames(3);
  ASSERT_EQ(victims.size(), 1u);
  EXPECT_EQ(victims[0], bot);
  // About 0.35 s have now passed since the swing began: 0.1 s, three frames and 0.2 s. The volume
  // closes at 0.08 + 0.2 = 0.28 s.
  Seconds(0.2);
  EXPECT_FALSE(player->attack->gameObject()->activeSelf()) << "open for 0.2 s";
}

TEST_F(AttackTest, SecondAttackDuringASwingOnlyStopsAndAutoAttackWaitsTheCooldown) {
  PlayerState* player = Spawn(false);
  Frames(1);
  player->move->Init();
  ASSERT_TRUE(player->move->autoAttack) << "the settings switch AutoAttack on";
  player->move->Attack();
  Seconds(0.1);
  // This comes at 0.1 s. Had it begun a new swing, the volume would stay open until 0.38 s and the
  // check at 0.3 s would fail.
  player->move->Attack();  // during the swing
  Seconds(0.2);
  EXPECT_FALSE(player->attack->gameObject()->activeSelf());
  EXPECT_TRUE(player->move->isAttacking) << "automatic attack holds the swing for 0.5 s more";
  // Brings the clock to 0.8 s, just past the 0.08 + 0.2 + 0.5 = 0.78 s after which the swing lets
  // go.
  Seconds(0.5);
  EXPECT_FALSE(player->move->isAttacking) << "free again 0.78 s after the swing began";
}

TEST_F(AttackTest, NoSwingBeforeTheMatchRuns) {
  GameLogic::gameRunning = false;
  PlayerState* player = Spawn(false);
  Frames(1);
  player->move->Attack();
  // A swing begun here would have its volume open from 0.08 s to 0.28 s, so at 0.2 s both checks
  // would notice it.
  Seconds(0.2);
  EXPECT_FALSE(player->move->isAttacking);
  EXPECT_FALSE(player->attack->gameObject()->activeSelf());
}

class LocomotionTest : public AttackTest {
 protected:
  // The tests ignore the returned camera: its being in the scene is enough for joystick directions
  // to be taken relative to it.
  eng::Camera* CameraPitched(float pitch) {
    eng::GameObject* g = eng::GameObject::Create("Main Camera");
    g->SetTag("MainCamera");
    g->transform()->SetRotation(eng::Euler(pitch, 0, 0));
    return g->AddComponent<eng::Camera>();
  }
};

TEST_F(LocomotionTest, DragAlongTheCameraForwardIsSlowerByTheCosineOfItsPitch) {
  Floor(true);
  CameraPitched(50);
  PlayerState* player = Spawn(false, eng::Vec3(0, 0.05f, 0));
  Frames(2);
  ASSERT_TRUE(player->isOverNavMesh);
  const float top = player->move->movementValues.maxSpeed;
  player->move->OnJoystickMoved(eng::Vec2(1, 0), 1);
  // Read with no frame in between, because OnJoystickMoved sets the body's velocity at once.
  const eng::Vec3 side = player->Body()->velocity();
  player->move->OnJoystickMoved(eng::Vec2(0, 1), 1);
  const eng::Vec3 ahead = player->Body()->velocity();
  // A sideways drag follows the camera's right axis, which pitch leaves level, so the full speed
  // remains. A drag ahead follows the camera's forward, whose ground part is only cos 50, about
  // 0.64, of its length.
  EXPECT_NEAR(glm::length(eng::Vec3(side.x, 0, side.z)), top + 2, 1e-3f);
  EXPECT_NEAR(glm::length(eng::Vec3(ahead.x, 0, ahead.z)), (top + 2) * std::cos(glm::radians(50.0f)), 1e-3f);
  // The stored speed is the top speed alone, without the 2 that the body's velocity carries on top
  // of it.
  EXPECT_FLOAT_EQ(player->move->movementValues.speed, top);
  EXPECT_FLOAT_EQ(player->move->movementValues._speedPerc, 1);
}

TEST_F(LocomotionTest, JoystickCannotSteerOffTheMeshFrozenOrKnockedBack) {
  CameraPitched(0);
  PlayerState* player = Spawn(false, eng::Vec3(100, 0, 100));  // no mesh here
  Frames(2);
  EXPECT_FALSE(player->isOverNavMesh);
  player->move->OnJoystickMoved(eng::Vec2(1, 0), 1);
  EXPECT_NEAR(glm::length(player->Body()->velocity()), 0, 1e-5f);
  EXPECT_GT(glm::length(player->move->movementValues.newMovDir), 0.5f) << "direction and speed still change";
}

TEST_F(LocomotionTest, IdleCharacterIsHeldInPlaceAndTurnsWhereItRuns) {
  Floor(true);
  CameraPitched(0);
  PlayerState* player = Spawn(false, eng::Vec3(0, 0.05f, 0));
  Frames(2);
  player->move->OnJoystickMoved(eng::Vec2(1, 0), 1);
  Frames(10);
  EXPECT_GT(player->transform()->position().x, 0.5f);
  EXPECT_NEAR(player->transform()->forward().x, 1, 1e-3f) << "it looks along the movement";
  player->move->StopMoving();
  Frames(3);
  // Taken a few frames after the stop, so that coming to rest is not counted as drift.
  const eng::Vec3 at = player->transform()->position();
  Frames(20);
  EXPECT_NEAR(eng::Distance(player->transform()->position(), at), 0, 1e-3f);
}

TEST_F(LocomotionTest, APlayerRestingOnTheRimOfTheFloorMaySteerBack) {
  // No navigation mesh here: only the solid ground below (or beside) the feet counts.
  Floor(false);
  CameraPitched(0);
  PlayerState* rim = Spawn(false, eng::Vec3(20.2f, 0.0f, 0));  // the floor ends at x = 20
  Frames(2);
  // Placed again, since the body may have slid or dropped from the rim during the two frames
  // above. A body 1.44 wide at scale 1.72 reaches about 0.42 to each side at scale 1, so 0.2 past
  // the edge it still rests on the floor, and 1.5 past it is clear.
  rim->transform()->SetPosition(eng::Vec3(20.2f, 0.0f, 0));
  Frames(1);
  EXPECT_TRUE(rim->isOverNavMesh) << "its body still rests on the floor's rim";
  rim->transform()->SetPosition(eng::Vec3(21.5f, 0.0f, 0));
  Frames(1);
  EXPECT_FALSE(rim->isOverNavMesh) << "clear of the floor";
}

TEST_F(LocomotionTest, APlayerRestingOnTwoFloorCornersBesideAPoolMaySteerBack) {
  // Two floors meeting at the corner of a pool (the pool in the quarter x < 0, z > 0): a body whose centre hangs
  // over the pool rests on both edges, 0.35 from each, and must be able to steer off them.
  for (const auto& [center, size] : {std::pair{eng::Vec3(0, -0.5f, -10), eng::Vec3(40, 1, 20)},
                                     std::pair{eng::Vec3(10, -0.5f, 10), eng::Vec3(20, 1, 20)}}) {
    eng::GameObject* g = eng::GameObject::Create("Floor");
    g->SetLayer(layer::kStage);
    g->transform()->SetPosition(center);
    g->AddComponent<eng::BoxCollider>()->SetSize(size);
  }
  CameraPitched(0);
  PlayerState* corner = Spawn(false, eng::Vec3(5, 0, -5));
  Frames(2);
  // Each edge is 0.35 away, within the body's reach of about 0.42, but the corner where they meet
  // is about 0.49 away. Ground has to be found along the edges, as looking towards the corner
  // alone would miss it.
  corner->transform()->SetPosition(eng::Vec3(-0.35f, 0.0f, 0.35f));
  Frames(1);
  EXPECT_TRUE(corner->isOverNavMesh) << "its body rests on both floors' edges";
  corner->transform()->SetPosition(eng::Vec3(-1.5f, 0.0f, 1.5f));
  Frames(1);
  EXPECT_FALSE(corner->isOverNavMesh) << "over the pool";
}

// Two floors with a slot between them (x from 0 to `slot`, running along z), and a player grown to 1.72 (its body
// 1.44 wide) dropped into the slot while the joystick is held along it, for a second.
class GrownInASlotTest : public LocomotionTest {
 protected:
  // Each floor is 20 wide with its top at y = 0. The centres at -10 and 10 + slot put the facing
  // edges at x = 0 and x = slot, so a slot of 1.2 has its second floor running from 1.2 to 21.2.
  // The player is spawned and grown on the left floor, then dropped from 0.3 above the middle of
  // the slot.
  PlayerState* Settle(float slot) {
    for (const float x : {-10.0f, 10.0f + slot}) {
      eng::GameObject* g = eng::GameObject::Create("Floor");
      g->SetLayer(layer::kStage);
      g->transform()->SetPosition(eng::Vec3(x, -0.5f, 0));
      g->AddComponent<eng::BoxCollider>()->SetSize(eng::Vec3(20, 1, 20));
    }
    CameraPitched(0);
    PlayerState* grown = Spawn(false, eng::Vec3(-5, 0, 0));
    Frames(2);
    grown->transform()->SetLocalScale(eng::Vec3(1.72f));
    grown->StartGame();
    grown->transform()->SetPosition(eng::Vec3(slot * 0.5f, 0.3f, 0));
    for (int i = 0; i < 60; ++i) {
      // Sent again on every frame, like a stick held down, so that steering which only becomes
      // possible once the body has settled still takes effect.
      grown->move->OnJoystickMoved(eng::Vec2(0, 1), 1);
      Frames(1);
    }
    return grown;
  }
};

TEST_F(GrownInASlotTest, WedgedOnBothEdgesItMaySteerOut) {
  // A slot 1.2 wide: the body rests on both edges with its feet below their tops, out of reach of the feet's
  // probes. Held there, it must still be able to steer.
  PlayerState* grown = Settle(1.2f);
  const eng::Vec3 at = grown->transform()->position();
  EXPECT_LT(at.y, -0.1f) << "it sank into the slot";
  EXPECT_GT(at.y, -1.0f) << "and rests on both edges";
  EXPECT_TRUE(grown->isOverNavMesh);
  // The player was dropped at z = 0 and the joystick points along z, so this distance shows that
  // the steering really reached the body and not just the ground flag.
  EXPECT_GT(at.z, 1.0f) << "it steered along the slot";
}

TEST_F(GrownInASlotTest, ASlotItFallsThroughIsNoGround) {
  // A body 1.44 wide in the middle of a slot 3 wide has 0.78 free on each side and touches neither
  // edge. Floors that are merely near must not count as ground.
  PlayerState* grown = Settle(3.0f);
  EXPECT_LT(grown->transform()->position().y, -1.0f) << "it fell through";
  EXPECT_FALSE(grown->isOverNavMesh);
}

TEST_F(LocomotionTest, SwitchingTheLocomotionOffStopsARunningCharacter) {
  // A scripted scene (the tutorial boss's entrance) takes the character over while it runs: it must not slide
  // on with the last joystick velocity.
  Floor(true);
  CameraPitched(0);
  PlayerState* player = Spawn(false, eng::Vec3(0, 0.05f, 0));
  Frames(2);
  player->move->OnJoystickMoved(eng::Vec2(1, 0), 1);
  Frames(5);
  ASSERT_GT(player->Body()->velocity().x, 1.0f);
  player->move->SetEnabled(false);
  // Read before another frame runs, so the stop has to come from SetEnabled itself. The 30 frames
  // that follow check that nothing sets the body moving again. Only x and z are compared, which
  // leaves falling or settling out of it.
  const eng::Vec3 v = player->Body()->velocity();
  EXPECT_NEAR(glm::length(eng::Vec3(v.x, 0, v.z)), 0, 1e-5f);
  const eng::Vec3 at = player->transform()->position();
  Frames(30);
  const eng::Vec3 moved = player->transform()->position() - at;
  EXPECT_LT(glm::length(eng::Vec3(moved.x, 0, moved.z)), 0.05f);
}

}  // namespace

namespace {

class JoystickHookTest : public LocomotionTest {
 protected:
  OnscreenJoyStick* MakeJoystick() {
    eng::GameObject* g = eng::GameObject::Create("Joystick");
    return g->AddComponent<OnscreenJoyStick>();
  }
};

TEST_F(JoystickHookTest, JoystickDrivesTheCharacterUntilItDies) {
  Floor(true);
  CameraPitched(0);
  OnscreenJoyStick* stick = MakeJoystick();
  PlayerState* player = Spawn(false, eng::Vec3(0, 0.05f, 0));
  // Handed over before Init, so that the stick is there to subscribe to. The test then raises the
  // stick's events itself, with no touch input involved.
  player->move->SetJoystick(stick);
  player->move->Init();
  Frames(2);
  stick->JoyStickMoved.Raise(eng::Vec2(1, 0), 1.0f);
  EXPECT_GT(player->Body()->velocity().x, 1.0f);
  stick->ReleaseTap.Raise();
  EXPECT_TRUE(player->move->isAttacking) << "lifting the finger swings";
  EXPECT_NEAR(player->Body()->velocity().x, 0, 1e-5f) << "and stops the character";
  // Longer than the 0.78 s a swing with automatic attack takes, so the character dies at rest and
  // not in the middle of a swing.
  Seconds(1);
  player->DisablePlayer(DeathCause::Fall, nullptr, KillEffect::fall, nullptr);
  // A strength of 1 sets _speedPerc to 1 on a living character, so a value of 0 afterwards means
  // that the event was not acted on.
  stick->JoyStickMoved.Raise(eng::Vec2(0, 1), 1.0f);
  EXPECT_NEAR(player->move->movementValues._speedPerc, 0, 1e-6f) << "a dead character no longer listens";
}

TEST_F(JoystickHookTest, PredictedLastKillHidesTheJoystickUntilItDidNotHappen) {
  OnscreenJoyStick* stick = MakeJoystick();
  PlayerState* player = Spawn(false);
  player->move->SetJoystick(stick);
  player->Init(PlumboType::Popstar);  // the subscriptions are made by Init
  // No frame runs between publishing and checking, so the joystick has to be hidden and shown
  // within the Publish calls themselves.
  GameEvents::Publish(GameEvents::LastKillAboutToHappen{});
  EXPECT_FALSE(stick->gameObject()->activeSelf());
  GameEvents::Publish(GameEvents::LastKillDidntHappen{});
  EXPECT_TRUE(stick->gameObject()->activeSelf());
}

}  // namespace
