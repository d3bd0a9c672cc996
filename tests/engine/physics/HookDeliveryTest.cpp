// Notifications reach every component that overrides one of their hooks, whatever hook it overrides and whether
// it overrides it itself or inherits the override.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/physics/PhysicsTestUtil.h"

using namespace eng;
using namespace physics_test;

namespace {

class StayOnly : public Component {
 public:
  int stays = 0;
  void OnTriggerStay(Collider&) override { ++stays; }
};

class ExitOnly : public Component {
 public:
  std::vector<std::string> exits;
  void OnTriggerExit(Collider& c) override { exits.push_back(c.name()); }
};

class CollisionExitOnly : public Component {
 public:
  std::vector<std::string> exits;
  void OnCollisionExit(const Collision& c) override { exits.push_back(c.collider->name()); }
};

// Overrides nothing itself: every hook comes from Recorder.
class InheritedRecorder : public Recorder {};

class NoHooks : public Component {
 public:
  void Update() override {}
};

TEST(HookMasks, EachOverriddenHookMarksItsNotificationKind) {
  struct Case {
    const char* name;
    unsigned mask, expected;
  };
  // The masks are compared whole, so a stray bit fails as surely as a missing one: NoHooks must
  // yield kPhaseUpdate alone, and Transform nothing at all.
  const Case cases[] = {
      {"StayOnly", PhaseMaskOf<StayOnly>(), kHandlesTriggers},
      {"ExitOnly", PhaseMaskOf<ExitOnly>(), kHandlesTriggers},
      {"CollisionExitOnly", PhaseMaskOf<CollisionExitOnly>(), kHandlesCollisions},
      {"Recorder", PhaseMaskOf<Recorder>(), kHandlesTriggers | kHandlesCollisions},
      {"InheritedRecorder", PhaseMaskOf<InheritedRecorder>(), kHandlesTriggers | kHandlesCollisions},
      {"NoHooks", PhaseMaskOf<NoHooks>(), kPhaseUpdate},
      {"Transform", PhaseMaskOf<Transform>(), 0u},
  };
  for (const Case& c : cases) EXPECT_EQ(c.mask, c.expected) << c.name;
}

struct Handlers : ::testing::Test {
  // Members initialise in declaration order, so the engine has to stand first: the objects and
  // components below are created while it exists.
  World w;
  GameObject* zone = Box("zone", {0, 0, 0}, {2, 2, 2}, true);
  GameObject* wall = Box("wall", {6, 0, 0}, {1, 4, 4});
  GameObject* mover = Ball("mover", {-5, 0, 0}, 0.5f, true);
  StayOnly* stay = mover->AddComponent<StayOnly>();
  NoHooks* idle = mover->AddComponent<NoHooks>();
  ExitOnly* exit = mover->AddComponent<ExitOnly>();
  InheritedRecorder* inherited = mover->AddComponent<InheritedRecorder>();
  CollisionExitOnly* collisionExit = mover->AddComponent<CollisionExitOnly>();
  // Sets the transform and then runs one frame, so each call gives one round of trigger checks
  // with the ball at x.
  void Place(float x) {
    mover->transform()->SetPosition({x, 0, 0});
    w.Step();
  }
};

// The zone spans -1 to 1 in x and the ball has radius 0.5. Place(-5) is outside, 0 enters, 0.2 and
// 0.4 stay, and the last -5 exits; the entering step adds no stay, so the count is 2.
TEST_F(Handlers, EveryComponentWithAHookForTheNotificationGetsIt) {
  Place(-5);
  Place(0);
  Place(0.2f);
  Place(0.4f);
  Place(-5);
  EXPECT_EQ(stay->stays, 2);
  EXPECT_EQ(exit->exits, std::vector<std::string>{"zone"});
  EXPECT_EQ(inherited->log, (std::vector<std::string>{"Enter:zone", "Exit:zone"}));
  EXPECT_EQ(inherited->stays.size(), 2u);
}

TEST_F(Handlers, CollisionNotificationsReachInheritedAndSingleHookOverrides) {
  w.physics.SetGravity({0, 0, 0});
  // At 3 the ball spans 2.5 to 3.5, clear of the zone's edge at 1 and the wall's face at 5.5.
  mover->transform()->SetPosition({3, 0, 0});
  auto* body = mover->GetComponent<RigidBody>();
  body->SetKinematic(false);
  w.Step();
  body->SetVelocity({6, 0, 0});
  // 20 steps of 0.02 s at 6 m/s cover 2.4, more than the gap of 2.0 to the wall, so contact is
  // made before the run ends.
  w.Step(20);  // runs into the wall
  body->SetVelocity({-6, 0, 0});
  w.Step(20);  // and away from it
  EXPECT_NE(std::find(inherited->log.begin(), inherited->log.end(), "CollisionEnter:wall"), inherited->log.end());
  EXPECT_EQ(collisionExit->exits, std::vector<std::string>{"wall"});
}

}  // namespace
