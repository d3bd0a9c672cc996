// The match state component's countdowns and score table, and the hazards' Timer, on the real frame loop.
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "game/core/GameState.h"
#include "game/core/Timer.h"

namespace {

// Steps the GameState countdowns and the Timer component through frames of 0.125 s, eight to the
// second. GameState copies its authored times into observable values when created, StartGame runs
// the start countdown that sets gameRunning, and Reset stops it and swaps in fresh objects. Timer
// measures its share of a duration in scaled time and raises TimerComplete from its frame update.
// The GameState tests reset the match statics around each run because the component publishes
// itself there.
class GameStateTest : public ::testing::Test {
 protected:
  void SetUp() override { core_test::ResetMatchStatics(); }
  void TearDown() override { core_test::ResetMatchStatics(); }
  // Between BeginBuild and EndBuild the new component does not wake, so the two fields are in
  // place when it copies them. Spawn(90, 3) therefore returns with GameTime at 90 and the start
  // countdown at 3.
  GameState* Spawn(float time, float countdown) {
    engine.BeginBuild();  // as a scene builder does: authored fields are set before Awake
    GameState* s = eng::GameObject::Create("GameState")->AddComponent<GameState>();
    s->time = time;
    s->countdownTime = countdown;
    engine.EndBuild();
    return s;
  }
  eng::Engine engine;
};

TEST_F(GameStateTest, CreationPublishesItselfAndFillsTheCountdowns) {
  GameState* s = Spawn(90.0f, 3.0f);
  EXPECT_EQ(GameLogic::gameState.get(), s);
  EXPECT_EQ(s->GameTime().Value(), 90.0f);
  EXPECT_EQ(s->GameStartCountdown().Value(), 3.0f);
  EXPECT_EQ(s->playerScores->size(), 0u);
}

TEST_F(GameStateTest, StartCountdownTicksOncePerSecondAndSetsRunningAtGo) {
  GameState* s = Spawn(90.0f, 3.0f);
  std::vector<float> values;
  auto sub = s->GameStartCountdown().Changes().Subscribe([&](const float& v) { values.push_back(v); });
  s->StartGame();
  // StartGame takes the first tick at once, from 3 to 2, before any frame has run.
  EXPECT_EQ(values, (std::vector<float>{2.0f}));
  engine.RunFrames(7, 0.125f);  // 0.875 s
  EXPECT_EQ(values.size(), 1u);
  EXPECT_FALSE(GameLogic::gameRunning);
  // The eighth frame completes the first second and brings the next tick.
  engine.RunFrames(1, 0.125f);
  EXPECT_EQ(values, (std::vector<float>{2.0f, 1.0f}));
  engine.RunFrames(8, 0.125f);
  EXPECT_EQ(values, (std::vector<float>{2.0f, 1.0f, 0.0f}));
  // With ticks at 0, 1 and 2 seconds, a countdown of 3 reaches go two seconds after StartGame.
  EXPECT_TRUE(GameLogic::gameRunning);
  engine.RunFrames(16, 0.125f);
  EXPECT_EQ(values.size(), 3u) << "the countdown ends at go";
}

TEST_F(GameStateTest, ClockCountdownLeavesTheRunningFlagAlone) {
  GameState* s = Spawn(2.0f, 3.0f);
  s->StartRoutine(s->TimeCountdown());
  // 24 frames are 3 s, longer than the 2 s clock, so this also shows that the clock stops at 0 and
  // does not go negative.
  engine.RunFrames(24, 0.125f);
  EXPECT_EQ(s->GameTime().Value(), 0.0f);
  EXPECT_FALSE(GameLogic::gameRunning);
}

TEST_F(GameStateTest, ResetStopsTheCountdownAndReplacesTableAndStartCountdown) {
  GameState* s = Spawn(60.0f, 3.0f);
  // Both subscriptions are made on the objects that exist before Reset, to find out whether
  // anything still writes to them afterwards.
  int oldScoreChanges = 0, oldCountdownChanges = 0;
  auto a = s->playerScores->Changes().Subscribe([&](const auto&) { ++oldScoreChanges; });
  auto b = s->GameStartCountdown().Changes().Subscribe([&](const float&) { ++oldCountdownChanges; });
  s->playerScores->Set("Ana", 2);
  s->StartGame();
  s->GameTime().Set(12.0f);
  ASSERT_EQ(oldScoreChanges, 1);
  ASSERT_EQ(oldCountdownChanges, 1);

  s->Reset();
  EXPECT_EQ(s->GameTime().Value(), 60.0f);
  // This is one more than the authored 3. StartGame lowers the value immediately, so the extra
  // step is used up before the first second passes.
  EXPECT_EQ(s->GameStartCountdown().Value(), 4.0f);
  EXPECT_EQ(s->playerScores->size(), 0u);
  // Goes through the component's pointer and so reaches the new table. Anyone who subscribed to
  // the old one has to subscribe again after Reset.
  s->playerScores->Set("Bo", 1);
  // Five seconds would be ample for a countdown that was still running to tick.
  engine.RunFrames(40, 0.125f);
  EXPECT_EQ(oldScoreChanges, 1) << "the old table is no longer the match's";
  EXPECT_EQ(oldCountdownChanges, 1) << "the countdown was stopped";
  EXPECT_EQ(s->GameStartCountdown().Value(), 4.0f);
  EXPECT_FALSE(GameLogic::gameRunning);
}

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    timer = eng::GameObject::Create("Trap")->AddComponent<Timer>();
    sub = timer->TimerComplete.Subscribe([this] { ++completions; });
    engine.Frame(kDt);  // the timer's Start; it updates from the next frame on
  }
  static constexpr float kDt = 0.125f;
  eng::Engine engine;
  Timer* timer = nullptr;
  // Declared after engine, so it is destroyed first and the subscription ends while the timer's
  // owner still exists.
  eng::Subscription sub;
  int completions = 0;
};

