/*
 * Runs the match screen: the countdown, the win and loss results, the back key, pausing and the
 * arena podium. The view reaches the rest of the game through a table of replaceable hooks, whose
 * defaults look up the match manager, the publishing facade or game globals at each call and fall
 * back to harmless values when those are absent. A countdown coroutine leads into play, and a game
 * over then either opens a win panel at once or starts a delayed loss routine. The results buttons
 * ask for an interstitial first and reset the game from its callback. Panels are held as
 * references that may be empty, so they are mostly switched through null-tolerant helpers.
 */
#include "game/screens/MatchView.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/analytics/Analytics.h"
#include "game/characters/Movement.h"
#include "game/characters/PlayerState.h"
#include "game/core/DataHolder.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/core/MatchServices.h"
#include "game/publishing/VelkWrapper.h"
#include "game/screens/TextFit.h"
#include "game/stages/OnBoardingController.h"
#include "game/stages/StageController.h"

namespace {

// The current services object wins, and the manager kept by GameLogic is used only when there is
// none. The result can still be null, so each hook below tests it.
MatchServices* Manager() {
  if (MatchServices* gm = MatchServices::current.get()) return gm;
  return GameLogic::gameManager.get();
}

VelkWrapper* Facade() { return VelkWrapper::Exists() ? VelkWrapper::Instance() : nullptr; }

// Calls done(false) at once when there is no facade, so a caller that resets the game in the
// callback still moves on. Otherwise done gets the facade's answer.
void AskInterstitial(bool postLevel, std::function<void(bool)> done) {
  VelkWrapper* facade = Facade();
  if (!facade) {
    done(false);
    return;
  }
  (postLevel ? facade->ShowInterstitialPostLevel() : facade->ShowInterstitialFail()).Then([done](const bool& shown) {
    done(shown);
  });
}

// The lambdas capture nothing and look up their target on every call, so a manager or facade that
// appears or goes away later is picked up without rebuilding the table.
MatchView::Services DefaultServices() {
  MatchView::Services s;
  s.handleBackButton = [] {
    VelkWrapper* facade = Facade();
    // Without a facade the key counts as not handled, which lets the view apply its own back
    // rules.
    return facade && facade->HandleBackButton();
  };
  s.showInterstitialPostLevel = [](std::function<void(bool)> done) { AskInterstitial(true, std::move(done)); };
  s.showInterstitialFail = [](std::function<void(bool)> done) { AskInterstitial(false, std::move(done)); };
  s.requestRateUs = [](bool inGame) {
    if (VelkWrapper* facade = Facade()) facade->RequestRateUs(inGame);
  };
  s.requestRateUsNeverShow = [] {
    if (VelkWrapper* facade = Facade()) facade->RequestRateUsNeverShow();
  };
  s.logInterstitial = [] { AppsFlyerInterEvents::LogInterstitial(); };
  s.resetGame = [](bool showLoading) {
    if (MatchServices* gm = Manager()) gm->ResetGame(showLoading);
  };
  s.levelStarted = [] {
    if (MatchServices* gm = Manager()) gm->LevelStarted();
  };
  s.countdownEnded = [] {
    if (MatchServices* gm = Manager())
      gm->CountdownEnded();
    else
      GameLogic::gameRunning = true;
  };
  s.resultsShown = [] {
    if (MatchServices* gm = Manager())
      gm->ResultsShown();
    else
      GameLogic::gameRunning = false;
  };
  s.startTime = [] {
    MatchServices* gm = Manager();
    return gm ? gm->StartTime() : 3.0f;
  };
  s.tutorialStage = [] {
    MatchServices* gm = Manager();
    return gm ? gm->GetTutorialStage() : TutorialStage::NotTutorial;
  };
  s.gameMode = [] {
    MatchServices* gm = Manager();
    return gm ? gm->CurrentGameMode() : GameMode::Regular;
  };
  s.gameOver = [] {
    MatchServices* gm = Manager();
    return gm && gm->LossBeingShown();
  };
  s.joyStick = []() -> eng::GameObject* {
    MatchServices* gm = Manager();
    return gm ? gm->Joystick() : nullptr;
  };
  s.localPlayer = []() -> PlayerState* {
    MatchServices* gm = Manager();
    return gm ? gm->LocalPlayer() : nullptr;
  };
  s.setCanMove = [](PlayerState* p, bool on) {
    if (Movement* m = p ? p->Move() : nullptr) m->canMove = on;
  };
  s.stopMoving = [](PlayerState* p) {
    if (Movement* m = p ? p->Move() : nullptr) m->StopMoving();
  };
  s.showYouLabel = [](PlayerState* p, bool on) {
    if (!p) return;
    for (eng::Transform* child : p->transform()->children())
      if (child->gameObject()->name() == "YouLabel") child->gameObject()->SetActive(on);
  };
  s.holdStill = [](PlayerState* p) {
    if (!p) return;
    // The ground disc marks the player in play; in the close-up it would only be a big ring round its feet.
    if (eng::SpriteRenderer* ring = p->PlayerRing()) ring->gameObject()->SetActive(false);
    eng::RigidBody* rb = p->Body();
    if (!rb) return;
    rb->SetVelocity(eng::Vec3(0));
    rb->SetKinematic(true);
  };
  s.score = [](PlayerState* p) { return p ? p->score.Value() : 0; };
  s.playerName = [](PlayerState* p) -> std::string {
    // A missing player gives an empty name, while a player without a label falls back to its
    // object name. A label that exists but is blank is returned blank, which the podium relies on.
    if (!p) return "";
    eng::TextMesh* label = p->playerName.get();
    return label ? label->text : p->name();
  };
  s.playerFlag = [](PlayerState* p) -> std::shared_ptr<eng::Sprite> {
    eng::SpriteRenderer* flag = p ? p->playerFlag.get() : nullptr;
    return flag ? flag->sprite : nullptr;
  };
  s.attacker = [](PlayerState* p) -> PlayerState* { return p ? p->attacker.get() : nullptr; };
  s.isDisabled = [](PlayerState* p) { return p && p->isDisabled; };
  s.selectedTheme = [] { return StageController::SelStageData.theme; };
  s.holderGameMode = [] {
    DataHolder* holder = DataHolder::Instance.get();
    return holder ? holder->gameMode : GameMode::Regular;
  };
  s.difficultyFactor = [] {
    DataHolder* holder = DataHolder::Instance.get();
    return holder ? holder->DifficultyFactor.value : 0;
  };
  s.players = [] { return GameLogic::currentPlayers.Players(); };
  return s;
}

}  // namespace

