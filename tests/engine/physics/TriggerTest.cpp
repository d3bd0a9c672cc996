/*
 * Checks when trigger zones report enter, stay and exit, and to which objects. Recorder components
 * on both sides log the events as text, and tests compare the whole log, so a missing, repeated or
 * misplaced event fails. Most cases share a fixture that moves one sphere in and out of a box and
 * then switches the collider, object or layer rule while the two overlap. The remaining cases
 * build their own scenes around compound bodies, moving triggers and static objects.
 */
#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsTestUtil.h"

using namespace eng;
using namespace physics_test;

namespace {

// A kinematic sphere moved by code through a static trigger box: the pair is kinematic-vs-static, which Bullet's
// default filtering would never report.
struct KinematicThroughTrigger : ::testing::Test {
  // Members are initialised in the order of declaration, so the World must stay first, and the
  // objects must come before the recorders that are added to them.
  World w;
  GameObject* zone = Box("zone", {0, 0, 0}, {2, 2, 2}, true);
  GameObject* mover = Ball("mover", {-5, 0, 0}, 0.5f, true);
  Recorder* zoneLog = zone->AddComponent<Recorder>();
  Recorder* moverLog = mover->AddComponent<Recorder>();
  // Moves the sphere and runs one step, so the events caused by the new position are in the logs
  // on return. The zone reaches from -1 to 1 and the sphere has radius 0.5, so they overlap while
  // x is between -1.5 and 1.5.
  void Place(float x) {
    mover->transform()->SetPosition({x, 0, 0});
    w.Step();
  }
};

TEST_F(KinematicThroughTrigger, EnterStayExitInOrder) {
  Place(-5);
  EXPECT_TRUE(zoneLog->log.empty());
  Place(0);
  EXPECT_EQ(zoneLog->log, (std::vector<std::string>{"Enter:mover"}));
  EXPECT_EQ(moverLog->log, (std::vector<std::string>{"Enter:zone"}));
  EXPECT_TRUE(zoneLog->stays.empty()) << "the entering step is not a stay";
  Place(0.2f);
  Place(0.4f);
  EXPECT_EQ(zoneLog->stays.size(), 2u);
  Place(5);
  EXPECT_EQ(zoneLog->log, (std::vector<std::string>{"Enter:mover", "Exit:mover"}));
  // A second step outside must add nothing, because the exit belongs to the change and not to the
  // state.
  Place(5);
  EXPECT_EQ(zoneLog->log.size(), 2u);
}

TEST_F(KinematicThroughTrigger, StreamsCarryTheOtherCollider) {
  std::vector<Collider*> entered, exited;
  auto* c = zone->GetComponent<Collider>();
  auto s1 = c->triggerEnter().Subscribe([&](Collider* o) { entered.push_back(o); });
  auto s2 = c->triggerExit().Subscribe([&](Collider* o) { exited.push_back(o); });
  Place(0);
  Place(5);
  ASSERT_EQ(entered.size(), 1u);
  EXPECT_EQ(entered[0], mover->GetComponent<Collider>());
  // The exit stream has to hand over the same collider pointer as the enter stream, and just once.
  EXPECT_EQ(exited, entered);
}

TEST_F(KinematicThroughTrigger, DisablingAColliderInContactSendsExit) {
  Place(0);
  mover->GetComponent<Collider>()->SetEnabled(false);
  // No step runs between disabling and this check, so the exit has to be sent from within
  // SetEnabled.
  EXPECT_EQ(zoneLog->log, (std::vector<std::string>{"Enter:mover", "Exit:mover"}));
  EXPECT_EQ(moverLog->log, (std::vector<std::string>{"Enter:zone", "Exit:zone"}));
  Place(0);
  EXPECT_EQ(zoneLog->log.size(), 2u) << "no second exit on the next step";
  mover->GetComponent<Collider>()->SetEnabled(true);
  // The sphere has not moved since it was disabled. Enabling it must still count as a new contact
  // on the next step.
  Place(0);
  EXPECT_EQ(zoneLog->log.back(), "Enter:mover");
}

TEST_F(KinematicThroughTrigger, DeactivatingTheObjectSendsExitToTheOtherSide) {
  Place(0);
  mover->SetActive(false);
  // Here too the exit must arrive without a step. Only the zone gets it, since the mover is
  // already inactive.
  EXPECT_EQ(zoneLog->log, (std::vector<std::string>{"Enter:mover", "Exit:mover"}));
  EXPECT_EQ(moverLog->log.back(), "Enter:zone") << "an inactive object hears nothing";
}

TEST_F(KinematicThroughTrigger, DestroyingTheObjectSendsExitOnce) {
  Place(0);
  Destroy(mover);
  // Two steps follow the destruction, so an exit sent again on a later step would show up as a
  // third entry.
  w.Step();
  w.Step();
  EXPECT_EQ(zoneLog->log, (std::vector<std::string>{"Enter:mover", "Exit:mover"}));
}

TEST_F(KinematicThroughTrigger, DestroyingFromInsideTheEnterHandlerIsSafe) {
  struct Killer : Component {
    // Switches the other object off while its enter event is still being delivered, so contact
    // state changes in the middle of the dispatch. The zone must still end up with a matching
    // exit.
    void OnTriggerEnter(Collider& c) override { c.gameObject()->SetActive(false); }
  };
  zone->AddComponent<Killer>();
  Place(0);
  Place(0);
  EXPECT_FALSE(mover->activeSelf());
  EXPECT_EQ(zoneLog->log.back(), "Exit:mover");
}

TEST_F(KinematicThroughTrigger, IgnoredLayersDoNotMeet) {
  mover->SetLayer(layer::kRagdoll);
  w.physics.IgnoreLayerCollision(layer::kRagdoll, layer::kDefault, true);
  Place(0);
  EXPECT_TRUE(zoneLog->log.empty());
  // The layers are named in the opposite order from the call that set the rule, which shows that
  // the rule applies to the pair whichever layer comes first.
  w.physics.IgnoreLayerCollision(layer::kDefault, layer::kRagdoll, false);
  // The sphere was already inside the zone while ignored, so lifting the rule must produce an
  // enter for an existing overlap.
  Place(0.1f);
  EXPECT_EQ(zoneLog->log, (std::vector<std::string>{"Enter:mover"}));
}

TEST(Triggers, TwoCollidersOfOneBodyEnterSeparately) {
  World w;
  GameObject* zone = Box("zone", {0, -10, 0}, {4, 2, 4}, true);
  auto* zoneLog = zone->AddComponent<Recorder>();
  GameObject* body = GameObject::Create("body");
  body->transform()->SetPosition({0, 0, 0});
  auto* rb = body->AddComponent<RigidBody>();
  rb->SetUseGravity(false);
  body->AddComponent<SphereCollider>()->SetRadius(0.5f);
  GameObject* foot = GameObject::Create("foot", body->transform());
  foot->transform()->SetLocalPosition({1, 0, 0});
  // The foot has no rigid body of its own, so its collider attaches to the parent's. That is why
  // the body hears two enters for one zone.
  foot->AddComponent<BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
  auto* bodyLog = body->AddComponent<Recorder>();
  w.Step();
  // One move brings both colliders into the zone in the same step. The foot reaches x = 1.25 and
  // the zone reaches 2.
  body->transform()->SetPosition({0, -10, 0});
  w.Step();
  EXPECT_EQ(zoneLog->log, (std::vector<std::string>{"Enter:body", "Enter:foot"}));
  // The child's collider reports to the body's object as well.
  EXPECT_EQ(bodyLog->log, (std::vector<std::string>{"Enter:zone", "Enter:zone"}));
  EXPECT_EQ(foot->GetComponent<Collider>()->attachedRigidbody(), rb);
}

TEST(Triggers, TriggerOnAMovingBodyFollowsIt) {
  World w;
  GameObject* wall = Box("wall", {3, 0, 0}, {1, 4, 4});
  auto* wallLog = wall->AddComponent<Recorder>();
  GameObject* body = Ball("runner", {0, 0, 0}, 0.25f);
  auto* rb = body->GetComponent<RigidBody>();
  rb->SetUseGravity(false);
  GameObject* reach = GameObject::Create("reach", body->transform());
  reach->AddComponent<SphereCollider>()->SetRadius(1.0f);
  reach->GetComponent<Collider>()->SetTrigger(true);
  auto* selfLog = body->AddComponent<Recorder>();
  rb->SetVelocity({5, 0, 0});
  w.Step(16);  // 1.6 m: the 1 m trigger reaches the wall face at 2.5 m, the 0.25 m sphere does not
  EXPECT_EQ(wallLog->log, (std::vector<std::string>{"Enter:reach"}));
  // After 26 steps the runner would have covered 2.6 m, enough for its sphere to pass the wall
  // face, so the solid collision must have happened by now.
  w.Step(10);
  EXPECT_EQ(wallLog->log.back(), "CollisionEnter:runner");
  // The trigger rides on the runner's body: the two never meet each other.
  for (const std::string& e : selfLog->log) EXPECT_TRUE(e.find("runner") == std::string::npos && e != "Enter:reach");
  EXPECT_EQ(selfLog->log.front(), "Enter:wall");
}

TEST(Triggers, StaticTriggerMovedOntoStaticGeometry) {
  World w;
  Box("pillar", {0, 0, 0}, {1, 1, 1});
  GameObject* zone = Box("zone", {10, 0, 0}, {1, 1, 1}, true);
  auto* log = zone->AddComponent<Recorder>();
  w.Step();
  // Neither object has a rigid body. At 0.5 the zone spans 0 to 1 and overlaps the pillar, which
  // spans -0.5 to 0.5, so moving a static trigger must still update its contacts.
  zone->transform()->SetPosition({0.5f, 0, 0});
  w.Step();
  EXPECT_EQ(log->log, (std::vector<std::string>{"Enter:pillar"}));
  zone->transform()->SetPosition({10, 0, 0});
  w.Step();
  EXPECT_EQ(log->log, (std::vector<std::string>{"Enter:pillar", "Exit:pillar"}));
}

TEST(Triggers, StaticSolidsNeverReportEachOther) {
  World w;
  auto* a = Box("a", {0, 0, 0}, {2, 2, 2})->AddComponent<Recorder>();
  Box("b", {0.5f, 0, 0}, {2, 2, 2});
  w.Step(3);
  EXPECT_TRUE(a->log.empty());
  // The pair must not even be counted, which is stricter than sending no events for two boxes that
  // overlap.
  EXPECT_EQ(w.physics.contactPairCount(), 0u);
}

}  // namespace
