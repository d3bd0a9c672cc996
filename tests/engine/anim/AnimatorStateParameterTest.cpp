// A blend state's and a speed parameter's values are read from the parameter the state names now: after the
// state is changed in place, and after the controller is swapped for one with the same state names.
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace eng {
namespace {

// "Low" holds the arm at rest, "High" one up: blended by a parameter x in [0, 1], the arm sits at height x.
std::shared_ptr<AnimClipLibrary> Heights() {
  auto lib = std::make_shared<AnimClipLibrary>();
  const BoneId arm = BoneIdOf("Arm");
  lib->Register("Low", 1.0f, [arm](AnimPose& p, float, const AnimParams&) { p.Translate(arm, {0, 0, 0}); });
  lib->Register("High", 1.0f, [arm](AnimPose& p, float, const AnimParams&) { p.Translate(arm, {0, 1, 0}); });
  return lib;
}

struct Built {
  std::shared_ptr<AnimatorController> controller;
  AnimatorState* move;
};

// Strings are assigned as std::string below: GCC 12 takes assigning a short literal here for an overlapping copy
// (-Wrestrict).
Built Controller(float a, float b) {
  auto c = std::make_shared<AnimatorController>("Rig", Heights());
  c->AddParameter("A", AnimatorParameter::Float, a);
  c->AddParameter("B", AnimatorParameter::Float, b);
  c->AddParameter("Slow", AnimatorParameter::Float, 1);
  c->AddParameter("Fast", AnimatorParameter::Float, 3);
  AnimatorState move;
  move.name = std::string("Move");
  move.blendParameter = std::string("A");
  move.speedParameter = std::string("Slow");
  move.blend = {{0.0f, "Low"}, {1.0f, "High"}};
  AnimatorState& added = c->AddState(move);
  return {c, &added};
}

TEST(AnimatorStateParameters, AreReadFromTheParameterTheStateNamesNow) {
  Engine engine;
  GameObject* rig = GameObject::Create("rig");
  Transform* arm = GameObject::Create("Arm", rig->transform())->transform();
  auto* anim = rig->AddComponent<Animator>();
  Built first = Controller(0.25f, 0.75f);
  anim->SetRuntimeAnimatorController(first.controller);
  anim->Advance(0.1f);
  EXPECT_NEAR(arm->localPosition().y, 0.25f, 1e-5f);
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0.1f, 1e-5f);

  // The same state, its parameters renamed in place.
  first.move->blendParameter = std::string("B");
  first.move->speedParameter = std::string("Fast");
  anim->Advance(0.1f);
  EXPECT_NEAR(arm->localPosition().y, 0.75f, 1e-5f) << "the blend reads B";
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0.4f, 1e-5f) << "three times as fast";

  // Another controller with the same names and other values: its own parameters count.
  Built second = Controller(0.5f, 0.0f);
  anim->SetRuntimeAnimatorController(second.controller);
  anim->Advance(0.1f);
  EXPECT_NEAR(arm->localPosition().y, 0.5f, 1e-5f);
  anim->SetFloat("A", 1.0f);
  anim->Advance(0.1f);
  EXPECT_NEAR(arm->localPosition().y, 1.0f, 1e-5f);
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0.2f, 1e-5f);
}

}  // namespace
}  // namespace eng