TEST_F(TimerTest, RaisingWithoutSubscribersIsSafe) {
  sub.Dispose();
  timer->Reset(0.25f, 1.0f, false);
  engine.Frame(kDt);
  EXPECT_EQ(timer->TimerComplete.count(), 1u) << "the built-in do-nothing handler";
}

TEST_F(TimerTest, AutoCompleteOneIsDoneAtOnceAndCompletesOnTheNextFrame) {
  engine.RunFrames(5, kDt);  // some game time has passed, as in a running match
  timer->Reset(0.7f, 1.0f, false);
  // The comparison is exact: a start share of 1 must give a ratio of precisely 1 even for 0.7,
  // which has no exact binary form.
  EXPECT_EQ(timer->Ratio(), 1.0f);
  EXPECT_FALSE(timer->Active());
  // Reset itself raises nothing, so a caller can still subscribe after it and hear the completion
  // on the next frame.
  EXPECT_EQ(completions, 0);
  engine.Frame(kDt);
  EXPECT_EQ(completions, 1);
  engine.RunFrames(3, kDt);
  EXPECT_EQ(completions, 4) << "without Repeat it completes on every frame until reset";
}

TEST_F(TimerTest, RatioFollowsScaledTimeFromItsStartShare) {
  struct Case {
    float percent;
    int frames;
    float expected;
  };
  // The ratio is the start share plus elapsed time over duration: 0.5 plus two frames of 0.125
  // over 1 s gives 0.75. Twelve frames are 1.5 s, and the ratio stops at 1.
  for (Case c :
       {Case{0.0f, 0, 0.0f}, Case{0.0f, 2, 0.25f}, Case{0.5f, 0, 0.5f}, Case{0.5f, 2, 0.75f}, Case{0.0f, 12, 1.0f}}) {
    timer->Reset(1.0f, c.percent, false);
    engine.RunFrames(c.frames, kDt);
    EXPECT_FLOAT_EQ(timer->Ratio(), c.expected) << c.percent << " after " << c.frames;
    // Active holds strictly between the ends, so a timer that has just been reset to 0 counts as
    // inactive, like a finished one.
    EXPECT_EQ(timer->Active(), c.expected > 0.0f && c.expected < 1.0f);
  }
  eng::Time::SetTimeScale(0.0f);
  timer->Reset(1.0f, 0.0f, false);
  engine.RunFrames(4, kDt);
  EXPECT_EQ(timer->Ratio(), 0.0f) << "paused game time does not advance a timer";
}

TEST_F(TimerTest, MinusOneKeepsTheDurationAndZeroNeverCompletes) {
  timer->Reset(2.0f, 0.0f, false);
  // A duration of -1 means "keep the last one", here 2, while the start share is still applied.
  timer->Reset(-1.0f, 0.5f, false);
  EXPECT_EQ(timer->duration, 2.0f);
  EXPECT_FLOAT_EQ(timer->Ratio(), 0.5f);
  // A duration of 0 switches the timer off. Even a start share of 1 with repeat gives ratio 0 and
  // no completion, and nothing is divided by zero.
  timer->Reset(0.0f, 1.0f, true);
  engine.RunFrames(10, kDt);
  EXPECT_EQ(timer->Ratio(), 0.0f);
  EXPECT_EQ(completions, 0);
}

TEST_F(TimerTest, RepeatRestartsAndCompletesOncePerDuration) {
  timer->Reset(0.5f, 0.0f, true);
  std::vector<int> completedAt;
  for (int frame = 1; frame <= 12; ++frame) {
    int before = completions;
    engine.Frame(kDt);
    if (completions != before) completedAt.push_back(frame);
  }
  // 0.5 s is four frames. The restart falls on the completing frame itself; starting one frame
  // later would give 4, 9 instead.
  EXPECT_EQ(completedAt, (std::vector<int>{4, 8, 12}));
  EXPECT_EQ(timer->Ratio(), 0.0f) << "restarted on the frame it completed";
  EXPECT_TRUE(timer->Repeat);
}

}  // namespace
