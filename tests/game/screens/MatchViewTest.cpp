// The match display on a running engine: titles, the start and arena countdowns frame by frame, the results of
// wins and losses, the rate-us decision, the continue controls, the back key and the pause screen.
#include <algorithm>

#include "MatchViewTestSupport.h"
#include "engine/platform/PlayerPrefs.h"

namespace screens_test {
namespace {

// The tests put a match view into a state through stored preferences and fixture fields, call its
// methods directly, and then read its panels, the shared game state and a log of requested calls.
// Whatever takes time is played out in frames of this fixed step, 20 to a second of game time, so
// a delay of one second falls between frame 19 and frame 21. Checks on the countdown sit at least
// one step away from the event they frame, which keeps them clear of rounding.
constexpr float kDt = 0.05f;

/// Runs frames until the engine's game time reaches `t` seconds from the routine start.
class CountdownTest : public MatchViewTest {
 protected:
  // The start time is taken before the routine starts, so every later time counts from the same
  // zero. The routine's first part runs inside this call: the tests look at the ready sign before
  // any frame has passed.
  void Begin() {
    t0 = eng::Time::time();
    view->StartRoutine(view->StartCountdownTime());
  }
  // Takes a time since `t0`, not a duration: RunTo(1.80f) after RunTo(1.70f) runs two frames. The
  // small margin stops rounding in the summed steps from adding a frame. Game time stands still
  // while the game is paused, so a call for a later time would then never return.
  void RunTo(float t) {
    while (eng::Time::time() - t0 < t - 1e-4f) engine.Frame(kDt);
  }
  // An empty result means either that the number is hidden or that its text is empty; the checks
  // treat both as no number.
  std::string Number() const { return Shown(view->timerTxt.get()) ? view->timerTxt->text : ""; }
  float t0 = 0;
};

// --- Titles ------------------------------------------------------------------------------------------------------

struct TitleCase {
  std::string name;
  // Goes into the "PlayedOB" preference as "True" or "False". With "False" the level number is 0
  // whatever the difficulty factor is.
  bool cleared;
  GameMode mode;
  StageTheme theme;
  // Counts from zero, while the title counts from one: 41 gives "Level 42" and 0 gives "Level 1".
  int difficultyFactor;
  // The expected texts. In the arena the title drops the number and the theme text is empty, yet
  // the mission name keeps the number: factor 3 gives "Arena" on screen and "Level 4 - Arena" as
  // the mission.
  std::string level, themeText, mission;
};
// GoogleTest finds this overload by the argument's type and prints the case's name on failure
// instead of the raw bytes of the struct.
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class TitleTest : public MatchViewTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleTest, FillsTheTitlesAndTheMissionName) {
  const TitleCase& c = GetParam();
  eng::PlayerPrefs::SetString("PlayedOB", c.cleared ? "True" : "False");
  mode = c.mode;
  theme = c.theme;
  difficultyFactor = c.difficultyFactor;
  view->StageTitleText();
  EXPECT_EQ(view->levelTitle->text, c.level);
  EXPECT_EQ(view->themeTitle->text, c.themeText);
  EXPECT_EQ(view->GetLevelTitle(), c.mission);
}

INSTANTIATE_TEST_SUITE_P(Titles, TitleTest,
                         ::testing::Values(TitleCase{"BeforeTutorial", false, GameMode::Regular, StageTheme::Kitchen, 7,
                                                     "Level 0", "Kitchen", "Level 0 - Kitchen"},
                                           TitleCase{"AfterTutorial", true, GameMode::Regular, StageTheme::Laboratory,
                                                     0, "Level 1", "Laboratory", "Level 1 - Laboratory"},
                                           TitleCase{"LaterLevel", true, GameMode::Regular, StageTheme::Pirate, 41,
                                                     "Level 42", "Pirate", "Level 42 - Pirate"},
                                           TitleCase{"Arena", true, GameMode::Arena, StageTheme::Arena, 3, "Arena", "",
                                                     "Level 4 - Arena"},
                                           TitleCase{"ArenaBeforeTutorial", false, GameMode::Arena, StageTheme::Arena,
                                                     3, "Arena", "", "Level 0 - Arena"}),
                         [](const auto& info) { return info.param.name; });

// --- Start countdown ---------------------------------------------------------------------------------------------

TEST_F(CountdownTest, ClearedCountdownTimeline) {
  // "True" selects the longer lead-in of 1.75 s before the first tick; with "False" it lasts 1 s
  // and the titles stay hidden.
  eng::PlayerPrefs::SetString("PlayedOB", "True");
  int started = 0;
  // The handler only counts. The count is still 0 just after play begins and 1 once the go sign is
  // gone, so the event belongs to the end of that sign and not to the start of movement.
  auto sub = GameEvents::Receive<GameEvents::OnBoarding::Started>().Subscribe([&](const auto&) { ++started; });
  Begin();
  // At once: ready, the titles, the kill counter and the joystick; no movement.
  EXPECT_TRUE(Shown(view->ready));
  EXPECT_TRUE(Shown(view->timerPanel));
  EXPECT_TRUE(Shown(view->levelTitle.get()));
  EXPECT_TRUE(Shown(view->themeTitle.get()));
  EXPECT_EQ(view->levelTitle->text, "Level 5");
  EXPECT_TRUE(KillCounterShown());
  EXPECT_TRUE(joystick->activeSelf());
  EXPECT_FALSE(canMove);
  EXPECT_EQ(view->startSoundsPlayed(), 1);
  EXPECT_EQ(view->tickSoundsPlayed(), 0);
  EXPECT_TRUE(local.youShown) << "the player is marked during the countdown";

  // The last frame before the first tick at 1.75: ready is still up and the move hint has not come
  // yet.
  RunTo(1.70f);
  EXPECT_TRUE(Shown(view->ready));
  EXPECT_FALSE(Shown(view->moveTutorial));
  RunTo(1.80f);  // first tick at 1.75: its sound, no number
  EXPECT_FALSE(Shown(view->ready));
  EXPECT_EQ(view->tickSoundsPlayed(), 1);
  EXPECT_EQ(Number(), "");
  EXPECT_TRUE(Shown(view->moveTutorial));
  // The second tick falls at 1.75 + 0.75 = 2.5 and is the first to bring a number. Three ticks
  // therefore show only "2" and "1".
  RunTo(2.55f);
  EXPECT_EQ(Number(), "2");
  EXPECT_EQ(view->tickSoundsPlayed(), 2);
  // The third tick, at 1.75 + 2 x 0.75 = 3.25.
  RunTo(3.30f);
  EXPECT_EQ(Number(), "1");
  EXPECT_EQ(view->tickSoundsPlayed(), 3);
  // One frame before go: nothing that belongs to the running match may have happened yet, neither
  // movement nor the level's start.
  RunTo(3.95f);
  EXPECT_FALSE(GameLogic::gameRunning);
  EXPECT_FALSE(canMove);
  EXPECT_EQ(Count("level started"), 0);
  EXPECT_TRUE(local.youShown);

  RunTo(4.05f);  // go at 1.75 + 3 x 0.75 = 4.0
  EXPECT_FALSE(local.youShown) << "the label goes with the countdown";
  EXPECT_TRUE(Shown(view->go));
  EXPECT_TRUE(GameLogic::gameRunning);
  EXPECT_TRUE(canMove);
  EXPECT_EQ(Count("level started"), 1);
  EXPECT_EQ(Count("stop moving"), 1);
  // The routine can only act on a frame, so the start may be up to one step off 4.0; the extra
  // thousandth absorbs rounding.
  EXPECT_NEAR(levelStartedAt - t0, 4.0f, kDt + 1e-3f);
  EXPECT_EQ(Number(), "");
  EXPECT_FALSE(Shown(view->levelTitle.get()));
  EXPECT_FALSE(Shown(view->themeTitle.get()));
  // One start sound and three ticks. The sum shows that go adds no sound of either kind.
  EXPECT_EQ(view->startSoundsPlayed() + view->tickSoundsPlayed(), 4);
  EXPECT_EQ(started, 0);

  RunTo(5.15f);  // go for 1.1 s
  EXPECT_FALSE(Shown(view->go));
  EXPECT_FALSE(Shown(view->moveTutorial));
  EXPECT_EQ(started, 1);
  // The panel outlives the go sign, which ended at 4.0 + 1.1 = 5.1. The test pins its end only to
  // somewhere between here and 7.15.
  EXPECT_TRUE(Shown(view->timerPanel));
  RunTo(7.15f);
  EXPECT_FALSE(Shown(view->timerPanel));
  EXPECT_EQ(started, 1);
}

TEST_F(CountdownTest, TutorialCountdownWaitsOneSecondAndHidesTheTitles) {
  eng::PlayerPrefs::SetString("PlayedOB", "False");
  Begin();
  EXPECT_FALSE(Shown(view->levelTitle.get()));
  EXPECT_FALSE(Shown(view->themeTitle.get()));
  RunTo(0.95f);
  EXPECT_TRUE(Shown(view->ready));
  // The first tick comes at 1.0 here, so 0.95 and 1.05 enclose it by one frame on each side.
  RunTo(1.05f);
  EXPECT_FALSE(Shown(view->ready));
  EXPECT_EQ(view->tickSoundsPlayed(), 1);
  RunTo(3.20f);  // go at 1.0 + 3 x 0.75 = 3.25
  EXPECT_FALSE(GameLogic::gameRunning);
  RunTo(3.30f);
  EXPECT_TRUE(GameLogic::gameRunning);
  EXPECT_TRUE(Shown(view->go));
}

TEST_F(CountdownTest, APausedGameFreezesTheCountdown) {
  eng::PlayerPrefs::SetString("PlayedOB", "True");
  Begin();
  // Past the first tick at 1.75 and before the second at 2.5, so exactly one tick sound has played
  // when the pause begins.
  RunTo(2.0f);
  view->TogglePauseScreen(true);
  EXPECT_EQ(eng::Time::timeScale(), 0.0f);
  // 200 frames would be 10 s of game time, far beyond go at 4.0, if the pause let time pass. The
  // frames are run directly because RunTo waits for game time, which does not move here.
  for (int i = 0; i < 200; ++i) engine.Frame(kDt);
  EXPECT_FALSE(GameLogic::gameRunning);
  EXPECT_EQ(view->tickSoundsPlayed(), 1);
  view->TogglePauseScreen(false);
  EXPECT_EQ(eng::Time::timeScale(), 1.0f);
  // The same mark as in an unpaused countdown: the frozen frames used up none of the remaining
  // wait.
  RunTo(4.05f);
  EXPECT_TRUE(GameLogic::gameRunning);
}

TEST_F(CountdownTest, ArenaRespawnCountdownShowsOneThenGo) {
  startTime = 3.0f;
  // Begin would start the other countdown, so the zero of RunTo is set by hand, again before the
  // routine runs.
  t0 = eng::Time::time();
  view->StartRoutine(view->StartArenaReviveCountdown(1.0f));
  EXPECT_EQ(Number(), "1");
  EXPECT_TRUE(Shown(view->timerPanel));
  EXPECT_FALSE(canMove);
  EXPECT_TRUE(KillCounterShown());
  RunTo(0.70f);
  EXPECT_EQ(Number(), "1");
  EXPECT_FALSE(GameLogic::gameRunning);
  // A count of one lasts a single step of 0.75 s, then go follows at once, with no ready sign and
  // no lead-in.
  RunTo(0.80f);
  EXPECT_EQ(Number(), "");
  EXPECT_TRUE(Shown(view->go));
  EXPECT_TRUE(GameLogic::gameRunning);
  EXPECT_TRUE(canMove);
  EXPECT_EQ(Count("level started"), 0) << "a respawn does not start the level again";
  RunTo(1.80f);
  EXPECT_TRUE(Shown(view->go));
  // Go ends at 0.75 + 1.1 = 1.85. Unlike at the start of a match, the timer panel is gone by the
  // same check.
  RunTo(1.90f);
  EXPECT_FALSE(Shown(view->go));
  EXPECT_FALSE(Shown(view->timerPanel));
}

// --- Rate-us -----------------------------------------------------------------------------------------------------

TEST(RateUsRule, ShowsAtTwoAndEveryFiveWinsAfter) {
  // The prompt falls on 2 and then on each fifth win after it, so 102 = 2 + 20 x 5 qualifies.
  for (int n : {2, 7, 12, 17, 102}) EXPECT_TRUE(RateUsData::ShouldShowAt(n)) << n;
  // -3 lies five below 2, so a rule that looked only at the distance in fives, without a lower
  // bound, would wrongly accept it. 0 and 1 guard the start of the row in the same way.
  for (int n : {0, 1, 3, 4, 5, 6, 8, 11, 13, -3}) EXPECT_FALSE(RateUsData::ShouldShowAt(n)) << n;
}

TEST_F(MatchViewTest, EveryWinCountsAndQualifyingWinsRequestThePrompt) {
  eng::PlayerPrefs::SetString("PlayedOB", "True");
  eng::PlayerPrefs::SetString("ClearedOB", "True");
  std::vector<int> asked;
  for (int win = 1; win <= 12; ++win) {
    // The log is emptied for each win so that a request is credited to the win that caused it; the
    // win counter itself runs on through the loop.
    calls.clear();
    view->GameOver(true);
    if (Count("rate prompt")) asked.push_back(win);
    EXPECT_FALSE(Shown(view->rateUsPanel)) << "the in-game prompt is for Android only";
  }
  EXPECT_EQ(asked, (std::vector<int>{2, 7, 12}));
  EXPECT_EQ(RateUsData::WinCounter(), 12);
  // The default of -1 tells a key that was never written from a stored zero, so this proves that
  // the count reaches the preferences.
  EXPECT_EQ(eng::PlayerPrefs::GetInt("win_count", -1), 12);
}

TEST_F(MatchViewTest, OnAndroidNeverKeepsTheInGamePromptAwayForThisRun) {
  RateUsService::androidOverride = 1;
  eng::PlayerPrefs::SetString("PlayedOB", "True");
  eng::PlayerPrefs::SetString("ClearedOB", "True");
  // The counter goes up with the win, so starting from 1 makes the next win the second, which
  // qualifies.
  RateUsData::SetWinCounter(1);
  view->GameOver(true);
  ASSERT_TRUE(Shown(view->rateUsPanel));
  // On Android the panel takes the place of the prompt request; one win never leads to both.
  EXPECT_EQ(Count("rate prompt"), 0);
  view->rateUsPanel->GetComponent<RateUsMenu>()->ClickedNever();
  EXPECT_FALSE(Shown(view->rateUsPanel));
  EXPECT_EQ(Count("rate never"), 1);
  EXPECT_TRUE(RateUsService::NeverClicked);
  // The next win is the seventh and would qualify by the count. Only the earlier "never" can
  // therefore explain why the panel stays hidden.
  RateUsData::SetWinCounter(6);
  view->GameOver(true);
  EXPECT_EQ(RateUsData::WinCounter(), 7);
  EXPECT_FALSE(Shown(view->rateUsPanel));
}

TEST_F(MatchViewTest, RateControlAsksForTheRatingAndCloses) {
  view->rateUsPanel->SetActive(true);
  view->rateUsPanel->GetComponent<RateUsMenu>()->ClickedRate();
  EXPECT_EQ(Count("rate in game"), 1);
  EXPECT_FALSE(Shown(view->rateUsPanel));
}

// --- Results -----------------------------------------------------------------------------------------------------

struct WinCase {
  std::string name;
  // When false, the "ClearedOB" key is not written at all, so those cases run on the view's
  // reading of a missing key.
  bool clearedStored;
  TutorialStage stage;
  GameMode mode;
  std::string shown;  // "tutorial", "none", "arena", "win"
};
void PrintTo(const WinCase& c, std::ostream* os) { *os << c.name; }

class WinResultsTest : public MatchViewTest, public ::testing::WithParamInterface<WinCase> {};

TEST_P(WinResultsTest, ShowsTheRightPanel) {
  const WinCase& c = GetParam();
  if (c.clearedStored) eng::PlayerPrefs::SetString("ClearedOB", "True");
  tutorialStage = c.stage;
  mode = c.mode;
  local.score = 5;
  // The match is left running, with time stopped and the timer panel up, so that the checks below
  // prove GameOver resets each of these and did not just find them that way.
  GameLogic::gameRunning = true;
  eng::Time::SetTimeScale(0.0f);
  view->timerPanel->SetActive(true);
  view->GameOver(true);
  EXPECT_TRUE(view->winGame);
  EXPECT_TRUE(local.heldStill) << "the winner stands still for its close-up";
  EXPECT_EQ(eng::Time::timeScale(), 1.0f);
  EXPECT_FALSE(GameLogic::gameRunning);
  EXPECT_FALSE(KillCounterShown());
  EXPECT_FALSE(Shown(view->timerPanel));
  EXPECT_TRUE(Shown(view->gameEndPanel));
  // Each panel is compared with the expected name, so a case also fails when a second panel shows
  // beside the right one. For "none" the end panel is open but holds none of the three cards.
  EXPECT_EQ(Shown(view->tutorialPanel.panel), c.shown == "tutorial");
  EXPECT_EQ(Shown(view->arenaPanel.panel), c.shown == "arena");
  EXPECT_EQ(Shown(view->winPanel.panel), c.shown == "win");
  EXPECT_FALSE(Shown(view->losePanel.panel));
  if (c.shown == "arena") {
    EXPECT_EQ(view->arenaPanel.panelTitle->text, "WIN!");
    EXPECT_EQ(view->arenaPanel.endKillsTxt->text, "5");
  }
  if (c.shown == "win") {
    EXPECT_EQ(view->winPanel.endKillsTxt->text, "5");
  }
}

// The stored flag matters only in the boss stage: there it decides between the tutorial card and
// no card, while a regular match gives the win card with or without it.
INSTANTIATE_TEST_SUITE_P(
    Wins, WinResultsTest,
    ::testing::Values(WinCase{"FirstTutorialWin", false, TutorialStage::BossStage, GameMode::Regular, "tutorial"},
                      WinCase{"TutorialAlreadyCleared", true, TutorialStage::BossStage, GameMode::Regular, "none"},
                      WinCase{"Arena", true, TutorialStage::NotTutorial, GameMode::Arena, "arena"},
                      WinCase{"Regular", true, TutorialStage::NotTutorial, GameMode::Regular, "win"},
                      WinCase{"RegularNeverTutorial", false, TutorialStage::NotTutorial, GameMode::Regular, "win"}),
    [](const auto& info) { return info.param.name; });

TEST_F(MatchViewTest, LossShowsTheKillerAfterOneSecond) {
  FakeCharacter bot{"Rosie"};
  local.attacker = &bot;
  view->GameOver(false);
  EXPECT_FALSE(view->winGame);
  EXPECT_FALSE(Shown(view->gameEndPanel));
  // 19 frames are 0.95 s and two more make 1.05 s, so the one-second delay is enclosed from both
  // sides.
  engine.RunFrames(19, kDt);
  EXPECT_FALSE(Shown(view->losePanel.panel));
  engine.RunFrames(2, kDt);
  EXPECT_TRUE(Shown(view->gameEndPanel));
  EXPECT_TRUE(Shown(view->losePanel.panel));
  EXPECT_TRUE(Shown(view->losePanel.killerPlayer.get()));
  EXPECT_EQ(view->losePanel.killerPlayer->text, "Rosie");
  EXPECT_EQ(view->losePanel.killerPlayerFlag->sprite, bot.flag);
  // The flag stays set after the panel has appeared; regaining the focus uses it to show the
  // results again.
  EXPECT_TRUE(view->pendingLeaderboardFail);
  EXPECT_EQ(RateUsData::WinCounter(), 0) << "a loss does not count for the rating";
}

// A bot's full name ("Churro#1543") wrapped onto a second line over "knocked off by"; every name stays on one line
// inside its element, at full size when it fits.
TEST_F(MatchViewTest, TheKillersNameStaysOnOneLineInsideItsRow) {
  // Widths can only be measured with a loaded font, so without one the test is skipped instead of
  // failing.
  if (!eng::Font::Default()->valid()) GTEST_SKIP() << "no default font";
  for (const char* name : {"Bo", "Churro#1543", "Marshmallow#6991", "Supercalifragilistic#99999"}) {
    SCOPED_TRACE(name);
    FakeCharacter bot{name};
    local.attacker = &bot;
    view->GameOver(false);
    // 1.25 s, enough to pass the one-second delay before a loss is shown.
    engine.RunFrames(25, kDt);
    eng::Text* t = view->losePanel.killerPlayer.get();
    ASSERT_TRUE(Shown(t));
    EXPECT_EQ(t->text, name);
    // With wrapping off and the text checked to be complete, a long name can fit only by a smaller
    // font. The checks below bound that size from both sides.
    EXPECT_FALSE(t->wrap);
    EXPECT_LE(t->preferredWidth(), t->rectTransform()->rect().width) << "wider than its element";
    EXPECT_LE(t->fontSize, kKillerNameFontSize);
    if (std::string(name) == "Bo") {
      EXPECT_EQ(t->fontSize, kKillerNameFontSize) << "a short name keeps its size";
    }
    EXPECT_GT(t->fontSize, kKillerNameFontSize * 0.4f) << "still readable";
  }
}

TEST_F(MatchViewTest, LossWithoutAnAttackerHidesTheKillerRow) {
  local.attacker = nullptr;
  view->GameOver(false);
  engine.RunFrames(25, kDt);
  ASSERT_TRUE(Shown(view->losePanel.panel));
  eng::GameObject* row = view->losePanel.killerPlayer->transform()->parent()->gameObject();
  // Were the name a direct child of the card, its parent would be the card itself and hiding the
  // "row" would hide the whole result.
  EXPECT_NE(row, view->losePanel.panel.get()) << "the killer row is its own object";
  // Reads the row's own switch, so the row itself must have been turned off, not just some parent
  // of it.
  EXPECT_FALSE(row->activeSelf());
  EXPECT_FALSE(Shown(view->losePanel.killerPlayer.get()));
}

// The lose card fits what it holds: every part of it stays inside the card, and without the killer's row the
// card is shorter, with its line below the title instead of the empty band of a missing row.
TEST_F(MatchViewTest, LoseCardFitsItsContent) {
  auto cardRect = [this] { return view->losePanel.panel->GetComponent<eng::RectTransform>()->worldRect(); };
  // Looks only at direct children of the card. A missing part records a failure and gives an empty
  // rect, so the remaining checks still run and report.
  auto partRect = [this](const std::string& name) {
    for (eng::Transform* c : view->losePanel.panel->transform()->children())
      if (c->gameObject()->name() == name) return c->gameObject()->GetComponent<eng::RectTransform>()->worldRect();
    ADD_FAILURE() << "no " << name;
    return eng::Rect{};
  };
  FakeCharacter bot{"Rosie"};
  // Indexed by `withKiller`: [0] is the card without the row, [1] the card with it.
  float heights[2] = {0, 0};
  // The killer's case comes first, so the same card has to shrink when it is filled again without
  // one.
  for (int withKiller = 1; withKiller >= 0; --withKiller) {
    local.attacker = withKiller ? &bot : nullptr;
    // Called directly to skip the one-second wait of GameOver; the two frames after it give the
    // layout time to settle before rects are read.
    view->ContinueToFailLeaderboard();
    engine.RunFrames(2, kDt);
    const eng::Rect card = cardRect(), face = partRect("Face"), head = partRect("Header"), line = partRect("Sorry");
    heights[withKiller] = card.height;
    EXPECT_NEAR(face.height, card.height, 0.5f) << "the card's face covers the whole card";
    // World rects have y growing upwards, so a part's top is y + height: the line's top must not
    // pass the header's bottom edge, give or take one pixel.
    EXPECT_LE(line.y + line.height, head.y + 1) << "the line sits below the title strip (killer " << withKiller << ")";
    EXPECT_GE(line.y, card.y) << "the line stays on the card (killer " << withKiller << ")";
    if (withKiller) {
      const eng::Rect row = partRect("KillerRow");
      EXPECT_GE(row.y, card.y);
      EXPECT_LE(row.y + row.height, line.y + 1) << "the killer's row sits under the line";
    }
  }
  // The card must lose more than a fifth of its height: one of 500 with the row has to come out
  // below 400 without it.
  EXPECT_LT(heights[0], heights[1] * 0.8f) << "without a killer the card shrinks";
}

// A results screen shows no joystick, after a loss and after a win alike.
TEST_F(MatchViewTest, ResultsHideTheJoystick) {
  for (bool win : {false, true}) {
    // Shown again before each outcome, so the second pass does not inherit the first one's hiding.
    // No frame runs before the check: a loss hides the joystick at once, not with its delayed
    // panel.
    joystick->SetActive(true);
    view->GameOver(win);
    EXPECT_FALSE(joystick->activeSelf()) << (win ? "win" : "loss");
  }
}

// The tutorial's end shows one button: the match's continue control, shown by the end of the match; the card's
// own control stays hidden (and wired), as on the other result cards.
TEST_F(MatchViewTest, TutorialEndShowsOneButton) {
  tutorialStage = TutorialStage::BossStage;
  view->GameOver(true);
  ASSERT_TRUE(Shown(view->tutorialPanel.panel));
  view->continueBtn->gameObject()->SetActive(true);
  engine.RunFrames(2, kDt);
  int buttons = 0;
  for (eng::Button* b : view->gameEndPanel->GetComponentsInChildren<eng::Button>())
    if (b->gameObject()->activeInHierarchy()) ++buttons;
  EXPECT_EQ(buttons, 1);
  EXPECT_TRUE(Shown(view->continueBtn->gameObject()));
}

TEST_F(MatchViewTest, ArenaLossShowsFail) {
  mode = GameMode::Arena;
  local.score = 3;
  view->GameOver(false);
  engine.RunFrames(25, kDt);
  EXPECT_TRUE(Shown(view->arenaPanel.panel));
  EXPECT_EQ(view->arenaPanel.panelTitle->text, "FAIL!");
  EXPECT_EQ(view->arenaPanel.endKillsTxt->text, "3");
  EXPECT_FALSE(Shown(view->losePanel.panel));
}

// A won and a lost arena match title the panel on bands of their own colours, also when the same panel shows
// one after the other.
TEST_F(MatchViewTest, ArenaWinAndFailTitlesHaveTheirOwnBands) {
  mode = GameMode::Arena;
  eng::Image* band = view->arenaPanel.TitleBand();
  ASSERT_NE(band, nullptr);
  // Failing, winning and failing again on one panel shows that each call sets both the title and
  // the colour and leaves nothing from the outcome before.
  const struct {
    bool won;
    const char* title;
    eng::Color colour;
  } outcomes[] = {{false, "FAIL!", kArenaFailBandColour},
                  {true, "WIN!", kArenaWinBandColour},
                  {false, "FAIL!", kArenaFailBandColour}};
  for (const auto& o : outcomes) {
    view->arenaPanel.SetOutcome(o.won);
    EXPECT_EQ(view->arenaPanel.panelTitle->text, o.title);
    EXPECT_EQ(band->color, o.colour) << o.title;
  }
  // If the two colours were equal, the comparisons above would hold even for a band that never
  // changed.
  EXPECT_NE(kArenaWinBandColour, kArenaFailBandColour);
  view->ContinueToFailLeaderboard();
  EXPECT_EQ(band->color, kArenaFailBandColour) << "the arena loss shows the fail band";
}

TEST_F(MatchViewTest, RegainedFocusShowsTheFailResultsAgain) {
  view->GameOver(false);
  engine.RunFrames(25, kDt);
  ASSERT_TRUE(view->pendingLeaderboardFail);
  // The panel is hidden by hand so that its return can only come from the focus call. Losing the
  // focus must neither show it nor use up the flag.
  view->losePanel.panel->SetActive(false);
  view->OnApplicationFocus(false);
  EXPECT_FALSE(Shown(view->losePanel.panel));
  view->OnApplicationFocus(true);
  EXPECT_TRUE(Shown(view->losePanel.panel));
  EXPECT_FALSE(view->pendingLeaderboardFail);
  view->losePanel.panel->SetActive(false);
  view->OnApplicationFocus(true);
  EXPECT_FALSE(Shown(view->losePanel.panel)) << "once shown again the flag is cleared";
}

TEST_F(MatchViewTest, GameOverClearsTheArrows) {
  for (int i = 0; i < 3; ++i) eng::GameObject::Create("Arrow", view->arrowsPanel->transform());
  view->GameOver(true);
  // The children are counted a frame later, so arrows that are removed only in the course of a
  // frame are gone as well.
  engine.Frame(kDt);
  EXPECT_EQ(view->arrowsPanel->transform()->childCount(), 0);
}

// --- Continue ----------------------------------------------------------------------------------------------------

struct ContinueCase {
  std::string name;
  bool win;
  bool adShown;
  bool tutorialControl;
  // The whole log in order: the interstitial request, its count only when an ad was shown, then
  // the reset. An extra or swapped call fails the case.
  std::vector<std::string> expected;
};
void PrintTo(const ContinueCase& c, std::ostream* os) { *os << c.name; }

class ContinueTest : public MatchViewTest, public ::testing::WithParamInterface<ContinueCase> {};

TEST_P(ContinueTest, RequestsTheInterstitialThenReloads) {
  const ContinueCase& c = GetParam();
  eng::PlayerPrefs::SetString("ClearedOB", "True");
  adShown = c.adShown;
  // Set directly instead of through GameOver, so that the log holds nothing but what the control
  // itself asks for.
  view->winGame = c.win;
  if (c.tutorialControl)
    view->OnTutorialCompletePressed();
  else
    view->OnContinueButtonPressed();
  EXPECT_EQ(calls, c.expected);
}

// A win asks for "postLevel" and reloads with the loading screen, a loss asks for "fail" and
// resets plainly. The tutorial's control after a loss skips the interstitial altogether, even
// where an ad would have been shown.
INSTANTIATE_TEST_SUITE_P(
    Controls, ContinueTest,
    ::testing::Values(
        ContinueCase{
            "WinAdShown", true, true, false, {"interstitial postLevel", "count interstitial", "reset loading"}},
        ContinueCase{"WinNoAd", true, false, false, {"interstitial postLevel", "reset loading"}},
        ContinueCase{"LossAdShown", false, true, false, {"interstitial fail", "count interstitial", "reset plain"}},
        ContinueCase{"LossNoAd", false, false, false, {"interstitial fail", "reset plain"}},
        ContinueCase{
            "TutorialWin", true, true, true, {"interstitial postLevel", "count interstitial", "reset loading"}},
        ContinueCase{"TutorialLoss", false, true, true, {"reset plain"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(MatchViewTest, TheContinueButtonIsWiredByInit) {
  view->Init();
  view->winGame = false;
  view->continueBtn->onClick.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"interstitial fail", "reset plain"}));
  view->Init();  // a second Init does not wire it twice
  calls.clear();
  view->continueBtn->onClick.Raise();
  // One press makes two calls, the request and the reset; a handler wired twice would make four.
  EXPECT_EQ(calls.size(), 2u);
}

// --- Player icons ------------------------------------------------------------------------------------------------

TEST_F(MatchViewTest, InitMakesOneIconPerCharacter) {
  FakeCharacter a{"A"}, b{"B"}, c{"C"};
  b.disabled = true;
  roster = {&local, &a, &b, &c};
  // Switched on first, so the check after Init proves that Init hides the panel.
  view->playersPanel->SetActive(true);
  view->Init();
  EXPECT_FALSE(view->playersPanel->activeSelf());
  std::vector<bool> dead;
  for (eng::Transform* t : view->playersPanel->transform()->children()) {
    auto* icon = t->gameObject()->GetComponent<PlumboMatchView>();
    ASSERT_NE(icon, nullptr);
    dead.push_back(icon->currentValue);
    EXPECT_EQ(icon->stateImage->sprite, icon->currentValue ? icon->deadSprite : icon->aliveSprite);
  }
  // The icons follow the roster's order, and the disabled character is third. Comparing whole
  // vectors also fixes their number: a leftover or missing icon changes the length.
  EXPECT_EQ(dead, (std::vector<bool>{false, false, true, false}));
}

TEST(PlumboMatchViewIcon, SetStateSpriteSwitchesTheSprite) {
  eng::Engine engine;
  eng::GameObject* g = eng::GameObject::Create("Icon");
  auto* img = g->AddComponent<eng::Image>();
  auto* icon = g->AddComponent<PlumboMatchView>();
  icon->stateImage = img;
  // Two separate sprite objects, so comparing pointers is enough to tell which one the image
  // shows.
  icon->aliveSprite = std::make_shared<eng::Sprite>();
  icon->deadSprite = std::make_shared<eng::Sprite>();
  icon->SetStateSprite(true);
  EXPECT_EQ(img->sprite, icon->deadSprite);
  EXPECT_TRUE(icon->currentValue);
  icon->SetStateSprite(false);
  EXPECT_EQ(img->sprite, icon->aliveSprite);
  EXPECT_FALSE(icon->currentValue);
}

// --- Back key and pause ------------------------------------------------------------------------------------------

struct BackCase {
  std::string name;
  // What is in front when the key is pressed. The handler tries them in this order, except that
  // the end of the match only matters when no panel is open: it then keeps the key from opening
  // the pause.
  bool facade, rateUs, gameEnd, pause, gameOver;
  std::string expected;  // "none", "later", "reset", "unpause", "pause"
};
void PrintTo(const BackCase& c, std::ostream* os) { *os << c.name; }

class BackKeyTest : public MatchViewTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(BackKeyTest, ActsOnTheFirstTestThatHolds) {
  const BackCase& c = GetParam();
  facadeTakesBack = c.facade;
  gameOver = c.gameOver;
  view->rateUsPanel->SetActive(c.rateUs);
  view->gameEndPanel->SetActive(c.gameEnd);
  // Toggled through the view and not just switched on, so that time is stopped too, as the last
  // check expects of a visible pause panel.
  if (c.pause) view->TogglePauseScreen(true);
  view->HandleBackPressed();
  const bool rateShown = Shown(view->rateUsPanel);
  EXPECT_EQ(rateShown, c.rateUs && c.expected != "later");
  EXPECT_EQ(Count("reset loading"), c.expected == "reset" ? 1 : 0);
  // Matches entries that begin with the request; the end panel's case reloads without passing
  // through the continue control's ad step.
  EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const std::string& s) { return s.starts_with("inter"); }))
      << "the back key never asks for an interstitial";
  const bool pausedNow = Shown(view->pausePanel);
  if (c.expected == "unpause") {
    EXPECT_FALSE(pausedNow);
  } else if (c.expected == "pause") {
    EXPECT_TRUE(pausedNow);
  } else {
    EXPECT_EQ(pausedNow, c.pause);
  }
  // The pause panel and the time scale must agree after every case, also where the key was used
  // for something else.
  EXPECT_EQ(eng::Time::timeScale(), pausedNow ? 0.0f : 1.0f);
}

