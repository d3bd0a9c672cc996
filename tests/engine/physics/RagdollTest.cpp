/*
 * Builds small jointed dolls and steps them through falling, disconnecting, switching between
 * kinematic and dynamic, and losing bones mid-fall. Each doll is a tree of objects in which every
 * bone but the root has a joint to its parent's body. Joints are built during a step, not when the
 * component is added, so the tests step the world before they read the connection state. The last
 * two tests listen to the log to tell a body that is merely disabled from one that does not exist.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/physics/CharacterJoint.h"
#include "tests/engine/physics/PhysicsTestUtil.h"

using namespace eng;
using namespace physics_test;

namespace {

// Four capsule bones (pelvis, spine, head, arm) nested like a skinned rig and joined by character joints.
struct Ragdoll {
  std::vector<GameObject*> bones;
  // Holds no entry for the pelvis, so joints[i] belongs to bones[i + 1]: joints[1] is the head's.
  std::vector<CharacterJoint*> joints;
  explicit Ragdoll(const Vec3& at) {
    const struct {
      const char* name;
      int parent;
      Vec3 local;
      int axis;
    } spec[] = {{"pelvis", -1, at, 1},
                {"spine", 0, {0, 0.6f, 0}, 1},
                {"head", 1, {0, 0.6f, 0}, 1},
                {"arm", 1, {0.4f, 0.3f, 0}, 0}};
    // The parent is an index into the bones made so far, so a parent must come before its children
    // in the table; -1 marks the root.
    for (auto& s : spec) {
      GameObject* g = GameObject::Create(s.name, s.parent < 0 ? nullptr : bones[s.parent]->transform());
      g->SetLayer(layer::kRagdoll);
      g->transform()->SetLocalPosition(s.local);
      auto* cap = g->AddComponent<CapsuleCollider>();
      cap->SetRadius(0.15f);
      cap->SetHeight(0.5f);
      cap->SetDirection(s.axis);
      g->AddComponent<RigidBody>()->SetMass(2);
      if (s.parent >= 0) {
        auto* j = g->AddComponent<CharacterJoint>();
        j->SetConnectedBody(bones[s.parent]->GetComponent<RigidBody>());
        // 0.3 below the bone's centre, which for spine and head is halfway along their 0.6 offset
        // from the parent.
        j->SetAnchor({0, -0.3f, 0});
        j->SetLimits(30, 30, 15);
        joints.push_back(j);
      }
      bones.push_back(g);
    }
  }
};

TEST(Ragdoll, FallsOntoTheFloorAndComesToRest) {
  World w;
  // The floor's centre is at -0.5 and its height is 1, so its top is at y = 0.
  Box("floor", {0, -0.5f, 0}, {20, 1, 20})->SetLayer(layer::kStage);
  Ragdoll doll({0, 3, 0});
  w.Step(1);
  for (CharacterJoint* j : doll.joints) EXPECT_TRUE(j->isConnected());
  w.Step(400);  // 8 s
  for (GameObject* b : doll.bones) {
    Vec3 p = b->transform()->position();
    EXPECT_GT(p.y, 0.05f) << b->name() << " sank into the floor";
    // A capsule of radius 0.15 lying flat has its centre near 0.15; the wide bound allows for
    // bones resting on one another.
    EXPECT_LT(p.y, 0.8f) << b->name() << " is not lying on the floor";
    EXPECT_LT(glm::length(b->GetComponent<RigidBody>()->velocity()), 0.1f) << b->name();
  }
  // The joints kept the bones together.
  EXPECT_LT(Distance(doll.bones[2]->transform()->position(), doll.bones[1]->transform()->position()), 0.8f);
  EXPECT_LT(Distance(doll.bones[3]->transform()->position(), doll.bones[1]->transform()->position()), 0.8f);
}

TEST(Ragdoll, DisconnectedBoneFallsAwayAndReconnectsInPlace) {
  World w;
  Ragdoll doll({0, 50, 0});
  // Without gravity, the gap measured below comes from the head's own velocity alone.
  for (GameObject* b : doll.bones) b->GetComponent<RigidBody>()->SetUseGravity(false);
  auto* head = doll.bones[2]->GetComponent<RigidBody>();
  w.Step();
  doll.joints[1]->SetConnectedBody(nullptr);
  head->SetVelocity({0, 3, 0});
  w.Step(25);
  float gap = Distance(doll.bones[2]->transform()->position(), doll.bones[1]->transform()->position());
  // 25 steps are 0.5 s, so at 3 m/s the head moves 1.5 on top of the initial 0.6, to about 2.1.
  EXPECT_GT(gap, 1.5f) << "a free bone drifts away";
  EXPECT_FALSE(doll.joints[1]->isConnected());
  doll.joints[1]->SetConnectedBody(doll.bones[1]->GetComponent<RigidBody>());
  head->SetVelocity({0, 0, 0});
  w.Step(25);
  EXPECT_TRUE(doll.joints[1]->isConnected());
  float after = Distance(doll.bones[2]->transform()->position(), doll.bones[1]->transform()->position());
  // Reconnecting must not pull the head back to its original 0.6 offset.
  EXPECT_NEAR(after, gap, 0.1f) << "the joint is seated where the bones are now";
}

TEST(Ragdoll, KinematicBonesHoldUntilReleased) {
  World w;
  Box("floor", {0, -0.5f, 0}, {20, 1, 20});
  Ragdoll doll({0, 3, 0});
  for (GameObject* b : doll.bones) b->GetComponent<RigidBody>()->SetKinematic(true);
  w.Step(50);
  EXPECT_NEAR(doll.bones[0]->transform()->position().y, 3, 1e-4f) << "kinematic bones follow their transforms";
  for (GameObject* b : doll.bones) b->GetComponent<RigidBody>()->SetKinematic(false);
  w.Step(50);
  EXPECT_LT(doll.bones[0]->transform()->position().y, 1.0f);
}

TEST(Ragdoll, DestroyingBonesMidFallIsSafe) {
  World w;
  Box("floor", {0, -0.5f, 0}, {20, 1, 20});
  Ragdoll a({0, 3, 0}), b({3, 3, 0});
  w.Step(20);
  // The bones are nested, so this also ends joints that tie the spine to a surviving body. After
  // the two calls only a.bones[0] may still be used.
  Destroy(a.bones[1]);  // the spine, with the head and arm under it; the pelvis stays
  Destroy(b.bones[0]);  // the whole doll
  w.Step(100);
  Vec3 p = a.bones[0]->transform()->position();
  EXPECT_TRUE(IsFinite(p));
  EXPECT_LT(p.y, 0.5f);
}

}  // namespace

namespace {

// The warning lines the physics world logged while `run` ran.
template <typename Fn>
std::vector<std::string> WarningsDuring(Fn run) {
  std::vector<std::string> lines;
  // The listener writes to a local by reference, so it must be removed before this function
  // returns.
  const int id = log::AddListener(log::Level::Warning, [&lines](log::Level, const std::string& m) { lines.push_back(m); });
  run();
  log::RemoveListener(id);
  return lines;
}

}  // namespace

TEST(Ragdoll, ABoneBodyKeptOutOfTheWorldJoinsLaterWithoutAWarning) {
  World w;
  Ragdoll doll({0, 50, 0});
  for (GameObject* b : doll.bones) b->GetComponent<RigidBody>()->SetEnabled(false);
  const auto quiet = WarningsDuring([&] { w.Step(3); });
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(quiet.empty()) << quiet.front();
  for (CharacterJoint* j : doll.joints) EXPECT_FALSE(j->isConnected());

  for (GameObject* b : doll.bones) b->GetComponent<RigidBody>()->SetEnabled(true);
  w.Step(2);
  for (CharacterJoint* j : doll.joints) EXPECT_TRUE(j->isConnected()) << "the joint is built once its body joins";
}

TEST(Ragdoll, AJointOnAnObjectWithNoBodyIsReported) {
  World w;
  GameObject* a = Box("a", {0, 5, 0}, {1, 1, 1});
  a->AddComponent<RigidBody>();
  GameObject* lone = GameObject::Create("lone");
  // The connected body is valid; what is missing is a RigidBody on the joint's own object.
  lone->AddComponent<CharacterJoint>()->SetConnectedBody(a->GetComponent<RigidBody>());
  const auto lines = WarningsDuring([&] { w.Step(1); });
  // Stops the test on any other count, because lines[0] is read next.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("has no body on its object"), std::string::npos) << lines[0];
}
