// The animator's parameters, triggers, transitions, normalised time and controller swaps, driven by Advance with
// fixed steps on a tiny rig whose clips are simple functions of time.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace eng {
namespace {

std::shared_ptr<AnimClipLibrary> Clips() {
  auto lib = std::make_shared<AnimClipLibrary>();
  // "Lift" raises the bone by its time into the clip; "Spin" turns it; both one second long.
  lib->Register("Lift", 1.0f, [](AnimPose& p, float t, const AnimParams&) { p.Translate("Arm", {0, t, 0}); });
  lib->Register("Spin", 2.0f, [](AnimPose& p, float t, const AnimParams&) { p.Rotate("Arm", {0, 90 * t, 0}); });
  lib->Register(
      "Once", 0.5f,
      [](AnimPose& p, float, const AnimParams&) {
        p.SetScale("Arm", {2, 2, 2});
      },
      false);
  return lib;
}

nlohmann::json Description() {
  return nlohmann::json::parse(R"({
    "name": "Rig",
    "parameters": [{"name": "Attack", "type": "trigger"}, {"name": "Speed", "type": "float", "default": 0},
                   {"name": "Down", "type": "bool"}, {"name": "Mood", "type": "int", "default": 2}],
    "defaultState": "Idle",
    "states": [{"name": "Idle", "clip": "Lift"}, {"name": "Run", "clip": "Spin"},
               {"name": "Swing", "clip": "Once", "loop": false}],
    "transitions": [
      {"from": "Idle", "to": "Run", "duration": 0, "conditions": [{"mode": "greater", "parameter": "Speed", "value": 0.5}]},
      {"from": "", "to": "Swing", "duration": 0, "conditions": [{"mode": "trigger", "parameter": "Attack"}]},
      {"from": "Swing", "to": "Idle", "duration": 0, "hasExitTime": true, "exitTime": 1.0}
    ]})");
}

class AnimatorTest : public ::testing::Test {
 protected:
  Engine engine;
  GameObject* root = nullptr;
  Transform* arm = nullptr;
  Animator* anim = nullptr;
  void SetUp() override {
    root = GameObject::Create("rig");
    arm = GameObject::Create("Arm", root->transform())->transform();
    anim = root->AddComponent<Animator>();
    anim->SetRuntimeAnimatorController(AnimatorController::FromJson(Description(), Clips()));
  }
  void Run(float seconds, float step = 0.05f) {
    for (float t = 0; t < seconds - 1e-4f; t += step) anim->Advance(step);
  }
};

TEST_F(AnimatorTest, ParametersStartAtTheControllersDefaultsAndKeepTheirTypes) {
  EXPECT_EQ(anim->GetInteger("Mood"), 2);
  EXPECT_FALSE(anim->GetBool("Down"));
  anim->SetFloat("Speed", 0.25f);
  anim->SetBool("Down", true);
  EXPECT_FLOAT_EQ(anim->GetFloat("Speed"), 0.25f);
  EXPECT_TRUE(anim->GetBool("Down"));
  // Unknown names and the wrong type change nothing and do not throw.
  anim->SetFloat("Nope", 3);
  anim->SetInteger("Speed", 9);
  EXPECT_FALSE(anim->HasParameter("Nope"));
  EXPECT_FLOAT_EQ(anim->GetFloat("Speed"), 0.25f);
}

TEST_F(AnimatorTest, NormalisedTimeCountsPassesOfTheCurrentState) {
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("Idle"));
  Run(0.5f);
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0.5f, 1e-3f);
  Run(1.75f);
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 2.25f, 1e-3f);
  // The clip poses the bone relative to its rest position: a quarter into the third pass is 0.25 up.
  EXPECT_NEAR(arm->localPosition().y, 0.25f, 1e-3f);
  anim->speed = 2.0f;
  Run(0.25f);
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 2.75f, 1e-3f);
}

TEST_F(AnimatorTest, ATriggerStaysSetUntilATransitionConsumesIt) {
  anim->SetTrigger("Attack");
  EXPECT_TRUE(anim->IsTriggerSet("Attack"));
  anim->Advance(0.05f);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("Swing"));
  EXPECT_FALSE(anim->IsTriggerSet("Attack")) << "the transition that fired consumed the trigger";
  // The swing plays once, then its exit-time transition returns to idle.
  Run(0.6f);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("Idle"));
}

TEST_F(AnimatorTest, AResetTriggerNeverFires) {
  anim->SetTrigger("Attack");
  anim->ResetTrigger("Attack");
  Run(0.5f);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("Idle"));
}

TEST_F(AnimatorTest, ConditionsOnFloatsMoveBetweenStates) {
  anim->SetFloat("Speed", 0.4f);
  Run(0.2f);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("Idle"));
  anim->SetFloat("Speed", 0.6f);
  anim->Advance(0.05f);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("Run"));
}