// The table is built on first use and lives in one static object shared by all views.
MatchView::Services& MatchView::services() {
  static Services s = DefaultServices();
  return s;
}

// Assigns into the same object rather than replacing it, so a Services reference held across a
// co_await stays valid and simply sees the new hooks.
void MatchView::ResetServices() { services() = DefaultServices(); }

void MatchView::Show(const eng::Ref<eng::GameObject>& obj, bool on) {
  if (eng::GameObject* g = obj.get()) g->SetActive(on);
}

// Tests activity in the whole hierarchy, so a panel that is switched on under a hidden parent
// counts as not showing.
bool MatchView::Active(const eng::Ref<eng::GameObject>& obj) {
  eng::GameObject* g = obj.get();
  return g && g->activeInHierarchy();
}

PlayerState* MatchView::LocalPlayer() { return services().localPlayer(); }

// The local player is looked up again on each call, not cached, so the countdown coroutines act on
// whoever is local after a wait and do nothing if there is nobody.
void MatchView::SetLocalCanMove(bool on) {
  if (PlayerState* p = LocalPlayer()) services().setCanMove(p, on);
}

void MatchView::ShowYouLabel(bool on) {
  // This hook and holdStill may be left empty in a custom table; the others are called without
  // such a test.
  if (!services().showYouLabel) return;
  if (PlayerState* p = LocalPlayer()) services().showYouLabel(p, on);
}

