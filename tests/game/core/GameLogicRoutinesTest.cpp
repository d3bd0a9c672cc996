// GameLogic's timed routines on the real frame loop: the timer in scaled time, and the field-of-view and
// time-scale tweens in real time.
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "engine/render/Camera.h"

namespace {

// Runs GameLogic's coroutines frame by frame and compares what they write with values worked out
// by hand. SetUp provides a tagged main camera for the field-of-view tween and a Runner component
// that hosts the routines. Run executes a routine's first step at once, and engine frames carry it
// on. The timer counts scaled time, while both tweens count real time and so keep going when the
// time scale is 0 or changing.
class RoutinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core_test::ResetMatchStatics();
    eng::GameObject* go = eng::GameObject::Create("Main Camera");
    go->SetTag("MainCamera");
    camera = go->AddComponent<eng::Camera>();
    camera->fieldOfView = 50.0f;
    runner = eng::GameObject::Create("Runner")->AddComponent<Runner>();
  }
  void TearDown() override { core_test::ResetMatchStatics(); }

  class Runner : public eng::Component {};

  eng::Engine engine;
  eng::Camera* camera = nullptr;
  Runner* runner = nullptr;
};

// 1/8 s frames add up without rounding, so the frame that reaches a duration is known exactly.
constexpr float kDt = 0.125f;

TEST_F(RoutinesTest, StartTimerCallsOnceAfterScaledSeconds) {
  int calls = 0;
  GameLogic::Run(GameLogic::StartTimer(0.5f, [&] { ++calls; }), runner);
  // Three frames make 0.375 s, short of 0.5 s. The paused frames below add nothing, so the single
  // frame after them completes the time.
  engine.RunFrames(3, kDt);
  EXPECT_EQ(calls, 0);
  eng::Time::SetTimeScale(0.0f);
  engine.RunFrames(20, kDt);
  EXPECT_EQ(calls, 0) << "a paused game holds the timer";
  eng::Time::SetTimeScale(1.0f);
  engine.RunFrames(1, kDt);
  EXPECT_EQ(calls, 1);
  engine.RunFrames(10, kDt);
  EXPECT_EQ(calls, 1);
}

TEST_F(RoutinesTest, StartTimerOnAComponentStopsWithIt) {
  int calls = 0;
  GameLogic::Run(GameLogic::StartTimer(0.25f, [&] { ++calls; }), runner);
  // The routine is hosted by the runner, so destroying its object ends the routine before 0.25 s
  // have passed, and the callback is dropped.
  eng::Destroy(runner->gameObject());
  engine.RunFrames(10, kDt);
  EXPECT_EQ(calls, 0);
  // On the engine's own runner it needs no owner.
  GameLogic::Run(GameLogic::StartTimer(0.25f, [&] { ++calls; }));
  engine.RunFrames(3, kDt);
  EXPECT_EQ(calls, 1);
}

TEST_F(RoutinesTest, LerpFieldOfViewReachesItsTargetInRealTimeWhilePaused) {
  eng::Time::SetTimeScale(0.0f);
  GameLogic::Run(GameLogic::LerpFieldOfView(50.0f, 70.0f, 0.5f), runner);
  std::vector<float> seen;
  for (int i = 0; i < 4; ++i) {
    engine.Frame(kDt);
    seen.push_back(camera->fieldOfView);
  }
  // Each frame covers 0.125 of 0.5 s, a quarter of the 20 degrees, so the value rises by 5. The
  // first frame already writes 55, not the starting 50.
  EXPECT_EQ(seen, (std::vector<float>{55.0f, 60.0f, 65.0f, 70.0f}));
  EXPECT_EQ(eng::Time::timeScale(), 0.0f);
  camera->fieldOfView = 40.0f;
  engine.RunFrames(3, kDt);
  EXPECT_EQ(camera->fieldOfView, 40.0f) << "the tween is over and leaves the camera alone";
}

TEST_F(RoutinesTest, LerpFieldOfViewEndsExactlyOnTheTarget) {
  struct Case {
    float first, target, time;
  };
  // Frames of 1/60 s do not sum exactly to these durations, so the last write has to be the target
  // itself and not an interpolated value. Thirty frames last about 0.5 s, longer than any case. A
  // duration of 0 must also end on the target.
  for (Case c : {Case{58.1f, 61.3f, 0.3f}, Case{60.0f, 38.7f, 0.15f}, Case{50.0f, 72.9f, 0.0f}}) {
    GameLogic::Run(GameLogic::LerpFieldOfView(c.first, c.target, c.time), runner);
    engine.RunFrames(30, 1.0f / 60.0f);
    EXPECT_EQ(camera->fieldOfView, c.target) << c.first << " -> " << c.target << " over " << c.time;
  }
}

TEST_F(RoutinesTest, LerpFieldOfViewWithoutACameraDoesNothingHarmful) {
  eng::Destroy(camera->gameObject());
  // A frame runs between destroying the camera object and the check that no main camera is left.
  engine.Frame(kDt);
  ASSERT_EQ(eng::Camera::main(), nullptr);
  auto h = GameLogic::Run(GameLogic::LerpFieldOfView(50.0f, 70.0f, 0.25f), runner);
  engine.RunFrames(4, kDt);
  // Without a camera the routine still has to finish, or it would stay on the runner for good.
  EXPECT_FALSE(h.running());
}

TEST_F(RoutinesTest, LerpTimeScaleEasesOverRealTimeAndStopsOnTheValue) {
  engine.Frame(kDt);  // the routine's first step, run at once, counts the frame it starts in
  auto h = GameLogic::Run(GameLogic::LerpTimeScale(0.2f, 0.5f), runner);
  std::vector<float> seen;
  for (int i = 0; i < 6; ++i) {
    engine.Frame(kDt);
    seen.push_back(eng::Time::timeScale());
  }
  // Each frame writes the share of the time passed before it: 1/4, 2/4, 3/4, then the value itself.
  ASSERT_EQ(seen.size(), 6u);
  // The scale goes from 1 to 0.2, a drop of 0.8 in quarters of 0.2: 0.8, 0.6, 0.4. Counting scaled
  // time would slow the tween down as it progressed.
  EXPECT_FLOAT_EQ(seen[0], 0.8f);
  EXPECT_FLOAT_EQ(seen[1], 0.6f);
  EXPECT_FLOAT_EQ(seen[2], 0.4f);
  EXPECT_EQ(seen[3], 0.2f);
  EXPECT_EQ(seen[5], 0.2f);
  EXPECT_FALSE(h.running());
  eng::Time::SetTimeScale(1.0f);
  engine.Frame(kDt);
  EXPECT_EQ(eng::Time::timeScale(), 1.0f) << "the routine has ended and no longer writes";
}

TEST_F(RoutinesTest, LerpTimeScaleWithNoDurationOrAnImpossibleValue) {
  GameLogic::Run(GameLogic::LerpTimeScale(0.5f, 0.0f), runner);
  // Checked before any frame has run, so the value must come from the first step inside Run.
  EXPECT_EQ(eng::Time::timeScale(), 0.5f) << "zero time jumps to the value at once";
  auto h = GameLogic::Run(GameLogic::LerpTimeScale(-1.0f, 1.0f), runner);
  // A negative scale ends the routine in its first step, and the 0.5 set above stays in force.
  EXPECT_FALSE(h.running());
  engine.RunFrames(3, kDt);
  EXPECT_EQ(eng::Time::timeScale(), 0.5f);
}

}  // namespace
