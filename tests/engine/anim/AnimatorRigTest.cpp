// Which transforms an animator poses: bones found by name under its own object, remembered by number, and found
// again when the rig under it is rebuilt or a clip of another library moves other bones.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace eng {
namespace {

// "Lift" raises "Arm" by its time into the clip, on top of the arm's rest.
std::shared_ptr<AnimClipLibrary> LiftArm() {
  auto lib = std::make_shared<AnimClipLibrary>();
  const BoneId arm = BoneIdOf("Arm");
  lib->Register("Lift", 10.0f, [arm](AnimPose& p, float t, const AnimParams&) { p.Translate(arm, {0, t, 0}); });
  return lib;
}

std::shared_ptr<AnimatorController> Controller(std::shared_ptr<AnimClipLibrary> lib) {
  auto c = std::make_shared<AnimatorController>("Rig", std::move(lib));
  AnimatorState s;
  s.name = "Idle";
  s.clip = "Lift";
  c->AddState(s);
  return c;
}

Transform* Bone(const char* name, Transform* parent, Vec3 rest) {
  Transform* t = GameObject::Create(name, parent)->transform();
  t->SetLocalPosition(rest);
  return t;
}

void ExpectAt(const Transform* t, Vec3 want, const char* what = "") {
  EXPECT_NEAR(glm::distance(t->localPosition(), want), 0.0f, 1e-5f)
      << what << ": at " << t->localPosition().x << ", " << t->localPosition().y << ", " << t->localPosition().z;
}

class AnimatorRig : public ::testing::Test {
 protected:
  Engine engine;
};

TEST_F(AnimatorRig, EachRigPosesItsOwnBoneWhereverItSitsAndARigWithoutItIsLeftAlone) {
  // Three rigs share one clip: the arm at the top, the arm two levels down after other bones, and no arm.
  GameObject* flat = GameObject::Create("flat");
  Transform* flatArm = Bone("Arm", flat->transform(), {1, 0, 0});
  GameObject* deep = GameObject::Create("deep");
  Transform* leg = Bone("Leg", deep->transform(), {0, -1, 0});
  Transform* shoulder = Bone("Shoulder", deep->transform(), {0, 2, 0});
  Transform* deepArm = Bone("Arm", shoulder, {0, 0, 3});
  GameObject* armless = GameObject::Create("armless");
  Transform* tail = Bone("Tail", armless->transform(), {0, 0, -4});

  auto controller = Controller(LiftArm());
  for (GameObject* rig : {flat, deep, armless}) rig->AddComponent<Animator>()->SetRuntimeAnimatorController(controller);
  for (GameObject* rig : {flat, deep, armless}) rig->GetComponent<Animator>()->Advance(0.5f);

  ExpectAt(flatArm, Vec3(1, 0.5f, 0));
  ExpectAt(deepArm, Vec3(0, 0.5f, 3));
  ExpectAt(shoulder, Vec3(0, 2, 0));
  ExpectAt(leg, Vec3(0, -1, 0));
  ExpectAt(tail, Vec3(0, 0, -4));
  EXPECT_EQ(armless->transform()->localPosition(), Vec3(0, 0, 0));
}

TEST_F(AnimatorRig, ARebuiltRigIsPosedOnceRebound) {
  GameObject* rig = GameObject::Create("rig");
  Transform* oldArm = Bone("Arm", rig->transform(), {1, 0, 0});
  auto* anim = rig->AddComponent<Animator>();
  anim->SetRuntimeAnimatorController(Controller(LiftArm()));
  anim->Advance(0.5f);
  ExpectAt(oldArm, Vec3(1, 0.5f, 0));

  // The rig is rebuilt: the old arm leaves it, a new one with another rest takes its name.
  GameObject* elsewhere = GameObject::Create("elsewhere");
  oldArm->SetParent(elsewhere->transform(), false);
  Transform* newArm = Bone("Arm", rig->transform(), {5, 0, 0});
  anim->Rebind();
  anim->Advance(0.25f);
  ExpectAt(newArm, Vec3(5, 0.75f, 0), "the new arm, from its own rest");
  ExpectAt(oldArm, Vec3(1, 0.5f, 0), "the arm that left the rig is no longer posed");

  // Rebuilt again with the arm one level deeper.
  Destroy(newArm->gameObject());
  engine.Frame(0);  // the destruction takes effect; the animator advances in that frame too
  Transform* deepArm = Bone("Arm", Bone("Shoulder", rig->transform(), {0, 1, 0}), {0, 0, 2});
  anim->Rebind();
  anim->Advance(0.25f);
  ExpectAt(deepArm, Vec3(0, 1.0f, 2));
}

TEST_F(AnimatorRig, AClipOfAnotherLibraryMovesItsOwnBonesAndTheOldOnesNoMore) {
  GameObject* rig = GameObject::Create("rig");
  Transform* arm = Bone("Arm", rig->transform(), {1, 0, 0});
  Transform* leg = Bone("Leg", rig->transform(), {0, -1, 0});
  auto* anim = rig->AddComponent<Animator>();
  anim->SetRuntimeAnimatorController(Controller(LiftArm()));
  anim->Advance(0.5f);
  ExpectAt(arm, Vec3(1, 0.5f, 0));

  // Another library's "Lift" (another skin's clips) moves the leg; the arm keeps its last pose.
  auto legs = std::make_shared<AnimClipLibrary>();
  const BoneId legId = BoneIdOf("Leg");
  legs->Register("Lift", 10.0f, [legId](AnimPose& p, float t, const AnimParams&) { p.Translate(legId, {t, 0, 0}); });
  anim->SetRuntimeAnimatorController(Controller(legs));
  anim->Advance(0.5f);
  anim->Advance(0.25f);
  ExpectAt(leg, Vec3(0.75f, -1, 0));
  ExpectAt(arm, Vec3(1, 0.5f, 0));

  // The same library, its clip registered again to move the arm: the leg goes back to rest.
  legs->Register("Lift", 10.0f, [](AnimPose& p, float t, const AnimParams&) { p.Translate("Arm", {0, 0, t}); });
  anim->Advance(0.25f);
  ExpectAt(arm, Vec3(1, 0, 1.0f), "from the arm's rest, a second into the state");
  ExpectAt(leg, Vec3(0, -1, 0));
}

}  // namespace
}  // namespace eng
