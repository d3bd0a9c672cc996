// The physics notification relays, the collision manager and the shock wave, in a headless scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/SpriteRenderer.h"
#include "game/characters/PlayerState.h"
#include "game/core/GameLogic.h"
#include "game/core/Timer.h"
#include "game/stages/ColliderTriggerReporter3D.h"
#include "game/stages/CollisionManager.h"
#include "game/stages/ShockWave.h"
#include "tests/game/characters/CharacterTestSupport.h"

namespace {

using eng::Vec3;

// The helpers make a trigger box that reports, a kinematic sphere to move through it, and a bare
// character. Tests place things apart, run some frames, move one into the other and compare what
// the shared events or the collision manager recorded.
class RelaysTest : public char_test::CharacterTest {
 protected:
  void SetUp() override {
    char_test::CharacterTest::SetUp();
    // The events are static and shared by all reporters, so they are reset before a test
    // subscribes and again after it; otherwise a handler that captured a finished test's locals
    // could be called.
    ColliderTriggerReporter3D::InitStaticEvents();
  }
  void TearDown() override {
    // Reset before the base tears the scene down, so that anything raised while objects go away no
    // longer reaches the test's handlers.
    ColliderTriggerReporter3D::InitStaticEvents();
    char_test::CharacterTest::TearDown();
  }
  /// A trigger box with a reporter.
  eng::GameObject* Reporter(const Vec3& at, const Vec3& size, const std::string& tag = "Untagged") {
    eng::GameObject* g = eng::GameObject::Create("Reporter");
    g->SetTag(tag);
    g->transform()->SetPosition(at);
    auto* box = g->AddComponent<eng::BoxCollider>();
    box->SetSize(size);
    box->SetTrigger(true);
    g->AddComponent<ColliderTriggerReporter3D>();
    return g;
  }
  /// A kinematic sphere moved around by the test.
  eng::GameObject* Mover(const Vec3& at, const char* name = "Mover") {
    eng::GameObject* g = eng::GameObject::Create(name);
    g->transform()->SetPosition(at);
    g->AddComponent<eng::SphereCollider>()->SetRadius(0.4f);
    // The body sits on the mover because the reporter's box has none. Being kinematic, the sphere
    // stays where the test puts it instead of falling.
    g->AddComponent<eng::RigidBody>()->SetKinematic(true);
    return g;
  }
  /// A character whose collider sits on its registered object itself (what the collision manager looks up).
  PlayerState* FlatCharacter(const Vec3& at, const char* name) {
    eng::GameObject* g = eng::GameObject::Create(name);
    g->transform()->SetPosition(at);
    g->AddComponent<eng::SphereCollider>()->SetRadius(0.4f);
    auto* rb = g->AddComponent<eng::RigidBody>();
    // There is no floor in these tests, so gravity would pull the character out of the wave's
    // height.
    rb->SetUseGravity(false);
    auto* p = g->AddComponent<PlayerState>();
    // Adding PlayerState is enough to register the character under its own object. The check fails
    // here, close to the cause, if that stops being so; the wave tests would otherwise just see no
    // pushes.
    EXPECT_EQ(GameLogic::currentPlayers.Find(g), p);
    return p;
  }
};

// The box reaches 1 unit from its centre and the sphere 0.4, so at x = 10 the mover is well
// outside. One pass in and out must give exactly one enter and one exit, in that order, however
// many frames it stays.
TEST_F(RelaysTest, ReporterRaisesTheSharedEventsWithItsOwnObject) {
  std::vector<std::string> log;
  auto enter = ColliderTriggerReporter3D::TriggerEnterEvent.Subscribe(
      [&](eng::GameObject* r, eng::Collider* c) { log.push_back("enter " + r->name() + " " + c->name()); });
  auto exit = ColliderTriggerReporter3D::TriggerExitEvent.Subscribe(
      [&](eng::GameObject* r, eng::Collider* c) { log.push_back("exit " + r->name() + " " + c->name()); });
  int stays = 0;
  auto stay = ColliderTriggerReporter3D::TriggerStayEvent.Subscribe([&](eng::GameObject*, eng::Collider*) { ++stays; });
  Reporter(Vec3(0, 5, 0), Vec3(2));
  eng::GameObject* mover = Mover(Vec3(10, 5, 0));
  // Two frames outside come first, so that the enter is caused by the move and not by the objects
  // starting out together.
  Frames(2);
  mover->transform()->SetPosition(Vec3(0, 5, 0));
  Frames(5);
  mover->transform()->SetPosition(Vec3(10, 5, 0));
  Frames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"enter Reporter Mover", "exit Reporter Mover"}));
  // Five frames are spent inside, but only three stays are demanded, as a frame may go to the
  // enter or to the delay of the physics step.
  EXPECT_GE(stays, 3);
}

