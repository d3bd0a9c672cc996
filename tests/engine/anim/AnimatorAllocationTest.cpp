// An animator that has met its bones allocates nothing per frame: not for a blend state, not for a cross-fade.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace {
// Allocations made on this thread while counting is on.
thread_local bool gCounting = false;
thread_local long gAllocations = 0;
}  // namespace

// The replacements below pair malloc with free themselves; GCC takes free of what operator new returned for a
// mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (gCounting) ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace eng {
namespace {

long AllocationsDuring(Animator& anim, int frames) {
  gAllocations = 0;
  gCounting = true;
  for (int i = 0; i < frames; ++i) anim.Advance(1.0f / 60.0f);
  gCounting = false;
  return gAllocations;
}

TEST(AnimatorAllocation, TheCountSeesAnAllocation) {
  gAllocations = 0;
  gCounting = true;
  auto* boxed = new std::string(100, 'x');
  gCounting = false;
  delete boxed;
  EXPECT_GE(gAllocations, 2);  // the string object and its characters
}

TEST(AnimatorAllocation, NoneOnceTheBonesAreKnown) {
  Engine engine;
  GameObject* rig = GameObject::Create("rig");
  for (const char* bone : {"Body", "ArmL", "ArmR", "Leg"}) GameObject::Create(bone, rig->transform());
  auto lib = std::make_shared<AnimClipLibrary>();
  const BoneId body = BoneIdOf("Body"), armL = BoneIdOf("ArmL"), armR = BoneIdOf("ArmR"), leg = BoneIdOf("Leg");
  lib->Register("Still", 2.0f, [=](AnimPose& p, float t, const AnimParams&) {
    p.ScaleBy(body, Vec3(1, 1 + 0.1f * t, 1));
    p.Rotate(armL, Vec3(0, 0, 10 * t));
  });
  lib->Register("Go", 0.5f, [=](AnimPose& p, float t, const AnimParams&) {
    p.Translate(body, Vec3(0, t, 0));
    p.Rotate(armR, Vec3(40 * t, 0, 0));
    p.Rotate(leg, Vec3(-40 * t, 0, 0));
  });
  lib->Register("Hop", 0.4f, [=](AnimPose& p, float t, const AnimParams&) { p.Translate(body, Vec3(0, 2 * t, 0)); });
  auto c = std::make_shared<AnimatorController>("Rig", lib);
  c->AddParameter("Blend", AnimatorParameter::Float, 0.5f);
  AnimatorState move;
  move.name = "Move";
  move.blendParameter = "Blend";
  move.blend = {{0.0f, "Still"}, {1.0f, "Go"}};
  c->AddState(move);
  AnimatorState hop;
  hop.name = "Hop";
  hop.clip = "Hop";
  c->AddState(hop);
  auto* anim = rig->AddComponent<Animator>();
  anim->SetRuntimeAnimatorController(c);

  // The first frames meet the bones, and a first cross-fade there and back the poses it needs.
  AllocationsDuring(*anim, 5);
  anim->CrossFade("Hop", 0.1f);
  AllocationsDuring(*anim, 10);
  anim->CrossFade("Move", 0.1f);
  AllocationsDuring(*anim, 10);
  ASSERT_FALSE(anim->IsInTransition());

  EXPECT_EQ(AllocationsDuring(*anim, 120), 0) << "a blend state";
  anim->CrossFade("Hop", 1.0f);
  ASSERT_TRUE(anim->IsInTransition());
  EXPECT_EQ(AllocationsDuring(*anim, 30), 0) << "a cross-fade out of a blend state";
  EXPECT_NE(rig->transform()->Find("Leg")->localRotation(), Quat(1, 0, 0, 0)) << "the frames did pose the rig";
}

}  // namespace
}  // namespace eng
