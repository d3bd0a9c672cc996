// The tutorial controller on a running engine: the stored flag, the subscriptions of Init, and the move and lift
// hints driven by joystick messages published during real frames.
#include <gtest/gtest.h>

#include "../core/CoreTestSupport.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/GameEvents.h"
#include "game/stages/OnBoardingController.h"

namespace {

// 1/10 s frames: 9 of them are 0.9 s of drag, 11 are 1.1 s.
constexpr float kDt = 0.1f;

/// Publishes one joystick drag step per frame while `dragging` is on, as the joystick does.
class Dragger : public eng::Component {
 public:
  bool dragging = false;
  // Publishing from Update puts each message inside a running frame, so a drag of n frames gives
  // the controller n steps of kDt.
  void Update() override {
    if (dragging) GameEvents::Publish(GameEvents::PlayerInput::Drag{});
  }
};

class OnBoardingTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    core_test::CoreTest::SetUp();
    GameEvents::Init();
  }

  // Builds the controller without calling Init, so a test can store a flag or subscribe first.
  // Both hints start hidden, which means a hint seen active later was shown by the controller.
  OnBoardingController* Make() {
    move = eng::GameObject::Create("MoveHint");
    lift = eng::GameObject::Create("LiftHint");
    move->SetActive(false);
    lift->SetActive(false);
    eng::GameObject* obj = BuildOnBoardingController(nullptr);
    auto* ob = obj->GetComponent<OnBoardingController>();
    ob->moveTutorial = move;
    ob->liftTutorial = lift;
    dragger = eng::GameObject::Create("Dragger")->AddComponent<Dragger>();
    return ob;
  }

  /// Init, then the end of the start countdown.
  OnBoardingController* Started() {
    OnBoardingController* ob = Make();
    ob->Init();
    // This message is what shows the move hint. It has an effect only while the stored flag is not
    // "True", because Init subscribes to nothing once the tutorial is cleared.
    GameEvents::Publish(GameEvents::OnBoarding::Started{});
    return ob;
  }

  // Ending the drag publishes no release. A test that needs one sends it itself, which keeps the
  // walking time and the release behaviour separately testable.
  void Drag(int frames) {
    dragger->dragging = true;
    engine.RunFrames(frames, kDt);
    dragger->dragging = false;
  }

  eng::GameObject* move = nullptr;
  eng::GameObject* lift = nullptr;
  Dragger* dragger = nullptr;
};

TEST_F(OnBoardingTest, FreshInstallStoresFalseAndIsNotCleared) {
  ASSERT_FALSE(eng::PlayerPrefs::HasKey("PlayedOB"));
  Make();
  engine.RunFrames(1, kDt);
  // The fallback "?" differs from both stored texts, so a key that was never written fails here
  // instead of passing as "False".
  EXPECT_EQ(eng::PlayerPrefs::GetString("PlayedOB", "?"), "False");
  EXPECT_FALSE(OnBoardingController::ClearedOB());
}

TEST_F(OnBoardingTest, CreationKeepsAnExistingValue) {
  eng::PlayerPrefs::SetString("PlayedOB", "True");
  Make();
  EXPECT_EQ(eng::PlayerPrefs::GetString("PlayedOB", "?"), "True");
  EXPECT_TRUE(OnBoardingController::ClearedOB());
}

struct StoredCase {
  std::string name;
  std::string stored;
  bool cleared;
};
// The quotes keep the empty text visible in a failure message.
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name << " \"" << c.stored << "\""; }

// Derives from the core fixture directly, as reading the flag needs neither a controller nor the
// event bus.
class ClearedParseTest : public core_test::CoreTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(ClearedParseTest, ReadsTheStoredTextAsABoolean) {
  eng::PlayerPrefs::SetString("PlayedOB", GetParam().stored);
  EXPECT_EQ(OnBoardingController::ClearedOB(), GetParam().cleared);
}

