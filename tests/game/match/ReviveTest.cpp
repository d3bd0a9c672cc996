// The revive offer on the real scenes: when the offer is made, what a revive gives back, no second offer, and
// every way of leaving the offer (declining, the countdown, the back key, a video that fails, is closed early,
// tapped twice or sent to the background) ends in exactly one of a revive or a loss.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GManagerTestSupport.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/bots/AiController.h"
#include "game/camera/CameraController.h"
#include "game/characters/PlayerState.h"
#include "game/core/GameLogic.h"
#include "game/core/MatchTrace.h"
#include "game/publishing/VelkAdOverlay.h"
#include "game/screens/MatchView.h"
#include "game/screens/ReviveView.h"
#include "game/stages/StageController.h"
#include "game/stages/StageData.h"

namespace {

using spine_test::SpineTest;

// Plays real matches up to the local player's death and checks what becomes of the revive offer.
// The fixture turns trace events into counters and lists, and mission events into a record of
// starts and failures, which the tests compare at the end. A test usually starts a running match,
// kills the player, waits for the offer, leaves it through a button, a key or by waiting, and lets
// the outcome settle. Ad behaviour is set through the shared VelkMgr configuration before the step
// that depends on it.
class ReviveTest : public SpineTest {
 protected:
  void SetUp() override {
    SpineTest::SetUp();
    if (HasFatalFailure()) return;
    // A match_end without a win field counts as a loss. A placement without a place is stored as
    // 0, which the placement test rejects because its expected places start at 1.
    listener = MatchTrace::AddListener([this](const std::string& event, const nlohmann::json& f) {
      if (event == "revive_offer") ++offers;
      if (event == "revive") ++revives;
      if (event == "match_end" && !f.value("win", false)) ++losses;
      if (event == "match_end" && f.value("win", false)) ++wins;
      if (event == "placement") places[f.value("name", "")].push_back(f.value("place", 0));
    });
  }
  // The listener and the subscriptions capture this and hang on static sources, so they are
  // detached before the engine shuts down and the fixture goes away.
  void TearDown() override {
    MatchTrace::RemoveListener(listener);
    missionSubs.Dispose();
    SpineTest::TearDown();
  }

  /// A regular match with the tutorial cleared, running past "go".
  GManager* StartRunningMatch() {
    ClearTutorial();
    Boot().startGame = true;
    if (!BootToLobby()) return nullptr;
    GManager* gm = GManager::Instance.get();
    if (!RunUntil([] { return GameLogic::gameRunning; }, 15.0)) return nullptr;
    // Subscribing only after "go" keeps the match's own start out of the list, so a revive later
    // leaves exactly one entry, "revive".
    missionSubs.Add(GManager::OnMissionStart.Subscribe(
        [this](std::string, bool revive) { starts.push_back(revive ? "revive" : "new"); }));
    // Of the arguments only the fifth is kept, the flag telling whether a revive was on offer.
    missionSubs.Add(GManager::OnMissionFailed.Subscribe(
        [this](int, std::string, std::string, bool, bool rv, int, int, int) { failedWithRv.push_back(rv); }));
    return gm;
  }

  /// The local player dies in a press; the bots stand still, so nobody else dies meanwhile.
  void KillPlayer(GManager* gm) {
    for (PlayerState* p : GameLogic::currentPlayers.Players())
      if (p->IsBot() && p->AiMove()) p->AiMove()->canAttack = false;
    // The death is triggered directly, so no trap has to reach the player. The offer comes only in
    // later frames, which is why callers follow up with WaitForOffer.
    gm->LocalPlayer()->DisablePlayer(DeathCause::Trap, TrapTypes::Smash);
  }

  // Returns false only after the full 15 s of frame time. Tests that expect no offer rely on this,
  // as those frames also give the loss time to go through.
  bool WaitForOffer(GManager* gm) {
    return RunUntil([gm] { return gm->reviveView && gm->reviveView->Shown(); }, 15.0);
  }