TEST_F(AnimatorTest, PlayJumpsToANamedStateAtTheGivenTime) {
  anim->Play("Run", 0, 0.5f);
  const auto info = anim->GetCurrentAnimatorStateInfo();
  EXPECT_TRUE(info.IsName("Run"));
  EXPECT_NEAR(info.normalizedTime, 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(info.length, 2.0f);
}

TEST_F(AnimatorTest, RemovingTheControllerKeepsTheLastPoseAndSwappingRestartsAtTheDefault) {
  Run(0.5f);
  const float y = arm->localPosition().y;
  anim->SetRuntimeAnimatorController(nullptr);
  Run(0.5f);
  EXPECT_FLOAT_EQ(arm->localPosition().y, y);
  anim->SetRuntimeAnimatorController(AnimatorController::FromJson(Description(), Clips()));
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("Idle"));
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0.0f, 1e-4f);
}

TEST_F(AnimatorTest, TransitionsFollowAControllerChangedOrSwappedAfterTheyFirstRan) {
  Run(0.2f);  // Idle, its transitions tested every step
  ASSERT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("Idle"));
  // A transition added to the shared controller afterwards is tested from the next step on.
  AnimatorTransition down;
  down.from = "Idle";
  down.to = "Swing";
  down.duration = 0;
  down.conditions.push_back(AnimatorCondition{AnimatorCondition::If, "Down", 0});
  anim->runtimeAnimatorController()->AddTransition(down);
  anim->Advance(0.05f);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("Idle"));
  anim->SetBool("Down", true);
  anim->Advance(0.05f);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("Swing"));

  // Another controller with the same state and parameter names: its own transitions and parameters count.
  nlohmann::json other = Description();
  other["transitions"][0]["conditions"] =
      nlohmann::json::parse(R"([{"mode": "equals", "parameter": "Mood", "value": 2}])");
  anim->SetRuntimeAnimatorController(AnimatorController::FromJson(other, Clips()));
  ASSERT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("Idle"));
  anim->Advance(0.05f);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("Run"));
  // And the first controller again, set anew: Speed decides once more, Down is back at its default.
  anim->SetRuntimeAnimatorController(AnimatorController::FromJson(Description(), Clips()));
  anim->Advance(0.05f);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("Idle"));
  anim->SetFloat("Speed", 0.6f);
  anim->Advance(0.05f);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("Run"));
}

TEST_F(AnimatorTest, ClipsFoundOnceFollowTheirLibraryWhenAClipIsReplacedOrTheLibrarySwapped) {
  auto lib = Clips();
  anim->SetRuntimeAnimatorController(AnimatorController::FromJson(Description(), lib));
  Run(0.2f);
  EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo().length, 1.0f);
  // The same library, the clip registered again longer: the state lasts as long as the new clip.
  lib->Register("Lift", 4.0f, [](AnimPose& p, float t, const AnimParams&) { p.Translate("Arm", {0, 2 * t, 0}); });
  EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo().length, 4.0f);
  anim->Advance(0.05f);
  EXPECT_NEAR(arm->localPosition().y, 2 * 0.25f, 1e-4f);  // the new clip, 0.25 s into the state
  // Another library with a clip of the same name.
  auto other = Clips();
  other->Register("Lift", 3.0f, [](AnimPose& p, float t, const AnimParams&) { p.Translate("Arm", {0, -t, 0}); });
  anim->SetRuntimeAnimatorController(AnimatorController::FromJson(Description(), other));
  EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo().length, 3.0f);
  anim->Advance(0.3f);
  EXPECT_NEAR(arm->localPosition().y, -0.3f, 1e-4f);
}

// The animator remembers the clip of each name it was given; a state whose clip name is edited in place, right after
// the same name was asked for (its length, then its sample), plays the new clip, and a blend's two clips asked in
// turn each keep their own.
TEST_F(AnimatorTest, ClipsFoundOnceFollowAStatesClipNameEditedInPlace) {
  auto c = std::make_shared<AnimatorController>("Edited", Clips());
  c->AddParameter("Mix", AnimatorParameter::Float, 0.5f);
  AnimatorState blend;
  blend.name = "Blend";
  blend.blendParameter = "Mix";
  blend.blend = {{0.0f, "Lift"}, {1.0f, "Spin"}};
  c->AddState(blend);
  AnimatorState first;
  first.name = "One";
  first.clip = "Lift";
  AnimatorState& one = c->AddState(first);
  c->SetDefaultState("One");
  anim->SetRuntimeAnimatorController(c);
  anim->Advance(0.25f);
  EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo().length, 1.0f);
  EXPECT_NEAR(arm->localPosition().y, 0.25f, 1e-5f);
  one.clip = "Spin";  // same string, other clip
  EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo().length, 2.0f);
  anim->Advance(0.25f);
  EXPECT_NEAR(arm->localPosition().y, 0.25f, 1e-5f) << "the lift no longer moves the arm";
  EXPECT_GT(std::abs(EulerAngles(arm->localRotation()).y), 1.0f) << "the spin plays";
  one.clip = "Lift";
  anim->Advance(0.25f);
  EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo().length, 1.0f);
  EXPECT_GT(arm->localPosition().y, 0.1f);

  // Half way between a one-second and a two-second clip: one and a half seconds, both clips sampled.
  anim->Play("Blend");
  EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo().length, 1.5f);
  anim->Advance(0.3f);
  EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo().length, 1.5f);
  // 0.2 of the way through: the lift at 0.2 s, blended half way with the spin's rest position.
  EXPECT_NEAR(arm->localPosition().y, 0.5f * 0.2f, 1e-4f);
  EXPECT_GT(std::abs(EulerAngles(arm->localRotation()).y), 1.0f);
}