// The case name is separate from the stored text because gtest accepts only letters, digits and
// underscores in a test name, and the empty text could not serve as one. Letter case does not
// matter for "true", while "yes" and "1" count as not cleared.
INSTANTIATE_TEST_SUITE_P(Texts, ClearedParseTest,
                         ::testing::Values(StoredCase{"True", "True", true}, StoredCase{"LowerTrue", "true", true},
                                           StoredCase{"UpperTrue", "TRUE", true}, StoredCase{"False", "False", false},
                                           StoredCase{"LowerFalse", "false", false},
                                           StoredCase{"Garbage", "yes", false}, StoredCase{"Empty", "", false},
                                           StoredCase{"Number", "1", false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(OnBoardingTest, InitWhenClearedSubscribesToNothing) {
  eng::PlayerPrefs::SetString("PlayedOB", "True");
  int loads = 0;
  // Subscribed before Init, because Init publishes the load message during the call itself.
  auto sub = GameEvents::Receive<GameEvents::OnBoarding::LoadStage>().Subscribe([&](const auto&) { ++loads; });
  OnBoardingController* ob = Make();
  ob->Init();
  EXPECT_FALSE(ob->waitingForStart());
  EXPECT_EQ(loads, 0);
  GameEvents::Publish(GameEvents::OnBoarding::Started{});
  // Two seconds of drag, twice what a subscribed controller needs to show the lift hint.
  Drag(20);
  EXPECT_FALSE(move->activeSelf());
  EXPECT_FALSE(lift->activeSelf());
}

TEST_F(OnBoardingTest, InitBeforeClearedLoadsTheStageAndWaitsForTheStart) {
  int loads = 0;
  auto sub = GameEvents::Receive<GameEvents::OnBoarding::LoadStage>().Subscribe([&](const auto&) { ++loads; });
  OnBoardingController* ob = Make();
  ob->Init();
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(ob->waitingForStart());
  // Joystick messages before the start do nothing.
  Drag(15);
  // Those 1.5 s would have passed the one-second mark if dragging counted before the start.
  EXPECT_FALSE(lift->activeSelf());
  GameEvents::Publish(GameEvents::OnBoarding::Started{});
  EXPECT_TRUE(move->activeSelf());
}

TEST_F(OnBoardingTest, NineTenthsOfASecondOfDragShowNoLiftHint) {
  OnBoardingController* ob = Started();
  engine.RunFrames(1, kDt);
  Drag(9);
  // Compared with a tolerance, since adding 0.1f nine times does not give exactly 0.9f. This test
  // and the next sit on either side of one second and avoid the boundary itself.
  EXPECT_NEAR(ob->walkingTimePassed, 0.9f, 1e-4f);
  EXPECT_FALSE(lift->activeSelf());
  EXPECT_FALSE(move->activeSelf()) << "a drag hides the move hint";
}

TEST_F(OnBoardingTest, MoreThanASecondOfDragShowsTheLiftHint) {
  OnBoardingController* ob = Started();
  engine.RunFrames(1, kDt);
  Drag(11);
  EXPECT_NEAR(ob->walkingTimePassed, 1.1f, 1e-4f);
  EXPECT_TRUE(lift->activeSelf());
}

TEST_F(OnBoardingTest, AfterAReleaseTheNextDragStepShowsTheLiftHint) {
  Started();
  engine.RunFrames(1, kDt);
  // Only 0.2 s of walking, so the hint further down cannot come from the one-second rule. It
  // appears because a release has happened, and only on the drag step after it.
  Drag(2);
  EXPECT_FALSE(lift->activeSelf());
  GameEvents::Publish(GameEvents::PlayerInput::Release{});
  EXPECT_FALSE(lift->activeSelf());
  GameEvents::Publish(GameEvents::PlayerInput::Touch{});
  Drag(1);
  EXPECT_TRUE(lift->activeSelf());
  GameEvents::Publish(GameEvents::PlayerInput::Release{});
  EXPECT_FALSE(lift->activeSelf()) << "a release hides the lift hint";
}

TEST_F(OnBoardingTest, MoveHintReturnsThreeAndAHalfSecondsAfterARelease) {
  Started();
  engine.RunFrames(1, kDt);
  GameEvents::Publish(GameEvents::PlayerInput::Touch{});
  EXPECT_FALSE(move->activeSelf());
  Drag(3);
  GameEvents::Publish(GameEvents::PlayerInput::Release{});
  // 34 and 36 frames bracket the 3.5 s wait. Stopping at exactly 35 would depend on how the float
  // steps add up.
  engine.RunFrames(34, kDt);  // 3.4 s
  EXPECT_FALSE(move->activeSelf());
  engine.RunFrames(2, kDt);  // 3.6 s
  EXPECT_TRUE(move->activeSelf());
}

TEST_F(OnBoardingTest, ATouchWithinThreeAndAHalfSecondsKeepsTheMoveHintAway) {
  OnBoardingController* ob = Started();
  engine.RunFrames(1, kDt);
  GameEvents::Publish(GameEvents::PlayerInput::Release{});
  engine.RunFrames(30, kDt);
  // The touch comes at 3.0 s, with half a second left on the timer. The 40 frames after it reach
  // 7.0 s, so a timer that survived the touch would have shown the hint.
  GameEvents::Publish(GameEvents::PlayerInput::Touch{});
  EXPECT_FALSE(ob->moveTutRoutine.running());
  engine.RunFrames(40, kDt);
  EXPECT_FALSE(move->activeSelf());
}

TEST_F(OnBoardingTest, ScaledTimeHoldsTheMoveHintTimer) {
  Started();
  engine.RunFrames(1, kDt);
  GameEvents::Publish(GameEvents::PlayerInput::Touch{});
  GameEvents::Publish(GameEvents::PlayerInput::Release{});
  eng::Time::SetTimeScale(0.0f);
  // Six seconds' worth of frames at time scale 0 must not advance the wait. Afterwards the full
  // 3.5 s still has to pass, hence 36 more frames.
  engine.RunFrames(60, kDt);
  EXPECT_FALSE(move->activeSelf());
  eng::Time::SetTimeScale(1.0f);
  engine.RunFrames(36, kDt);
  EXPECT_TRUE(move->activeSelf());
}

TEST_F(OnBoardingTest, ClearedHidesBothHintsStopsTheTimerAndStoresTrue) {
  OnBoardingController* ob = Started();
  engine.RunFrames(1, kDt);
  Drag(12);
  GameEvents::Publish(GameEvents::PlayerInput::Release{});
  // The release has just started the timer. Without this check, finding it stopped after the
  // cleared message would prove nothing.
  ASSERT_TRUE(ob->moveTutRoutine.running());
  GameEvents::Publish(GameEvents::OnBoarding::Cleared{});
  EXPECT_FALSE(move->activeSelf());
  EXPECT_FALSE(lift->activeSelf());
  EXPECT_FALSE(ob->moveTutRoutine.running());
  EXPECT_EQ(eng::PlayerPrefs::GetString("PlayedOB", "?"), "True");
  EXPECT_TRUE(OnBoardingController::ClearedOB());
  // Five seconds, well past the 3.5 s at which a running timer would show the hint.
  engine.RunFrames(50, kDt);
  EXPECT_FALSE(move->activeSelf()) << "the stopped timer never shows the hint";
}

TEST_F(OnBoardingTest, LosingTheTutorialClearsNothing) {
  Started();
  engine.RunFrames(1, kDt);
  Drag(5);
  // The match ends without the cleared message: the bus goes away with the scene.
  GameEvents::Dispose();
  // The dragger is already off here, so these frames publish nothing on the disposed bus.
  engine.RunFrames(5, kDt);
  // "False" was stored when the controller was created, and without the cleared message it stays,
  // so the tutorial is still due.
  EXPECT_EQ(eng::PlayerPrefs::GetString("PlayedOB", "?"), "False");
  EXPECT_FALSE(OnBoardingController::ClearedOB());
}

}  // namespace