  // Press and release each get their own frame, so the key is held for one frame. The helper
  // therefore moves the game on by two frames.
  void PressKey(eng::Key key) {
    eng::InputEvent down;
    down.kind = eng::InputEvent::KeyDown;
    down.key = key;
    eng::InputEvent up = down;
    up.kind = eng::InputEvent::KeyUp;
    eng::Input::Instance()->Push(down);
    engine.Frame(spine_test::kDt);
    eng::Input::Instance()->Push(up);
    engine.Frame(spine_test::kDt);
  }

  /// Runs until the offer has ended one way or the other, then a while longer so a second ending would show; a
  /// revived player is kept out of harm meanwhile.
  void SettleOutcome(GManager* gm) {
    // The result is not checked here: if neither outcome comes, both counters stay 0 and the
    // caller's expectations on them fail.
    RunUntil([this] { return revives + losses > 0; }, 30.0);
    for (int i = 0; i < static_cast<int>(8.0 / spine_test::kDt); ++i) {
      // The player is fetched anew each frame because a revive replaces the character, and a
      // pointer kept from before would be stale.
      if (PlayerState* p = gm->LocalPlayer()) p->isInvincible = true;
      engine.Frame(spine_test::kDt);
    }
  }

  int listener = -1;
  int offers = 0, revives = 0, losses = 0, wins = 0;
  std::vector<std::string> starts;
  std::map<std::string, std::vector<int>> places;
  std::vector<bool> failedWithRv;
  eng::CompositeSubscription missionSubs;
};

struct GuardCase {
  const char* name;
  bool videoReady;
  bool reviveUsed;
  bool charactersLeft;
  bool offered;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }
class ReviveGuardTest : public ReviveTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(ReviveGuardTest, OfferIsMadeOnlyWhenEveryGuardHolds) {
  const GuardCase& c = GetParam();
  GManager* gm = StartRunningMatch();
  ASSERT_NE(gm, nullptr);
  // The guards are changed only once the match is running, so booting and starting are the same
  // for every case.
  VelkMgr::config().simulatedRewardedVideo = c.videoReady;
  gm->usedRevive = c.reviveUsed;
  KillPlayer(gm);
  // Set after the kill but before another frame runs, so the zero is in place when WaitForOffer
  // runs the frames that decide about the offer.
  if (!c.charactersLeft) GameLogic::remainingPlayer = 0;
  const bool shown = WaitForOffer(gm);
  EXPECT_EQ(shown, c.offered);
  // Must be an ASSERT, since the next line reads the first element.
  ASSERT_EQ(failedWithRv.size(), 1u) << "the loss is reported once, before the offer";
  EXPECT_EQ(failedWithRv[0], c.offered) << "the report says whether a revive was on offer";
  if (!c.offered) {
    EXPECT_TRUE(gm->matchEnded) << "without an offer the loss goes on at once";
    EXPECT_EQ(offers, 0);
    EXPECT_EQ(losses, 1);
  } else {
    EXPECT_EQ(offers, 1);
    EXPECT_FALSE(gm->matchEnded) << "the offer holds the end of the match";
    EXPECT_TRUE(gm->usedRevive);
    EXPECT_EQ(gm->reviveView->countdownLbl->text, "5");
  }
}

// AllHold is the base case and each other row breaks exactly one guard. NoVideo, for example,
// differs from it only in videoReady, so a failing row points to its guard.
INSTANTIATE_TEST_SUITE_P(Guards, ReviveGuardTest,
                         ::testing::Values(GuardCase{"AllHold", true, false, true, true},
                                           GuardCase{"NoVideo", false, false, true, false},
                                           GuardCase{"AlreadyUsed", true, true, true, false},
                                           GuardCase{"NobodyLeft", true, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReviveTest, CountdownEmptiesItsFillThenEndsTheMatch) {
  GManager* gm = StartRunningMatch();
  ASSERT_NE(gm, nullptr);
  KillPlayer(gm);
  ASSERT_TRUE(WaitForOffer(gm));
  ReviveView* view = gm->reviveView.get();
  // The label starts at 5, so at "3" the fill should be near 3 / 5 = 0.6. The tolerance allows for
  // the fill not standing at exactly that value in the frame where the label changes.
  RunUntil([view] { return view->countdownLbl->text == "3"; }, 5.0);
  EXPECT_NEAR(view->countdownMainFill->fillAmount, 0.6f, 0.05f);
  ASSERT_TRUE(RunUntil([gm] { return !gm->canClickRVButton; }, 5.0)) << "at 0 the revive control stops working";
  EXPECT_EQ(view->countdownLbl->text, "0");
  EXPECT_FALSE(gm->matchEnded) << "15 frames pass before the loss";
  // Raising onClick calls the handlers directly, so it is the handler itself that has to turn the
  // late press away.
  view->reviveBtn->onClick.Raise();
  EXPECT_FALSE(gm->reviveBtnClicked) << "a press after the countdown does nothing";
  SettleOutcome(gm);
  EXPECT_EQ(losses, 1);
  EXPECT_EQ(revives, 0);
}

TEST_F(ReviveTest, ReviveBringsThePlayerBackAsItWasAndProtected) {
  GManager* gm = StartRunningMatch();
  ASSERT_NE(gm, nullptr);
  PlayerState* old = gm->LocalPlayer();
  eng::GameObject* oldObject = old->gameObject();  // the old character is destroyed on the way
  // Score, hit power, growth and scale are written straight onto the old character, so the checks
  // on the new one can look for exact values without playing for them.
  old->score.Set(3);
  old->hitPower = 12.5f;
  old->timesGrown = 4;
  old->transform()->SetLocalScale(eng::Vec3(1.36f));
  // Read before the kill: the revive must leave the count as if the death had not happened.
  const int remaining = GameLogic::remainingPlayer;
  KillPlayer(gm);
  ASSERT_TRUE(WaitForOffer(gm));
  gm->reviveView->reviveBtn->onClick.Raise();
  ASSERT_TRUE(RunUntil([this] { return revives > 0; }, 5.0));

  PlayerState* p = gm->LocalPlayer();
  ASSERT_NE(p, nullptr);
  // A revive creates another character instead of waking the old one, so whatever referred to the
  // old one has to be moved over. The checks on GManager::Player and on the camera target cover
  // two such references.
  EXPECT_NE(p, old);
  EXPECT_EQ(GManager::Player.get(), p);
  EXPECT_FALSE(p->isDisabled);
  EXPECT_EQ(p->score.Value(), 3);
  EXPECT_FLOAT_EQ(p->hitPower, 12.5f);
  EXPECT_EQ(p->timesGrown, 4);
  EXPECT_NEAR(p->transform()->localScale().x, 1.36f, 1e-4f);
  EXPECT_EQ(gm->matchCanvas->killsTxt->text, "3");
  EXPECT_FALSE(p->canBeHit) << "protected for a moment";
  EXPECT_FALSE(gm->gameOver);
  EXPECT_FALSE(gm->reviveView->Shown());
  EXPECT_EQ(GameLogic::remainingPlayer, remaining);
  EXPECT_EQ(gm->followCam->target.get(), p->transform());
  // A shown video stops the game by setting the time scale to 0. If it were not restored, the
  // match would stand still after the revive.
  EXPECT_EQ(eng::Time::timeScale(), 1.0f);
  EXPECT_EQ(starts, (std::vector<std::string>{"revive"})) << "a new mission start, after a revive";
  engine.Frame(spine_test::kDt);
  // The old pointer serves only as a key for the lookup and is never dereferenced, since its
  // object may be gone by now.
  EXPECT_EQ(GameLogic::currentPlayers.Find(oldObject), nullptr);
  for (PlayerState* bot : GameLogic::currentPlayers.Players())
    if (bot->IsBot() && !bot->isDisabled) {
      EXPECT_FALSE(bot->AiMove()->isPaused) << "the bots play on";
    }
  // The kill count goes on from where it was.
  p->score.Set(4);
  // This holds only if the label follows the new character's score, not just a value copied at the
  // revive.
  EXPECT_EQ(gm->matchCanvas->killsTxt->text, "4");
  ASSERT_TRUE(RunUntil([p] { return p->canBeHit; }, 4.5)) << "hittable again after 4 s";
  EXPECT_FALSE(gm->matchEnded);
}

TEST_F(ReviveTest, AProtectedPlayerFlyingTheHelicopterStaysUnhittable) {
  GManager* gm = StartRunningMatch();
  ASSERT_NE(gm, nullptr);
  PlayerState* p = gm->LocalPlayer();
  // The protection routine is started on its own, without a death or a revive. The check right
  // after it needs the routine to switch canBeHit off at once, before any frame runs.
  gm->StartRoutine(gm->DisableHit());
  EXPECT_FALSE(p->canBeHit);
  p->powerUpState.isHelicopter = true;
  // About 270 frames, enough to pass the 4 s after which the protection would otherwise end and
  // make the player hittable.
  for (int i = 0; i < static_cast<int>(4.5 / spine_test::kDt); ++i) {
    p->powerUpState.isHelicopter = true;  // still flying when the 4 s end
    engine.Frame(spine_test::kDt);
  }
  EXPECT_FALSE(p->canBeHit) << "the helicopter's own protection decides";
}

TEST_F(ReviveTest, ASecondLossInTheSameMatchGetsNoOffer) {
  GManager* gm = StartRunningMatch();
  ASSERT_NE(gm, nullptr);
  KillPlayer(gm);
  ASSERT_TRUE(WaitForOffer(gm));
  gm->reviveView->reviveBtn->onClick.Raise();
  ASSERT_TRUE(RunUntil([this] { return revives > 0; }, 5.0));
  // With a video ready again, the missing offer can only be put down to the revive already used,
  // not to the lack of a video.
  ASSERT_TRUE(VelkWrapper::Instance()->IsRVReady() ||
              RunUntil([] { return VelkWrapper::Instance()->IsRVReady(); }, 3.0))
      << "a video is ready again";
  KillPlayer(gm);
  ASSERT_TRUE(RunUntil([gm] { return gm->matchEnded; }, 15.0));
  EXPECT_FALSE(gm->reviveView->Shown());
  EXPECT_EQ(offers, 1);
  EXPECT_EQ(losses, 1);
  // The first failure was reported with a revive on offer, the second without one.
  EXPECT_EQ(failedWithRv, (std::vector<bool>{true, false}));
}

TEST_F(ReviveTest, TheLastBotDyingWhileThePlayerIsDownMakesTheReviveAWin) {
  GManager* gm = StartRunningMatch();
  ASSERT_NE(gm, nullptr);
  KillPlayer(gm);
  ASSERT_TRUE(WaitForOffer(gm));
  for (PlayerState* p : GameLogic::currentPlayers.Players())
    if (p->IsBot() && !p->isDisabled) p->DisablePlayer(DeathCause::Trap, TrapTypes::Smash);
  // The wait's result is ignored because the next line asserts the count and would print the
  // actual value.
  RunUntil([] { return GameLogic::remainingPlayer == 1; }, 3.0);
  // The count stands at 1 although every bot is out and the player is still down. That one is the
  // player, so coming back means winning at once.
  ASSERT_EQ(GameLogic::remainingPlayer, 1);
  EXPECT_FALSE(gm->matchEnded) << "the offer stays up";
  gm->reviveView->reviveBtn->onClick.Raise();
  ASSERT_TRUE(RunUntil([gm] { return gm->matchEnded; }, 5.0));
  EXPECT_EQ(revives, 1);
  EXPECT_EQ(wins, 1);
  EXPECT_EQ(losses, 0);
}

class RevivePlacementTest : public ReviveTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RevivePlacementTest, EveryPlaceIsGivenOnceWhetherOrNotThePlayerComesBack) {
  const bool revive = GetParam();
  GManager* gm = StartRunningMatch();
  ASSERT_NE(gm, nullptr);
  // Taken before anyone is killed here, so it is the number of places to be given out.
  const int characters = GameLogic::remainingPlayer;
  KillPlayer(gm);
  // A bot dies while the player is down.
  PlayerState* early = nullptr;
  // The loop has no break, so it picks the last bot in the list that is still alive.
  for (PlayerState* p : GameLogic::currentPlayers.Players())
    if (p->IsBot() && !p->isDisabled) early = p;
  ASSERT_NE(early, nullptr);
  // The name is copied now because the lookup at the end must not depend on the bot's object still
  // existing.
  const std::string earlyName = early->gameObject()->name();
  early->DisablePlayer(DeathCause::Trap, TrapTypes::Smash);
  ASSERT_TRUE(WaitForOffer(gm));
  if (revive) {
    gm->reviveView->reviveBtn->onClick.Raise();
    ASSERT_TRUE(RunUntil([this] { return revives > 0; }, 5.0));
    // The others fall one by one; the revived player wins.
    for (PlayerState* p : GameLogic::currentPlayers.Players())
      if (p->IsBot() && !p->isDisabled) {
        // Two frames between deaths let each be dealt with before the next, so the bots do not
        // fall together and compete for the same place.
        p->DisablePlayer(DeathCause::Trap, TrapTypes::Smash);
        engine.Frame(spine_test::kDt);
        engine.Frame(spine_test::kDt);
      }
  } else {
    gm->reviveView->continueBtn->onClick.Raise();
  }
  ASSERT_TRUE(RunUntil([gm] { return gm->matchEnded; }, 10.0));
  // Matches may hand out the last places after matchEnded is set, so another 3 s of frames run
  // before the list is read.
  for (int i = 0; i < static_cast<int>(3.0 / spine_test::kDt); ++i) engine.Frame(spine_test::kDt);  // the final places
  std::vector<int> all;
  // One place per name, together with the sorted comparison, rules out gaps and doubles. With
  // three characters, places 2, 3, 1 sort to 1, 2, 3 and pass, while 2, 2, 3 fails.
  for (const auto& [name, given] : places) {
    EXPECT_EQ(given.size(), 1u) << name << " is placed once";
    all.insert(all.end(), given.begin(), given.end());
  }
  std::sort(all.begin(), all.end());
  std::vector<int> expected;
  for (int i = 1; i <= characters; ++i) expected.push_back(i);
  EXPECT_EQ(all, expected);
  // Looking up an unknown name in the map adds an empty list, so a bot without a place fails here,
  // before its first element is read. The lookup comes after the loop above, which would otherwise
  // count the added entry.
  ASSERT_EQ(places[earlyName].size(), 1u);
  // Out for good, the player places below the bot that died after it; back in, above it.
  const int playerPlace = places[GameLogic::localPlayer].empty() ? -1 : places[GameLogic::localPlayer][0];
  if (revive)
    EXPECT_EQ(playerPlace, 1);
  else
    EXPECT_GT(playerPlace, places[earlyName][0]);
}

INSTANTIATE_TEST_SUITE_P(Fates, RevivePlacementTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Revived" : "Declined"); });

// Each way of leaving the offer, and whether it ends in a revive (else a loss).
struct ExitCase {
  // Also selects the branch in the test by string comparison, so a rename must be made in both
  // places. A name that matches no branch leaves the offer untouched, as CountdownRunsOut does.
  const char* name;
  bool revived;
};
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }
class ReviveExitTest : public ReviveTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ReviveExitTest, EveryWayOutEndsInExactlyOneOutcome) {
  const std::string name = GetParam().name;
  GManager* gm = StartRunningMatch();
  ASSERT_NE(gm, nullptr);
  // Lists the cases that need no visible video. Any other case gets a 2 s overlay instead of an
  // instant ad, so a new case without a video has to be added here.
  const bool overlay = name != "Declined" && name != "CountdownRunsOut" && name != "BackDuringCountdown" &&
                       name != "VideoFailsToLoad" && name != "SecondTap" && name != "NowhereToComeBack";
  if (overlay) {
    VelkMgr::config().instantAds = false;
    VelkMgr::config().adSeconds = 2.0f;
  }
  KillPlayer(gm);
  ASSERT_TRUE(WaitForOffer(gm));
  ReviveView* view = gm->reviveView.get();
  auto pressRevive = [&] { view->reviveBtn->onClick.Raise(); };
  // The overlay need not be up as soon as the button is pressed, so this waits up to 2 s for it
  // and reports whether it came.
  auto overlayUp = [&] { return RunUntil([] { return VelkAdOverlay::Current() != nullptr; }, 2.0); };

