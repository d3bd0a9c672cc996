// Which transition fires when several could: any-state transitions first, then the current state's own, each
// in the order they were added; transitions from other states never.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace eng {
namespace {

// Each case builds a new controller with five states that share one clip, and turns its edges into
// transitions guarded by one bool each. The animator steps once with no bool set, to show that it
// rests in "Start", and once more after the case's bools are set. The state that is current then
// tells which transition fired.
struct Edge {
  const char* from;  // "" for any state
  const char* to;
  const char* when;  // a bool parameter
};

struct Case {
  const char* name;
  std::vector<Edge> edges;
  std::vector<const char*> set;  // bools set before the step
  const char* expect;            // the state after one step
};
// gtest finds this overload by argument-dependent lookup and prints the name in place of the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AnimatorTransitionOrder : public ::testing::TestWithParam<Case> {};

TEST_P(AnimatorTransitionOrder, PicksTheFirstThatHolds) {
  Engine engine;
  auto lib = std::make_shared<AnimClipLibrary>();
  // The clip moves no bone, so the rig below needs no children.
  lib->Register("Still", 1.0f, [](AnimPose&, float, const AnimParams&) {});
  auto c = std::make_shared<AnimatorController>("Order", lib);
  for (const char* p : {"P", "Q", "R"}) c->AddParameter(p, AnimatorParameter::Bool);
  // No default state is set, so the check for "Start" below relies on it being added first.
  for (const char* n : {"Start", "A", "B", "C", "Other"}) {
    AnimatorState s;
    s.name = std::string(n);
    s.clip = std::string("Still");
    c->AddState(s);
  }
  for (const Edge& e : GetParam().edges) {
    AnimatorTransition t;
    t.from = e.from;
    t.to = e.to;
    // With no fade the target is current within the same step; during a fade the old state would
    // still be reported.
    t.duration = 0;
    t.conditions.push_back(AnimatorCondition{AnimatorCondition::If, e.when, 0});
    c->AddTransition(t);
  }
  auto* anim = GameObject::Create("rig")->AddComponent<Animator>();
  anim->SetRuntimeAnimatorController(c);
  anim->Advance(0.01f);  // nothing set yet: stays
  ASSERT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("Start"));
  for (const char* p : GetParam().set) anim->SetBool(p, true);
  anim->Advance(0.01f);
  EXPECT_EQ(anim->GetCurrentAnimatorStateInfo().name, GetParam().expect);
}

// In "TheStatesOwnAmongOthers" P and R are both set, but the two edges on P leave "Other" and "A",
// so only "Start" to "C" on R can fire. The names become test name suffixes, so they must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimatorTransitionOrder,
    ::testing::Values(
        Case{"TheFirstOfTheStatesOwn", {{"Start", "A", "P"}, {"Start", "B", "P"}}, {"P"}, "A"},
        Case{"OnlyTheOneThatHolds", {{"Start", "A", "Q"}, {"Start", "B", "P"}}, {"P"}, "B"},
        Case{"AnyStateBeforeTheStatesOwnThoughAddedLater", {{"Start", "A", "P"}, {"", "C", "P"}}, {"P"}, "C"},
        Case{"AnyStateOnlyWhenItHolds", {{"Start", "A", "P"}, {"", "C", "Q"}}, {"P"}, "A"},
        Case{"NotFromAnotherState", {{"Other", "A", "P"}, {"A", "B", "P"}}, {"P"}, "Start"},
        Case{"TheStatesOwnAmongOthers", {{"Other", "A", "P"}, {"A", "B", "P"}, {"Start", "C", "R"}}, {"P", "R"}, "C"},
        Case{"NoneHolds", {{"Start", "A", "Q"}, {"", "B", "R"}}, {"P"}, "Start"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace eng