AnimatorState AnimatorTestState(const char* name, const char* clip) {
  AnimatorState st;
  st.name = name;
  st.clip = clip;
  return st;
}

// Parameters set by name land in the parameter of that name, however the names alternate, and a controller swap
// forgets every parameter found before: a name gone reads as absent, a name of another type takes the new type.
TEST_F(AnimatorTest, ParametersSetByNameFollowAlternatingNamesAndAControllerSwap) {
  auto many = std::make_shared<AnimatorController>("Many", Clips());
  const char* names[] = {"A", "B", "C", "D", "E", "F"};
  for (const char* n : names) many->AddParameter(n, AnimatorParameter::Float, -1.0f);
  many->AddState(AnimatorTestState("Idle", "Lift"));
  many->SetDefaultState("Idle");
  anim->SetRuntimeAnimatorController(many);
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 6; ++i) {
      anim->SetFloat(names[i], static_cast<float>(round * 10 + i));
      for (int j = 0; j < 6; ++j)
        EXPECT_EQ(anim->GetFloat(names[j]), j <= i ? static_cast<float>(round * 10 + j)
                                                   : (round == 0 ? -1.0f : static_cast<float>((round - 1) * 10 + j)))
            << "round " << round << ", set " << names[i] << ", read " << names[j];
    }
  // Back to the rig's controller: "A" is gone, "Speed" is a float again, "Down" a bool.
  anim->SetRuntimeAnimatorController(AnimatorController::FromJson(Description(), Clips()));
  anim->SetFloat("A", 5.0f);
  EXPECT_FALSE(anim->HasParameter("A"));
  anim->SetFloat("Speed", 0.25f);
  EXPECT_EQ(anim->GetFloat("Speed"), 0.25f);
  anim->SetBool("Down", true);
  EXPECT_TRUE(anim->GetBool("Down"));
  // And to a controller where "Speed" is a bool: setting it as a float is refused, as a bool it takes.
  auto other = std::make_shared<AnimatorController>("Other", Clips());
  other->AddParameter("Speed", AnimatorParameter::Bool);
  other->AddState(AnimatorTestState("Idle", "Lift"));
  other->SetDefaultState("Idle");
  anim->SetRuntimeAnimatorController(other);
  anim->SetFloat("Speed", 3.0f);
  EXPECT_EQ(anim->GetFloat("Speed"), 0.0f);
  anim->SetBool("Speed", true);
  EXPECT_TRUE(anim->GetBool("Speed"));
}

TEST_F(AnimatorTest, AfterACrossFadeTheNewStatesExitTimeCountsFromItsOwnTime) {
  // Swing lasts 0.5 s and leaves for Idle at its end; faded into over 0.2 s, it is current from 0.2 s on.
  anim->CrossFade("Swing", 0.2f);
  struct Step {
    float until;  // seconds since the fade began
    const char* current;
    bool fading;
  };
  const Step steps[] = {{0.1f, "Idle", true}, {0.25f, "Swing", false}, {0.45f, "Swing", false}, {0.55f, "Idle", false}};
  float t = 0;
  for (const Step& s : steps) {
    for (; t < s.until - 1e-4f; t += 0.05f) anim->Advance(0.05f);
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName(s.current)) << "at " << s.until;
    EXPECT_EQ(anim->IsInTransition(), s.fading) << "at " << s.until;
  }
}

TEST_F(AnimatorTest, ADisabledAnimatorDoesNotAdvanceInTheFrameLoop) {
  anim->SetEnabled(false);
  for (int i = 0; i < 10; ++i) engine.Frame(0.05f);
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0.0f, 1e-4f);
  anim->SetEnabled(true);
  for (int i = 0; i < 10; ++i) engine.Frame(0.05f);
  EXPECT_GT(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0.3f);
}

struct BadDescription {
  const char* name;
  const char* patch;  // JSON merge patch applied to the good description
  const char* mentions;
};
void PrintTo(const BadDescription& b, std::ostream* os) { *os << b.name; }

class AnimatorControllerFaults : public ::testing::TestWithParam<BadDescription> {};

TEST_P(AnimatorControllerFaults, NameTheFaultyEntry) {
  nlohmann::json j = Description();
  j.merge_patch(nlohmann::json::parse(GetParam().patch));
  try {
    AnimatorController::FromJson(j, Clips());
    FAIL() << "accepted a broken description";
  } catch (const AnimatorContentError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().mentions), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnimatorControllerFaults,
    ::testing::Values(
        BadDescription{"UnknownClip", R"({"states": [{"name": "Idle", "clip": "Moonwalk"}]})", "Moonwalk"},
        BadDescription{"UnknownDefault", R"({"defaultState": "Sleep"})", "Sleep"},
        BadDescription{"UnknownParameterType", R"({"parameters": [{"name": "X", "type": "vector"}]})", "vector"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace eng