void MatchView::StopLocalPlayer() {
  if (PlayerState* p = LocalPlayer()) services().stopMoving(p);
}

void MatchView::ShowKillCounter(bool on) {
  // Toggles the text's parent, so whatever sits beside the number is shown and hidden with it.
  if (eng::Text* kills = killsTxt.get())
    if (eng::Transform* parent = kills->transform()->parent()) parent->gameObject()->SetActive(on);
}

void MatchView::ShowJoystick(bool on) {
  if (eng::GameObject* stick = services().joyStick()) stick->SetActive(on);
}

void MatchView::PlayTick() {
  // Counted even when no source or clip is set, so the count follows countdown steps rather than
  // audible sounds.
  ++tickSounds_;
  if (eng::AudioSource* src = tickSFX.get(); src && src->clip) src->Play();
}

// ---------------------------------------------------------------------------------------------------------------
// Titles

int MatchView::LevelNumber() { return OnBoardingController::ClearedOB() ? services().difficultyFactor() + 1 : 0; }

std::string MatchView::ThemeName() { return std::string(EnumName(services().selectedTheme())); }

void MatchView::StageTitleText() {
  eng::Text* level = levelTitle.get();
  eng::Text* theme = themeTitle.get();
  // The title takes the mode from the data holder, whereas the results screens ask the match
  // manager through gameMode.
  if (services().holderGameMode() == GameMode::Arena) {
    if (level) level->text = "Arena";
    if (theme) theme->text = "";
    return;
  }
  if (level) level->text = fmt::format("Level {0}", LevelNumber());
  if (theme) theme->text = ThemeName();
}

std::string MatchView::GetLevelTitle() const { return fmt::format("Level {0} - {1}", LevelNumber(), ThemeName()); }

// ---------------------------------------------------------------------------------------------------------------
// Match start

void MatchView::Init() {
  // The flag keeps a repeated Init from adding a second listener, which would make one press
  // request two interstitials and two resets.
  if (eng::Button* btn = continueBtn.get(); btn && !continueWired_) {
    continueWired_ = true;
    btn->onClick.Add([this] { OnContinueButtonPressed(); });
  }
  Show(playersPanel, false);
  eng::GameObject* row = playersPanel.get();
  if (!row || !playerImagePre) return;
  for (PlayerState* p : services().players()) {
    eng::GameObject* iconObj = eng::Engine::Get().Instantiate(playerImagePre, row->transform());
    if (!iconObj) continue;
    iconObj->SetActive(true);
    if (auto* icon = iconObj->GetComponent<PlumboMatchView>()) icon->SetStateSprite(services().isDisabled(p));
  }
}

// Movement stays off from the first step until the go sign. The number is hidden on the first
// pass: with a start of 3 the loop ticks at 3, 2 and 1, but the text is visible only at 2 and 1. A
// start of zero or less skips the loop and goes straight to the go sign.
eng::Routine MatchView::StartCountdownTime() {
  Services& s = services();
  const bool cleared = OnBoardingController::ClearedOB();
  if (eng::Text* t = levelTitle.get()) t->gameObject()->SetActive(cleared);
  if (eng::Text* t = themeTitle.get()) t->gameObject()->SetActive(cleared);
  StageTitleText();
  const float start = s.startTime();
  float t = start;
  ShowKillCounter(true);
  ShowJoystick(true);
  SetLocalCanMove(false);
  ShowYouLabel(true);
  Show(timerPanel, true);
  Show(ready, true);
  ++startSounds_;
  if (eng::AudioSource* sfx = startMatchSFX.get(); sfx && sfx->clip) sfx->Play();
  co_await eng::WaitForSeconds{cleared ? kReadyClearedSeconds : kReadyTutorialSeconds};

  Show(ready, false);
  while (t > 0) {
    if (t <= start) Show(moveTutorial, true);
    if (eng::Text* txt = timerTxt.get()) {
      txt->gameObject()->SetActive(t < start);
      txt->text = fmt::format("{}", t);
    }
    PlayTick();
    co_await eng::WaitForSeconds{kTickSeconds};
    t -= 1;
  }

  if (eng::Text* x = levelTitle.get()) x->gameObject()->SetActive(false);
  if (eng::Text* x = themeTitle.get()) x->gameObject()->SetActive(false);
  if (eng::Text* x = timerTxt.get()) x->gameObject()->SetActive(false);
  ShowYouLabel(false);
  Show(go, true);
  // The match is marked as running first, then the player's leftover motion is cleared, and only
  // after levelStarted is movement allowed. Enabling movement earlier would let the player act
  // before the start has been announced.
  s.countdownEnded();
  StopLocalPlayer();
  s.levelStarted();
  SetLocalCanMove(true);
  co_await eng::WaitForSeconds{kGoSeconds};

  Show(go, false);
  Show(moveTutorial, false);
  GameEvents::Publish(GameEvents::OnBoarding::Started{});
  co_await eng::WaitForSeconds{kTimerPanelLingerSeconds};
  Show(timerPanel, false);
}