// The ground's top is at y = 0.5 and the ball's underside starts at 1.5, so the ball falls one
// unit and lands within the time given. A single entry is expected: lying on the ground must not
// count as another hit.
TEST_F(RelaysTest, ReporterRelaysCollisions) {
  std::vector<std::string> log;
  auto enter =
      ColliderTriggerReporter3D::CollisionEnterEvent.Subscribe([&](eng::GameObject* r, const eng::Collision* c) {
        log.push_back(r->name() + " hit by " + c->collider->name());
      });
  eng::GameObject* ground = eng::GameObject::Create("Ground");
  ground->AddComponent<eng::BoxCollider>()->SetSize(Vec3(10, 1, 10));
  ground->AddComponent<ColliderTriggerReporter3D>();
  eng::GameObject* ball = eng::GameObject::Create("Ball");
  ball->transform()->SetPosition(Vec3(0, 2, 0));
  ball->AddComponent<eng::SphereCollider>()->SetRadius(0.5f);
  ball->AddComponent<eng::RigidBody>();
  Seconds(1.5);
  EXPECT_EQ(log, (std::vector<std::string>{"Ground hit by Ball"}));
}

TEST_F(RelaysTest, EventsCanBeRaisedWithoutSubscribers) {
  ColliderTriggerReporter3D::TriggerEnterEvent.Raise(nullptr, nullptr);
  ColliderTriggerReporter3D::CollisionExitEvent.Raise(nullptr, nullptr);
  // The test subscribes nothing, yet the count is 1: after a reset the event already holds one
  // entry. Code that counts subscribers has to allow for it.
  EXPECT_EQ(ColliderTriggerReporter3D::TriggerEnterEvent.count(), 1u);
}

// Adds a complete wave to the relay helpers. The path under test runs from the wave's tagged
// volume through its reporter and the shared events to the collision manager, which looks up the
// character and pushes it.
class ShockWaveTest : public RelaysTest {
 protected:
  /// A wave owned by `owner` centred at `at`, with its volume on a tagged child.
  ShockWave* Wave(const Vec3& at, PlayerState* owner, const std::string& tag = "ShockWave") {
    eng::GameObject* g = eng::GameObject::Create("Wave");
    g->transform()->SetPosition(at);
    auto* timer = g->AddComponent<Timer>();
    auto* wave = g->AddComponent<ShockWave>();
    wave->timer = timer;
    wave->sr = g->AddComponent<eng::SpriteRenderer>();
    wave->color = eng::Color(1, 0.5f, 0, 1);
    // Called last, after the timer, sprite and colour have been assigned. The 2.0 is the value
    // that enters the radius, giving 1 + 1 * 2 = 3.
    wave->Reset(2.0f, owner);
    eng::GameObject* vol = Reporter(at, Vec3(6, 2, 6), tag);
    // As a child the volume moves and scales with the wave and goes away with it. Both are at the
    // same point, so it stays centred.
    vol->transform()->SetParent(g->transform(), true);
    return wave;
  }
};