  if (name == "Declined") {
    view->continueBtn->onClick.Raise();
  } else if (name == "CountdownRunsOut") {
    // Nobody touches anything.
  } else if (name == "BackDuringCountdown") {
    PressKey(eng::Key::Escape);
    EXPECT_FALSE(view->Shown()) << "the back key hides the offer";
  } else if (name == "VideoFailsToLoad") {
    VelkMgr::config().simulatedRewardedVideo = false;  // gone between the offer and the press
    pressRevive();
  } else if (name == "NowhereToComeBack") {
    // With no spawn points the revive has nowhere to put the character, and the case must end in a
    // loss instead of hanging.
    gm->stageController->StageRefs()->spawnPoints.clear();
    pressRevive();
  } else if (name == "SecondTap") {
    // Two presses fall in the same frame and a third one frame later; together they may bring only
    // one revive.
    pressRevive();
    pressRevive();
    engine.Frame(spine_test::kDt);
    pressRevive();
  } else if (name == "ClosedEarly") {
    pressRevive();
    ASSERT_TRUE(overlayUp());
    EXPECT_EQ(eng::Time::timeScale(), 0.0f) << "the game is paused under the video";
    VelkAdOverlay::Current()->closeButton->onClick.Raise();
  } else if (name == "BackDuringVideo") {
    pressRevive();
    ASSERT_TRUE(overlayUp());
    // The key must not reach the offer behind the video: hiding it there would end in a loss,
    // while this case expects a revive.
    PressKey(eng::Key::Escape);
    EXPECT_NE(VelkAdOverlay::Current(), nullptr) << "the video keeps the key and plays on";
    EXPECT_FALSE(gm->matchEnded);
  } else if (name == "BackDuringVideoAfterCountdown") {
    pressRevive();
    ASSERT_TRUE(overlayUp());
    // Current() is tested first because the overlay may be gone, and asking a null one for its
    // countdown would crash.
    RunUntil([] { return VelkAdOverlay::Current() && VelkAdOverlay::Current()->countdownDone(); }, 5.0);
    PressKey(eng::Key::Escape);
    EXPECT_EQ(VelkAdOverlay::Current(), nullptr) << "a watched video closes with the key";
  } else if (name == "FocusLostDuringVideo") {
    pressRevive();
    ASSERT_TRUE(overlayUp());
    engine.SendApplicationFocus(false);
    // 60 frames are one second, half of the 2 s video, so focus returns before the video has run
    // its length.
    for (int i = 0; i < 60; ++i) engine.Frame(spine_test::kDt);
    engine.SendApplicationFocus(true);
  } else if (name == "VideoOutlastsTheCountdown") {
    // The video's 9 s outlast the offer's countdown from 5. Were the countdown to go on
    // underneath, its loss would come before the revive.
    VelkMgr::config().adSeconds = 9.0f;
    pressRevive();
    ASSERT_TRUE(overlayUp());
  }
  SettleOutcome(gm);
  // The sum catches both no outcome and two outcomes; the next line then checks that it was the
  // right one.
  EXPECT_EQ(revives + losses, 1) << revives << " revives, " << losses << " losses";
  EXPECT_EQ(revives, GetParam().revived ? 1 : 0);
  EXPECT_FALSE(view->Shown());
  EXPECT_FALSE(gm->reviveBtnClicked);
}

// A video watched to its end gives a revive, even if a key press, a second tap or a loss of focus
// came in between. Closing it early, or never getting one, gives a loss.
INSTANTIATE_TEST_SUITE_P(Exits, ReviveExitTest,
                         ::testing::Values(ExitCase{"Declined", false}, ExitCase{"CountdownRunsOut", false},
                                           ExitCase{"BackDuringCountdown", false}, ExitCase{"VideoFailsToLoad", false},
                                           ExitCase{"NowhereToComeBack", false}, ExitCase{"SecondTap", true},
                                           ExitCase{"ClosedEarly", false}, ExitCase{"BackDuringVideo", true},
                                           ExitCase{"BackDuringVideoAfterCountdown", true},
                                           ExitCase{"FocusLostDuringVideo", true},
                                           ExitCase{"VideoOutlastsTheCountdown", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