// A shorter countdown for a match already under way: it has no ready sign and does not call
// levelStarted or publish the onboarding event again. The number appears only below the normal
// start time, so with time 5 and start 3 the passes at 5, 4 and 3 tick without it and those at 2
// and 1 show it.
eng::Routine MatchView::StartArenaReviveCountdown(float time) {
  const float start = services().startTime();
  ShowKillCounter(true);
  ShowJoystick(true);
  SetLocalCanMove(false);
  Show(timerPanel, true);
  while (time > 0) {
    if (eng::Text* txt = timerTxt.get()) {
      txt->gameObject()->SetActive(time < start);
      txt->text = fmt::format("{}", time);
    }
    PlayTick();
    co_await eng::WaitForSeconds{kTickSeconds};
    time -= 1;
  }
  if (eng::Text* x = timerTxt.get()) x->gameObject()->SetActive(false);
  Show(go, true);
  services().countdownEnded();
  StopLocalPlayer();
  SetLocalCanMove(true);
  co_await eng::WaitForSeconds{kGoSeconds};
  Show(go, false);
  Show(timerPanel, false);
}

// ---------------------------------------------------------------------------------------------------------------
// Results

void MatchView::GameOverViewActivate(bool win, GameMode mode) {
  // Other modes are ignored here, so they get no results from this view.
  if (mode == GameMode::Regular || mode == GameMode::Arena) GameOver(win);
}

// Common cleanup runs for both outcomes. A loss then leaves early and its panels come later from
// the delayed routine; a win picks one of the tutorial, arena or regular panels.
void MatchView::GameOver(bool win) {
  Services& s = services();
  winGame = win;
  // Pausing sets the time scale to zero, so it is restored here before the results appear.
  eng::Time::SetTimeScale(1.0f);
  ShowKillCounter(false);
  // No joystick on a results screen: the match is over for good (revives happen before this).
  ShowJoystick(false);
  Show(timerPanel, false);
  s.resultsShown();
  ClearArrowsPanel();

  if (!win) {
    // Stopping the earlier routine means a second loss restarts the delay instead of opening the
    // results twice.
    StopRoutine(failRoutine_);
    failRoutine_ = StartRoutine(FailResultsAfter(kFailResultsDelay));
    return;
  }

  // The counter saturates: 4 becomes 5, but the largest int is first lowered by one and so stays
  // at the largest int instead of overflowing.
  RateUsData::SetWinCounter(std::min(RateUsData::WinCounter(), std::numeric_limits<int>::max() - 1) + 1);
  if (RateUsData::ShouldShow() && RateUsService::ShouldShowRateUs()) {
    if (RateUsService::IsAndroid())
      Show(rateUsPanel, true);
    else
      s.requestRateUs(false);
  }
  Show(gameEndPanel, true);
  // The winner's close-up shows it standing in its win pose, not drifting off with the speed it had.
  if (s.holdStill) s.holdStill(LocalPlayer());

  const TutorialStage stage = s.tutorialStage();
  // The tutorial panel needs both a tutorial stage and a saved flag that is not yet "True".
  if (eng::PlayerPrefs::GetString("ClearedOB", "") != "True" && stage != TutorialStage::NotTutorial) {
    Show(tutorialPanel.panel, true);
    return;
  }
  if (stage != TutorialStage::NotTutorial) return;
  const int score = s.score(LocalPlayer());
  if (s.gameMode() == GameMode::Arena) {
    Show(arenaPanel.panel, true);
    arenaPanel.SetOutcome(true);
    if (eng::Text* kills = arenaPanel.endKillsTxt.get()) kills->text = fmt::format("{}", score);
    return;
  }
  Show(winPanel.panel, true);
  if (eng::Text* kills = winPanel.endKillsTxt.get()) kills->text = fmt::format("{}", score);
}