// Each of the first five cases clears one more condition from the front while those behind it stay
// set, so a wrong order would pick a different action.
INSTANTIATE_TEST_SUITE_P(Order, BackKeyTest,
                         ::testing::Values(BackCase{"FacadeConsumes", true, true, true, true, false, "none"},
                                           BackCase{"RateUsFirst", false, true, true, true, false, "later"},
                                           BackCase{"EndPanelReloads", false, false, true, true, false, "reset"},
                                           BackCase{"PauseCloses", false, false, false, true, false, "unpause"},
                                           BackCase{"RunningPauses", false, false, false, false, false, "pause"},
                                           BackCase{"GameOverNothing", false, false, false, false, true, "none"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(MatchViewTest, EscapeOpensThenClosesThePause) {
  eng::InputEvent down;
  down.kind = eng::InputEvent::KeyDown;
  down.key = eng::Key::Escape;
  eng::InputEvent up = down;
  up.kind = eng::InputEvent::KeyUp;
  input->Push(down);
  engine.Frame(kDt);
  EXPECT_TRUE(Shown(view->pausePanel));
  EXPECT_EQ(eng::Time::timeScale(), 0.0f);
  // The release separates the two presses, so the second key-down counts as a new press and not as
  // the key still being held.
  input->Push(up);
  engine.Frame(kDt);
  EXPECT_TRUE(Shown(view->pausePanel)) << "holding or releasing the key does nothing";
  input->Push(down);
  engine.Frame(kDt);
  EXPECT_FALSE(Shown(view->pausePanel));
  EXPECT_EQ(eng::Time::timeScale(), 1.0f);
}

struct FocusCase {
  std::string name;
  std::string blocker;  // "", "rateUs", "gameEnd", "pause", "inactive", "gameOver"
};
void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

class FocusPauseTest : public MatchViewTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(FocusPauseTest, PausesOnlyWhenNothingIsInFront) {
  const std::string& b = GetParam().blocker;
  if (b == "rateUs") view->rateUsPanel->SetActive(true);
  if (b == "gameEnd") view->gameEndPanel->SetActive(true);
  if (b == "pause") {
    view->pausePanel->SetActive(true);
    eng::Time::SetTimeScale(0.5f);  // someone else's time scale is left alone
  }
  if (b == "inactive") viewObj->SetActive(false);
  if (b == "gameOver") gameOver = true;
  // Read after the blocker is in place, so for the paused case the value to keep is 0.5, which
  // neither pausing nor resuming would produce.
  const float before = eng::Time::timeScale();
  view->ActivatePauseScreen();
  if (b.empty()) {
    EXPECT_TRUE(Shown(view->pausePanel));
    EXPECT_EQ(eng::Time::timeScale(), 0.0f);
  } else {
    EXPECT_EQ(eng::Time::timeScale(), before);
    // Reads the panel's own switch: under an inactive view the panel is invisible anyway, which
    // would hide that it had been turned on.
    EXPECT_EQ(view->pausePanel->activeSelf(), b == "pause");
  }
}

INSTANTIATE_TEST_SUITE_P(Blockers, FocusPauseTest,
                         ::testing::Values(FocusCase{"Nothing", ""}, FocusCase{"RateUs", "rateUs"},
                                           FocusCase{"EndPanel", "gameEnd"}, FocusCase{"Paused", "pause"},
                                           FocusCase{"ViewInactive", "inactive"}, FocusCase{"GameOver", "gameOver"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(MatchViewTest, GameOverModesOtherThanPlayDoNothing) {
  view->GameOverViewActivate(true, static_cast<GameMode>(7));
  EXPECT_FALSE(Shown(view->gameEndPanel));
  // The same call with a regular match opens the panel, so the empty result above comes from the
  // mode and not from the view's state.
  view->GameOverViewActivate(true, GameMode::Regular);
  EXPECT_TRUE(Shown(view->gameEndPanel));
}

}  // namespace
}  // namespace screens_test
