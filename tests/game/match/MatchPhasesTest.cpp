// The phases of a match: the state machine's rules on their own, then the phases an autoplayed match walks
// through on the real scenes, with GameLogic::gameRunning true exactly while it runs.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "GManagerTestSupport.h"
#include "game/automation/AutomationFlags.h"
#include "game/core/GameLogic.h"
#include "game/match/MatchPhases.h"

namespace {

// Checks the match state machine at two levels. A table of steps drives a bare MatchPhases object,
// and after each step both its phase and the global GameLogic::gameRunning are compared with the
// row. Then an automated match runs on the real scenes, where a predicate polled between frames
// records each change of phase and checks the same flag against it.
struct PhaseStep {
  const char* name;
  void (*apply)(MatchPhases&);
  MatchPhase phase;
  bool running;
};

class MatchPhasesTest : public ::testing::Test {
 protected:
  // The flag is static and outlives each test's local MatchPhases, so a test that stopped while
  // Running would hand true to the next one.
  void SetUp() override { GameLogic::gameRunning = false; }
  void TearDown() override { GameLogic::gameRunning = false; }
};

TEST_F(MatchPhasesTest, OneMatchGoesFromTheLobbyToTheResultsAndIsDecidedOnce) {
  MatchPhases phases;
  EXPECT_EQ(phases.phase(), MatchPhase::Lobby);
  // All rows act on the same MatchPhases, so their order matters: each starts in the phase the row
  // before left. Decide is tried from Lobby, Countdown, Running and Decided, and returns true from
  // Running alone.
  const std::vector<PhaseStep> steps = {
      {"decide in the lobby", [](MatchPhases& p) { EXPECT_FALSE(p.Decide()); }, MatchPhase::Lobby, false},
      {"play", [](MatchPhases& p) { p.EnterCountdown(); }, MatchPhase::Countdown, false},
      {"decide before go", [](MatchPhases& p) { EXPECT_FALSE(p.Decide()); }, MatchPhase::Countdown, false},
      {"go", [](MatchPhases& p) { p.EnterRunning(); }, MatchPhase::Running, true},
      {"decide", [](MatchPhases& p) { EXPECT_TRUE(p.Decide()); }, MatchPhase::Decided, false},
      {"decide again", [](MatchPhases& p) { EXPECT_FALSE(p.Decide()); }, MatchPhase::Decided, false},
      {"results", [](MatchPhases& p) { p.EnterResults(); }, MatchPhase::Results, false},
      {"next lobby", [](MatchPhases& p) { p.EnterLobby(); }, MatchPhase::Lobby, false},
  };
  for (const PhaseStep& step : steps) {
    SCOPED_TRACE(step.name);
    step.apply(phases);
    EXPECT_EQ(phases.phase(), step.phase) << MatchPhaseName(phases.phase());
    EXPECT_EQ(GameLogic::gameRunning, step.running);
  }
}

TEST_F(MatchPhasesTest, ARevivedMatchRunsAgainAfterItsCountdown) {
  MatchPhases phases;
  phases.EnterCountdown();
  phases.EnterRunning();
  // The revive offer keeps the match undecided; its countdown ends in "go" again.
  phases.EnterRunning();
  EXPECT_EQ(phases.phase(), MatchPhase::Running);
  EXPECT_TRUE(GameLogic::gameRunning);
  EXPECT_TRUE(phases.Decide());
  EXPECT_FALSE(GameLogic::gameRunning);
}

TEST_F(MatchPhasesTest, NamesOfThePhases) {
  const std::map<MatchPhase, std::string_view> names = {{MatchPhase::Lobby, "lobby"},
                                                        {MatchPhase::Countdown, "countdown"},
                                                        {MatchPhase::Running, "running"},
                                                        {MatchPhase::Decided, "decided"},
                                                        {MatchPhase::Results, "results"}};
  for (const auto& [phase, name] : names) EXPECT_EQ(MatchPhaseName(phase), name);
}

class MatchPhasesSceneTest : public spine_test::SpineTest {
 protected:
  MatchPhasesSceneTest() : SpineTest(5) {}
  // StopAutomation takes the engine, so it has to run before the base class shuts that engine
  // down.
  void TearDown() override {
    StopAutomation(engine);
    SpineTest::TearDown();
  }
};

TEST_F(MatchPhasesSceneTest, AnAutoplayedMatchWalksThePhasesInOrderAndRunsOnlyWhileRunning) {
  AutomationOptions opts;
  opts.autoplay = true;
  opts.matches = 1;
  opts.level = 2;
  // Automation starts before the boot, so it may already have pressed play when BootToLobby
  // returns.
  ASSERT_EQ(StartAutomation(engine, opts), 0);
  ASSERT_TRUE(BootToLobby());
  GManager* gm = GManager::Instance.get();
  ASSERT_NE(gm, nullptr);

  std::vector<MatchPhase> seen;
  int framesChecked = 0;
  const bool ended = RunUntil(
      [&] {
        // The old manager is compared by address before it is used. Once another one has taken its
        // place, gm must not be dereferenced.
        if (GManager::Instance.get() != gm) return true;  // the next game scene
        const MatchPhase phase = gm->Phase();
        // Repeats in a row are dropped: frames seen as Lobby, Lobby, Countdown leave Lobby,
        // Countdown.
        if (seen.empty() || seen.back() != phase) seen.push_back(phase);
        EXPECT_EQ(GameLogic::gameRunning, phase == MatchPhase::Running) << MatchPhaseName(phase);
        ++framesChecked;
        return engine.quitRequested();
      },
      300.0);
  ASSERT_TRUE(ended);
  EXPECT_GT(framesChecked, 100);
  // Deciding and showing the results happen in one frame, so a frame sees "decided" only when the results wait.
  std::vector<MatchPhase> withoutDecided;
  for (MatchPhase p : seen)
    if (p != MatchPhase::Decided) withoutDecided.push_back(p);
  const std::vector<MatchPhase> expected = {MatchPhase::Lobby, MatchPhase::Countdown, MatchPhase::Running,
                                            MatchPhase::Results};
  // Three entries are enough because Lobby may be missing, leaving Countdown, Running and Results.
  // The check also guards the front() call below against an empty list.
  ASSERT_GE(withoutDecided.size(), 3u);
  // The autoplay may press play before the first frame this test sees.
  if (withoutDecided.front() == MatchPhase::Countdown) withoutDecided.insert(withoutDecided.begin(), MatchPhase::Lobby);
  EXPECT_EQ(withoutDecided, expected);
}

}  // namespace