eng::Routine MatchView::FailResultsAfter(float seconds) {
  co_await eng::WaitForSeconds{seconds};
  ContinueToFailLeaderboard();
  pendingLeaderboardFail = true;
}

namespace {

// Looks at direct children only and returns the first name match. The result is null if nothing
// matches or the match has no RectTransform.
eng::RectTransform* ChildRect(eng::GameObject* parent, const std::string& name) {
  if (!parent) return nullptr;
  for (eng::Transform* c : parent->transform()->children())
    if (c->gameObject()->name() == name) return c->gameObject()->GetComponent<eng::RectTransform>();
  return nullptr;
}

}  // namespace

void MatchView::FitLoseCard(bool withKiller) {
  eng::GameObject* card = losePanel.panel.get();
  eng::RectTransform* rt = card ? card->GetComponent<eng::RectTransform>() : nullptr;
  if (!rt) return;
  // Without a killer the card holds its title and one line: it shrinks around them instead of keeping an empty
  // band where the killer's row would be.
  const float height = withKiller ? kLoseCardHeight : kLoseCardShortHeight;
  rt->sizeDelta.y = height;
  // The background parts carry their own heights, so they must be resized along with the card.
  for (const char* part : {"Shade", "Face"})
    if (eng::RectTransform* r = ChildRect(card, part)) r->sizeDelta.y = height;
  if (eng::RectTransform* sorry = ChildRect(card, "Sorry"))
    sorry->anchoredPosition.y = withKiller ? kLoseSorryY : kLoseSorryShortY;
}

// Fills and opens the loss results. Each run sets the killer row and card size afresh from the
// current attacker, so it may be run again over an open panel.
void MatchView::ContinueToFailLeaderboard() {
  Services& s = services();
  Show(gameEndPanel, true);
  PlayerState* local = LocalPlayer();
  const int score = s.score(local);
  if (s.gameMode() == GameMode::Arena) {
    Show(arenaPanel.panel, true);
    arenaPanel.SetOutcome(false);
    if (eng::Text* kills = arenaPanel.endKillsTxt.get()) kills->text = fmt::format("{}", score);
  } else {
    Show(losePanel.panel, true);
    PlayerState* killer = local ? s.attacker(local) : nullptr;
    eng::Text* killerTxt = losePanel.killerPlayer.get();
    FitLoseCard(killer != nullptr);
    if (killer) {
      if (killerTxt) {
        FitOnOneLine(*killerTxt, s.playerName(killer), kKillerNameFontSize);
        // An earlier loss without a killer may have hidden the row, so it is switched back on
        // explicitly.
        if (eng::Transform* row = killerTxt->transform()->parent()) row->gameObject()->SetActive(true);
      }
      if (eng::Image* flag = losePanel.killerPlayerFlag.get()) flag->sprite = s.playerFlag(killer);
    } else if (killerTxt) {
      if (eng::Transform* row = killerTxt->transform()->parent()) row->gameObject()->SetActive(false);
    }
  }
  pendingLeaderboardFail = false;
}

void MatchView::OnApplicationFocus(bool focus) {
  if (focus && pendingLeaderboardFail) ContinueToFailLeaderboard();
}

