/*
 * Runs small physics scenes and checks how rigid bodies move, collide, rest and log. Each test
 * declares a World before it creates objects, because the Ball and Box helpers take no world
 * argument. The test then advances time with Step and reads back transforms, velocities, ray hits
 * or the event log of a Recorder component. Changes made through a component or a transform are
 * checked after a following step, so the order of setup, step and check matters. Expected values
 * come from kDt, the length of one step, which is 0.02 s.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsTestUtil.h"

using namespace eng;
using namespace physics_test;

namespace {

// Gravity and angular drag are switched off so that a velocity change can be traced to what the
// test itself applies. The body starts at the origin, so a scene with something else there must
// move it before the first step.
RigidBody* FloatingBody(float mass) {
  GameObject* g = Ball("body", {0, 0, 0}, 0.5f);
  auto* rb = g->GetComponent<RigidBody>();
  rb->SetMass(mass);
  rb->SetUseGravity(false);
  rb->SetAngularDrag(0);
  return rb;
}

TEST(RigidBody, ForceModesChangeVelocityAsDocumented) {
  struct Case {
    ForceMode mode;
    float mass;
    float expectedDv;  // for a push of 10 along x, after one step of kDt
  };
  // With a step of 0.02 s the rows expect 0.1, 0.2, 5, 10 and 0.4. Force and Acceleration are
  // multiplied by the step length, while Force and Impulse are divided by the mass. The last row
  // repeats Force with a light body to show that the mass really divides.
  const Case cases[] = {
      {ForceMode::Force, 2.0f, 10 * kDt / 2},    {ForceMode::Acceleration, 2.0f, 10 * kDt},
      {ForceMode::Impulse, 2.0f, 10.0f / 2},     {ForceMode::VelocityChange, 2.0f, 10.0f},
      {ForceMode::Force, 0.5f, 10 * kDt / 0.5f},
  };
  for (const Case& c : cases) {
    // A fresh World for each row keeps the bodies of earlier rows, all created at the origin, out
    // of this one.
    World w;
    RigidBody* rb = FloatingBody(c.mass);
    w.Step();
    rb->AddForce({10, 0, 0}, c.mode);
    w.Step();
    EXPECT_NEAR(rb->velocity().x, c.expectedDv, 1e-4f) << "mode " << int(c.mode) << " mass " << c.mass;
    w.Step();  // a continuous force acts for one step only
    EXPECT_NEAR(rb->velocity().x, c.expectedDv, 1e-4f);
  }
}

TEST(RigidBody, DragScalesVelocityEachStep) {
  for (float drag : {0.0f, 1.0f, 5.0f, 100.0f}) {
    World w;
    RigidBody* rb = FloatingBody(1);
    rb->SetDrag(drag);
    rb->SetVelocity({4, 0, 0});
    w.Step();
    // The factor for drag 5 is 1 - 5 * 0.02 = 0.9, so the speed goes from 4 to 3.6 and then 3.24.
    // For drag 100 the raw factor would be -1. The clamp to 0 means such a body stops instead of
    // reversing.
    float k = std::max(0.0f, 1 - drag * kDt);
    EXPECT_NEAR(rb->velocity().x, 4 * k, 1e-4f) << "drag " << drag;
    w.Step();
    EXPECT_NEAR(rb->velocity().x, 4 * k * k, 1e-4f) << "drag " << drag;
  }
}

TEST(RigidBody, GravityMovesFreeBodiesOnly) {
  World w;
  RigidBody* falling = Ball("falling", {0, 10, 0}, 0.5f)->GetComponent<RigidBody>();
  RigidBody* floating = Ball("floating", {5, 10, 0}, 0.5f)->GetComponent<RigidBody>();
  floating->SetUseGravity(false);
  RigidBody* kinematic = Ball("kinematic", {10, 10, 0}, 0.5f, true)->GetComponent<RigidBody>();
  w.Step(25);  // 0.5 s
  // The closed formula gives a fall of about 1.23 m. Integrating in 25 discrete steps gives a
  // slightly different distance, which the tolerance of 0.1 allows for.
  EXPECT_NEAR(falling->transform()->position().y, 10 - 0.5f * 9.81f * 0.25f, 0.1f);
  EXPECT_NEAR(falling->velocity().y, -9.81f * 0.5f, 0.05f);
  EXPECT_FLOAT_EQ(floating->transform()->position().y, 10);
  EXPECT_FLOAT_EQ(kinematic->transform()->position().y, 10);
}

TEST(RigidBody, MovingTheTransformTeleportsTheBody) {
  World w;
  RigidBody* rb = FloatingBody(1);
  rb->SetVelocity({1, 0, 0});
  // Five steps carry the body 0.1 along x, so a position left over from before the teleport would
  // show up in the x check below.
  w.Step(5);
  rb->transform()->SetPosition({0, 20, 0});
  rb->transform()->SetRotation(Euler(0, 90, 0));
  w.Step();
  EXPECT_NEAR(rb->transform()->position().x, 1 * kDt, 1e-4f);
  EXPECT_NEAR(rb->transform()->position().y, 20, 1e-4f);
  EXPECT_NEAR(rb->velocity().x, 1, 1e-4f) << "a teleport keeps the velocity";
  EXPECT_LT(AngleBetween(rb->transform()->rotation(), Euler(0, 90, 0)), 0.5f);
  // The ray starts 10 above the new place and shows that the collision shape moved too, not just
  // the transform.
  auto hit = Physics::Raycast({0, 30, 0}, {0, -1, 0}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->rigidbody(), rb);
}

TEST(RigidBody, BodiesRestOnStaticFloorAndReportContacts) {
  World w;
  // The floor is 1 high and centred at -0.5, so its top lies at y = 0 and a ball of radius 0.5
  // rests with its centre at 0.5.
  Box("floor", {0, -0.5f, 0}, {20, 1, 20});
  GameObject* ball = Ball("ball", {0, 2, 0}, 0.5f);
  auto* rec = ball->AddComponent<Recorder>();
  w.Step(150);
  EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.05f);
  // A dropped ball may bounce a little: enters and exits alternate, and the resting state is "in contact".
  ASSERT_FALSE(rec->log.empty());
  for (size_t i = 0; i < rec->log.size(); ++i)
    EXPECT_EQ(rec->log[i], i % 2 == 0 ? "CollisionEnter:floor" : "CollisionExit:floor") << i;
  EXPECT_EQ(rec->log.back(), "CollisionEnter:floor");
  // Five entries allow the first touch plus two bounces, each bounce adding an exit and an enter.
  EXPECT_LE(rec->log.size(), 5u);
  ASSERT_FALSE(rec->collisions[0].contacts.empty());
  const ContactPoint& cp = rec->collisions[0].contacts[0];
  EXPECT_NEAR(cp.point.y, 0.0f, 0.05f);
  EXPECT_GT(cp.normal.y, 0.9f) << "the normal points from the floor towards the ball";
  EXPECT_TRUE(ball->GetComponent<RigidBody>()->IsSleeping()) << "a resting body falls asleep";
  // The body is asleep here, so the impulse also has to wake it before the exit can be reported.
  ball->GetComponent<RigidBody>()->AddForce({0, 500, 0}, ForceMode::Impulse);
  w.Step(5);
  EXPECT_EQ(rec->log.back(), "CollisionExit:floor");
}

TEST(RigidBody, KinematicMovePositionPushesDynamicBodies) {
  World w;
  GameObject* pusher = Box("pusher", {0, 0, 0}, {1, 1, 1});
  auto* kin = pusher->AddComponent<RigidBody>();
  kin->SetKinematic(true);
  RigidBody* ball = FloatingBody(1);
  // The ball is moved away from the origin before the first step, since it would otherwise start
  // inside the pusher. Its near side is then at 1.1 and the pusher's face at 0.5, which leaves a
  // gap of 0.6.
  ball->transform()->SetPosition({1.6f, 0, 0});
  w.Step();
  for (int i = 1; i <= 30; ++i) {
    // Each step moves the target 0.05 further, so the pusher sweeps to 1.5 in 30 steps instead of
    // jumping into the ball. Its face ends at 2.0, and the ball's centre must lie beyond that.
    kin->MovePosition({i * 0.05f, 0, 0});
    w.Step();
  }
  EXPECT_NEAR(pusher->transform()->position().x, 1.5f, 1e-4f);
  EXPECT_GT(ball->transform()->position().x, 2.0f);
}

TEST(RigidBody, FrozenRotationStaysUpright) {
  World w;
  // The slope of 20 degrees gives the capsule a reason to tip over, so an unchanged rotation shows
  // that the freeze works.
  Box("ramp", {0, -0.5f, 0}, {20, 1, 20})->transform()->SetRotation(Euler(0, 0, 20));
  GameObject* g = GameObject::Create("capsule");
  g->transform()->SetPosition({0, 2, 0});
  g->AddComponent<CapsuleCollider>();
  auto* rb = g->AddComponent<RigidBody>();
  rb->SetFreezeRotation(true);
  w.Step(100);
  EXPECT_LT(AngleBetween(g->transform()->rotation(), Identity()), 0.1f);
}

TEST(RigidBody, ScalingRescalesColliders) {
  World w;
  GameObject* box = Box("crate", {0, 0, 0}, {1, 1, 1});
  w.Step();
  // The ray ends at y = 0.6, just above the unit box's top at 0.5. At scale 3 the top is at 1.5,
  // so the same ray hits after 0.5.
  EXPECT_FALSE(Physics::Raycast({0, 2, 0}, {0, -1, 0}, 1.4f));
  box->transform()->SetLocalScale({3, 3, 3});
  w.Step();
  auto hit = Physics::Raycast({0, 2, 0}, {0, -1, 0}, 1.4f);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 0.5f, 1e-3f);
}

TEST(RigidBody, InvalidShapesLogAndCollideWithNothing) {
  World w;
  int warnings = 0;
  // The listener captures a local by reference and must be removed before the test returns.
  int id = eng::log::AddListener(eng::log::Level::Warning, [&](eng::log::Level, const std::string&) { ++warnings; });
  Box("flat", {0, 0, 0}, {0, 1, 1});
  GameObject* s = GameObject::Create("sphere");
  s->AddComponent<SphereCollider>()->SetRadius(-1);
  s->AddComponent<RigidBody>();
  GameObject* m = GameObject::Create("mesh");
  // The third index is 7 but there are only two vertices. Together with the box of zero width and
  // the sphere of negative radius, this makes three bad shapes, each expected to cause at least
  // one warning.
  m->AddComponent<MeshCollider>()->SetMesh({{0, 0, 0}, {1, 0, 0}}, {0, 1, 7});
  w.Step(10);
  eng::log::RemoveListener(id);
  EXPECT_GE(warnings, 3);
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 3).empty());
  EXPECT_TRUE(IsFinite(s->transform()->position()));
}

TEST(RigidBody, MeshColliderIsSolidGround) {
  World w;
  GameObject* g = GameObject::Create("terrain");
  // Two triangles share a diagonal and cover a 10 by 10 square at y = 0. Both are wound the same
  // way.
  g->AddComponent<MeshCollider>()->SetMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 2, 1, 0, 3, 2});
  GameObject* ball = Ball("ball", {0, 1, 0}, 0.5f);
  w.Step(100);
  EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.05f);
  // The ray goes down at x = 2, z = 2, clear of the ball at the origin, so the terrain is the
  // first thing it can hit.
  auto hit = Physics::Raycast({2, 5, 2}, {0, -1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->name(), "terrain");
}

}  // namespace

namespace {

TEST(RigidBody, RunningOnTheFloorIsOneContact) {
  World w;
  Box("floor", {0, -0.5f, 0}, {100, 1, 100});
  GameObject* g = GameObject::Create("runner");
  // The capsule is 1.8 high, so its lower end starts 0.1 above the floor and its centre settles at
  // 0.9.
  g->transform()->SetPosition({0, 1, 0});
  auto* cap = g->AddComponent<CapsuleCollider>();
  cap->SetRadius(0.4f);
  cap->SetHeight(1.8f);
  auto* rb = g->AddComponent<RigidBody>();
  rb->SetFreezeRotation(true);
  auto* rec = g->AddComponent<Recorder>();
  for (int i = 0; i < 300; ++i) {
    // The run speed is set again before each step, but the vertical speed is passed through so
    // that gravity and the floor still act on it. The run covers 3 * 300 * 0.02 = 18 m, well
    // within the floor's 50 m on that side.
    rb->SetVelocity({3, rb->velocity().y, 0});
    w.Step();
  }
  EXPECT_EQ(rec->log, (std::vector<std::string>{"CollisionEnter:floor"})) << "resting contact must not flicker";
  EXPECT_NEAR(g->transform()->position().y, 0.9f, 0.02f);
  EXPECT_NEAR(g->transform()->position().x, 3 * 300 * kDt, 0.5f);
}

}  // namespace
