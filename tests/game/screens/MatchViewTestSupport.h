/*
 * Builds a match display on a 720x1280 screen whose outside calls end in the fixture, so a test
 * can steer the view and see what it asked for. A test sets plain fields such as the mode, the
 * roster or the game-over flag, lets the engine run, and then reads the view's widgets, the fake
 * characters and the log of calls. The hooks live in state reached through a static function and
 * hold a pointer to the fixture, so they go in before the view is built and are reset first at
 * teardown.
 */
#pragma once
// Shared set-up of the match display tests: a running engine with a fresh preference store, the real match view
// built under a canvas, and the view's hooks to the match manager, characters and publishing services replaced
// by recorders.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../core/CoreTestSupport.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/screens/MatchView.h"
#include "game/screens/RateUs.h"

namespace screens_test {

/// A stand-in character: the view only passes these handles back to its hooks, never into them.
struct FakeCharacter {
  // Stays the first member, because the fixture builds its local player with FakeCharacter{"You"}.
  std::string name;
  int score = 0;
  bool disabled = false;
  FakeCharacter* attacker = nullptr;
  // A separate sprite per character, so a test can tell by pointer whose flag the view is showing.
  std::shared_ptr<eng::Sprite> flag = std::make_shared<eng::Sprite>();
  /// The "YOU" label over the character is shown.
  bool youShown = false;
  /// Stopped where it stands for the results.
  bool heldStill = false;
};

// The cast only disguises the pointer: the result must go back through Fake before it is read,
// since no PlayerState lies behind it. A null pointer stays null in both directions, which is how
// a character without an attacker is reported.
inline PlayerState* Handle(FakeCharacter* c) { return reinterpret_cast<PlayerState*>(c); }
inline FakeCharacter* Fake(PlayerState* p) { return reinterpret_cast<FakeCharacter*>(p); }

class MatchViewTest : public core_test::CoreTest {
 public:
  void SetUp() override {
    core_test::CoreTest::SetUp();
    eng::Screen::SetSize(720, 1280);
    eng::Screen::SetSafeArea(eng::Rect{});  // a window made by an earlier test may have left its own
    input = engine.AddOwnedSystem(std::make_unique<eng::Input>());
    input->SetScreenSize(720, 1280);
    eng::EventSystem::Install(engine);
    GameEvents::Init();
    RateUsService::NeverClicked = false;
    RateUsService::androidOverride = 0;
    eng::Time::SetTimeScale(1.0f);
    InstallHooks();
    canvasObj = eng::GameObject::Create("MatchCanvas");
    canvasObj->AddComponent<eng::RectTransform>();
    // As in the game scene: the canvas spans the whole screen and the view fits itself to the safe area.
    canvasObj->AddComponent<eng::Canvas>()->fitSafeArea = false;
    joystick = eng::GameObject::Create("JoyStick", canvasObj->transform());
    joystick->SetActive(false);
    viewObj = BuildMatchView(canvasObj->transform());
    view = viewObj->GetComponent<MatchView>();
    viewObj->SetActive(true);
  }
  void TearDown() override {
    // The hooks capture this fixture, which gtest destroys after TearDown, so they must not stay
    // installed.
    MatchView::ResetServices();
    RateUsService::NeverClicked = false;
    RateUsService::androidOverride = -1;
    eng::Time::SetTimeScale(1.0f);
    core_test::CoreTest::TearDown();
  }

  // The lambdas read the fields when they are called, not now, so a test may change gameOver or
  // tutorialStage in the middle of a match and the next call sees it.
  void InstallHooks() {
    MatchView::Services& s = MatchView::services();
    s.handleBackButton = [this] { return facadeTakesBack; };
    // The callback runs before the hook returns, so the log holds the interstitial entry ahead of
    // whatever the callback goes on to record.
    s.showInterstitialPostLevel = [this](std::function<void(bool)> done) {
      calls.push_back("interstitial postLevel");
      done(adShown);
    };
    s.showInterstitialFail = [this](std::function<void(bool)> done) {
      calls.push_back("interstitial fail");
      done(adShown);
    };
    s.requestRateUs = [this](bool inGame) { calls.push_back(inGame ? "rate in game" : "rate prompt"); };
    s.requestRateUsNeverShow = [this] { calls.push_back("rate never"); };
    s.logInterstitial = [this] { calls.push_back("count interstitial"); };
    s.resetGame = [this](bool showLoading) { calls.push_back(showLoading ? "reset loading" : "reset plain"); };
    s.levelStarted = [this] {
      calls.push_back("level started");
      levelStartedAt = eng::Time::time();
    };
    s.startTime = [this] { return startTime; };
    s.tutorialStage = [this] { return tutorialStage; };
    s.gameMode = [this] { return mode; };
    s.gameOver = [this] { return gameOver; };
    s.joyStick = [this] { return joystick; };
    s.localPlayer = [this] { return Handle(&local); };
    s.setCanMove = [this](PlayerState* p, bool on) {
      EXPECT_EQ(Fake(p), &local);
      canMove = on;
    };
    s.stopMoving = [this](PlayerState*) { calls.push_back("stop moving"); };
    s.showYouLabel = [](PlayerState* p, bool on) { Fake(p)->youShown = on; };
    s.holdStill = [](PlayerState* p) { Fake(p)->heldStill = true; };
    // Accepts null and answers 0, unlike the hooks below that read a character through the handle.
    s.score = [](PlayerState* p) { return p ? Fake(p)->score : 0; };
    s.playerName = [](PlayerState* p) { return Fake(p)->name; };
    s.playerFlag = [](PlayerState* p) { return Fake(p)->flag; };
    s.attacker = [](PlayerState* p) { return Handle(Fake(p)->attacker); };
    s.isDisabled = [](PlayerState* p) { return Fake(p)->disabled; };
    s.selectedTheme = [this] { return theme; };
    // Answers from the same field as gameMode, so the two sources agree unless a test replaces one
    // hook.
    s.holderGameMode = [this] { return mode; };
    s.difficultyFactor = [this] { return difficultyFactor; };
    // Lists just what the test put in roster; the local player is missing until a test adds
    // &local.
    s.players = [this] {
      std::vector<PlayerState*> out;
      for (FakeCharacter* c : roster) out.push_back(Handle(c));
      return out;
    };
  }

  static bool Shown(const eng::Ref<eng::GameObject>& g) { return g && g->activeInHierarchy(); }
  static bool Shown(eng::Component* c) { return c && c->gameObject()->activeInHierarchy(); }
  // Asks the parent of the text, so hiding the text alone would still count as shown.
  bool KillCounterShown() const { return view->killsTxt->transform()->parent()->gameObject()->activeInHierarchy(); }
  int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

  eng::Input* input = nullptr;
  eng::GameObject* canvasObj = nullptr;
  eng::GameObject* joystick = nullptr;
  eng::GameObject* viewObj = nullptr;
  MatchView* view = nullptr;

  FakeCharacter local{"You"};
  // Borrowed pointers: the characters must outlive the frames in which the view asks for them.
  std::vector<FakeCharacter*> roster;
  std::vector<std::string> calls;
  float startTime = 3.0f;
  TutorialStage tutorialStage = TutorialStage::NotTutorial;
  GameMode mode = GameMode::Regular;
  StageTheme theme = StageTheme::Garden;
  int difficultyFactor = 4;
  bool gameOver = false;
  bool facadeTakesBack = false;
  bool adShown = false;
  bool canMove = true;
  // Negative until the level starts, because 0 could be a real engine time.
  float levelStartedAt = -1;
};

}  // namespace screens_test