TEST_F(ShockWaveTest, ResetSizesTheWaveAndItGrowsFadesAndEnds) {
  ShockWave* wave = Wave(Vec3(0, 1, 0), nullptr);
  EXPECT_FLOAT_EQ(wave->Rad, 1.0f + 1.0f * 2.0f);
  // The wave destroys its own object, so the raw pointer must not be used after the end; this
  // reference can still be asked whether the object is alive.
  eng::Ref<eng::GameObject> obj(wave->gameObject());
  Frames(1);
  const float early = wave->transform()->localScale().x;
  Seconds(0.24);
  const float mid = wave->transform()->localScale().x;
  const float r = wave->timer->Ratio();
  // The same curve value drives size and fade. With a radius of 3, a value of 0.5 would give a
  // scale of 0.5 * 3 * 2 = 3 and an alpha of 0.5.
  const float c = wave->ShockCurve(r);
  EXPECT_NEAR(mid, c * wave->Rad * 2.0f, 1e-4f);
  EXPECT_GT(mid, early);
  EXPECT_NEAR(wave->sr->color.a, 1.0f - c, 1e-4f);
  Seconds(0.3);
  EXPECT_FALSE(obj.alive()) << "destroyed after its duration";
}

TEST_F(ShockWaveTest, PushesOtherCharactersAwayButNeverItsOwner) {
  eng::GameObject* mgrObj = eng::GameObject::Create("CollisionManager");
  auto* mgr = mgrObj->AddComponent<CollisionManager>();
  PlayerState* owner = FlatCharacter(Vec3(0, 1, 0), "Owner");
  PlayerState* other = FlatCharacter(Vec3(20, 1, 0), "Other");
  Frames(2);
  Wave(Vec3(0, 1, 0), owner);
  Frames(2);
  EXPECT_EQ(mgr->pushes, 0) << "the owner inside its own wave is not pushed";
  // Moved 1.5 along x and z and set one unit higher than the wave's centre. The height is there to
  // show that it is dropped: the push must be level, with equal x and z of 5 / sqrt(2), about
  // 3.54.
  other->transform()->SetPosition(Vec3(1.5f, 2.0f, 1.5f));
  Frames(2);
  // Two frames have run with the character inside, so a count of 1 means that it is pushed on
  // entering and not again while it stays.
  ASSERT_EQ(mgr->pushes, 1);
  EXPECT_NEAR(mgr->lastPush.y, 0.0f, 1e-6f);
  EXPECT_NEAR(eng::Magnitude(mgr->lastPush), 5.0f, 1e-4f);
  EXPECT_GT(mgr->lastPush.x, 0.0f);
  EXPECT_NEAR(mgr->lastPush.x, mgr->lastPush.z, 1e-4f);
  // Checks that the push reaches the rigid body and is not merely recorded by the manager.
  EXPECT_GT(other->Body()->velocity().x, 1.0f);
}

TEST_F(ShockWaveTest, UntaggedVolumesAndNonCharactersAreIgnored) {
  auto* mgr = eng::GameObject::Create("CollisionManager")->AddComponent<CollisionManager>();
  PlayerState* other = FlatCharacter(Vec3(20, 1, 0), "Other");
  // The volume has a reporter and raises events like a real wave; the tag alone differs, so the
  // tag is what must stop the push.
  Wave(Vec3(0, 1, 0), nullptr, "Untagged");
  eng::GameObject* rock = Mover(Vec3(-20, 1, 0), "Rock");
  Frames(2);
  other->transform()->SetPosition(Vec3(1, 1, 0));
  rock->transform()->SetPosition(Vec3(-1, 1, 0));
  Frames(3);
  EXPECT_EQ(mgr->pushes, 0);
  // This second wave does carry the tag. It lies 30 units away from the first, so the rock is the
  // only thing that enters it and the character cannot cause a push.
  Wave(Vec3(0, 1, 30), nullptr);
  Frames(1);
  rock->transform()->SetPosition(Vec3(0, 1, 30));
  Frames(3);
  EXPECT_EQ(mgr->pushes, 0) << "a collider that is no character";
}

}  // namespace