void MatchView::RequestInterstitialThenReset(bool win) {
  Services& s = services();
  // Captures only the outcome and not the view, so a late answer does not depend on this object
  // still existing. The hooks are fetched again when it runs.
  auto done = [win](bool shown) {
    Services& hooks = services();
    if (shown) hooks.logInterstitial();
    // The reset happens whether or not an ad was shown. The outcome doubles as the showLoading
    // argument: true after a win, false after a loss.
    hooks.resetGame(win);
  };
  if (win)
    s.showInterstitialPostLevel(done);
  else
    s.showInterstitialFail(done);
}

void MatchView::OnContinueButtonPressed() { RequestInterstitialThenReset(winGame); }

void MatchView::OnTutorialCompletePressed() {
  // A lost tutorial restarts at once, without asking for an interstitial.
  if (!winGame) {
    services().resetGame(false);
    return;
  }
  RequestInterstitialThenReset(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Back key and pause

void MatchView::Update() {
  if (eng::Input::Instance() && eng::Input::GetKeyDown(eng::Key::Escape)) HandleBackPressed();
}

// The first match wins, so the order is the rule: the platform facade, the rating panel, the
// results, an open pause, and last opening a pause. A win can show the rating panel together with
// the results, and testing the results first would leave the match while the rating question is
// still open.
void MatchView::HandleBackPressed() {
  Services& s = services();
  if (s.handleBackButton()) return;
  if (Active(rateUsPanel)) {
    if (auto* menu = rateUsPanel->GetComponent<RateUsMenu>())
      menu->ClickedLater();
    else
      Show(rateUsPanel, false);
    return;
  }
  if (Active(gameEndPanel)) {
    eng::log::Info("=== back key: leaving the results");
    s.resetGame(true);
    return;
  }
  if (Active(pausePanel)) {
    TogglePauseScreen(false);
    return;
  }
  if (!s.gameOver()) TogglePauseScreen(true);
}

void MatchView::TogglePauseScreen(bool value) {
  Show(pausePanel, value);
  eng::Time::SetTimeScale(value ? 0.0f : 1.0f);
}

// Only ever opens the pause, so repeated calls are harmless, unlike the back key, which also
// closes it. It does nothing over the rating or results panels, in a hidden view or while a loss
// is being shown.
void MatchView::ActivatePauseScreen() {
  if (Active(rateUsPanel) || Active(gameEndPanel) || Active(pausePanel)) return;
  if (!gameObject()->activeInHierarchy()) return;
  if (services().gameOver()) return;
  TogglePauseScreen(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Arena podium and arrows

void MatchView::SetUpArenaWinPanel(PlayerState* first, PlayerState* second, PlayerState* third) {
  Services& s = services();
  PlayerState* places[3] = {first, second, third};
  for (size_t i = 0; i < 3; ++i) {
    PlayerState* p = places[i];
    // Names and flags are checked separately because either list may hold fewer than three
    // entries.
    if (i < arenaPanel.winningPlayerNames.size())
      if (eng::Text* name = arenaPanel.winningPlayerNames[i].get()) {
        // The local player's label carries no name during a match; the podium calls it as the board does.
        const std::string shown = p ? s.playerName(p) : "";
        // The whole condition chooses between "You" and the name: a human with a blank label
        // becomes "You", a bot keeps its name, and an empty place stays blank.
        ArenaGameEnd::FitName(*name, p && !p->IsBot() && shown.empty() ? "You" : shown);
      }
    if (i < arenaPanel.winningFlags.size())
      if (eng::Image* flag = arenaPanel.winningFlags[i].get()) {
        flag->sprite = p ? s.playerFlag(p) : nullptr;
        // With only two finishers the third place is null, so its flag is cleared and hidden.
        flag->gameObject()->SetActive(p != nullptr);
      }
  }
  if (ArenaPedestal* podium = arenaPanel.arenaPedestalAnimCtrl.get()) podium->SetPedestal(first, second, third);
}

void MatchView::ClearArrowsPanel() {
  eng::GameObject* panel = arrowsPanel.get();
  if (!panel) return;
  for (eng::Transform* child : panel->transform()->children()) eng::Destroy(child->gameObject());
}
