#pragma once
/// The display of a running match and of its outcome: kill counter, start countdown with level and theme titles,
/// "ready" / "go" and the move hint, pause screen, player icons, the guiding arrows' layer and the end panels
/// (win, lose with the killer, tutorial complete, arena podium); it decides when to ask for a rating and turns
/// the continue press into an interstitial request followed by a reload of the game scene.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/Enums.h"
#include "game/screens/ArenaGameEnd.h"
#include "game/screens/ArenaPedestal.h"
#include "game/screens/PlumboMatchView.h"
#include "game/screens/RateUs.h"

class PlayerState;

/// Regular-mode win panel.
struct GameWinPanel {
  eng::Ref<eng::GameObject> panel;
  eng::Ref<eng::Text> endKillsTxt;
  std::vector<eng::Ref<eng::Image>> winningFlags;
  std::vector<eng::Ref<eng::Text>> winningPlayerNames;
  std::vector<eng::Ref<eng::GameObject>> podiumSpots;
};

/// Size of the killer's name on the lose panel; a longer name shrinks to stay on one line.
inline constexpr float kKillerNameFontSize = 54.0f;

/// Regular-mode lose panel: the killer's name and flag (their row is hidden when nobody hit the player).
struct GameLosePanel {
  eng::Ref<eng::GameObject> panel;
  eng::Ref<eng::Text> killerPlayer;
  eng::Ref<eng::Image> killerPlayerFlag;
};

/// Tutorial-complete panel.
struct GameTutorialWinPanel {
  eng::Ref<eng::GameObject> panel;
};

class MatchView : public eng::Component {
 public:
  /// The local player's kill count; its parent object is the whole kill counter.
  eng::Ref<eng::Text> killsTxt;
  /// The kill icon; the match manager plays its state "Bounce" on every kill.
  eng::Ref<eng::Animator> killsIconAnim;
  GameWinPanel winPanel;
  GameTutorialWinPanel tutorialPanel;
  GameLosePanel losePanel;
  ArenaGameEnd arenaPanel;
  /// Common backdrop of every end panel.
  eng::Ref<eng::GameObject> gameEndPanel;
  /// The in-game rate-us prompt (carries a RateUsMenu).
  eng::Ref<eng::GameObject> rateUsPanel;
  /// Row of PlumboMatchView icons.
  eng::Ref<eng::GameObject> playersPanel;
  /// Holder of the countdown.
  eng::Ref<eng::GameObject> timerPanel;
  eng::Ref<eng::GameObject> pausePanel;
  /// Movement hint shown during the countdown.
  eng::Ref<eng::GameObject> moveTutorial;
  /// Parent of the guiding arrows.
  eng::Ref<eng::GameObject> arrowsPanel;
  eng::Ref<eng::GameObject> ready;
  eng::Ref<eng::GameObject> go;
  /// Countdown number; its object carries the audio source of the tick.
  eng::Ref<eng::Text> timerTxt;
  /// Continue control of the end panels.
  eng::Ref<eng::Button> continueBtn;
  /// Template of one player icon (builds an object carrying a PlumboMatchView).
  eng::Prefab playerImagePre;
  eng::Ref<eng::Text> levelTitle;
  eng::Ref<eng::Text> themeTitle;
  /// Sound at the start of the countdown.
  eng::Ref<eng::AudioSource> startMatchSFX;
  /// Sound of each countdown number (on the timer panel, which shows for the whole countdown).
  eng::Ref<eng::AudioSource> tickSFX;
  /// Arena clock: the arena rules show the holder and write the remaining time.
  eng::Ref<eng::GameObject> timerHolder;
  eng::Ref<eng::Text> timer;
  /// Outcome of the last GameOver.
  bool winGame = false;
  /// Set after the fail results were shown; they run again when the application regains focus.
  bool pendingLeaderboardFail = false;

  // Countdown timing (seconds of scaled game time).
  static constexpr float kReadyClearedSeconds = 1.75f;
  static constexpr float kReadyTutorialSeconds = 1.0f;
  static constexpr float kTickSeconds = 0.75f;
  static constexpr float kGoSeconds = 1.1f;
  static constexpr float kTimerPanelLingerSeconds = 2.0f;
  static constexpr float kFailResultsDelay = 1.0f;

  /// Wires the continue control, hides the icon row and creates one icon per registered character.
  void Init();
  /// The start countdown; the match manager runs it.
  eng::Routine StartCountdownTime();
  /// The arena respawn countdown of `time` seconds.
  eng::Routine StartArenaReviveCountdown(float time);
  /// Fills the level and theme titles.
  void StageTitleText();
  /// The mission name "Level {0} - {1}" (level number, theme name).
  std::string GetLevelTitle() const;
  /// The level number shown: DifficultyFactor + 1 once the tutorial is cleared, else 0.
  static int LevelNumber();
  /// The name of the selected stage's theme.
  static std::string ThemeName();
  /// Calls GameOver(win) for the regular and arena modes.
  void GameOverViewActivate(bool win, GameMode mode);
  /// The results of a finished match.
  void GameOver(bool win);
  /// The fail results (lose panel with the killer, or the arena panel "FAIL!").
  void ContinueToFailLeaderboard();
  /// The continue control: interstitial (postLevel after a win, fail after a loss), then the reload.
  void OnContinueButtonPressed();
  /// The tutorial-complete control.
  void OnTutorialCompletePressed();
  /// The device back key.
  void HandleBackPressed();
  /// Shows or hides the pause screen; the time scale is 0 while it shows, 1 when hidden.
  void TogglePauseScreen(bool value);
  /// Pauses unless something else is in front or the match is over.
  void ActivatePauseScreen();
  /// Names, flags and podium figures of the three most grown characters of an arena match.
  void SetUpArenaWinPanel(PlayerState* first, PlayerState* second, PlayerState* third);
  /// Destroys every guiding arrow.
  void ClearArrowsPanel();

  GameWinPanel& WinPanel() { return winPanel; }
  GameTutorialWinPanel& TutorialPanel() { return tutorialPanel; }
  GameLosePanel& LosePanel() { return losePanel; }
  ArenaGameEnd& ArenaPanel() { return arenaPanel; }
  eng::GameObject* GameEndPanel() const { return gameEndPanel.get(); }
  eng::GameObject* PlayersPanel() const { return playersPanel.get(); }
  eng::GameObject* ArrowsPanel() const { return arrowsPanel.get(); }
  eng::Button* ContinueBtn() const { return continueBtn.get(); }
  eng::Text* KillsTxt() const { return killsTxt.get(); }
  eng::Animator* KillsIconAnim() const { return killsIconAnim.get(); }

  /// The back key (Escape).
  void Update() override;
  /// Sizes the lose card for its content: with the killer's row, or only the title and one line.
  void FitLoseCard(bool withKiller);
  static constexpr float kLoseCardHeight = 470.0f;
  static constexpr float kLoseCardShortHeight = 330.0f;
  static constexpr float kLoseSorryY = 55.0f;
  static constexpr float kLoseSorryShortY = -45.0f;
  void OnApplicationFocus(bool focus) override;

  /// What the view asks of the publishing services and the match manager; the scene assembly sets the real
  /// ones, tests replace them. Each has a default that reaches the real services when they exist.
  struct Services {
    /// The publishing services' back-key handling; true when they consumed the key.
    std::function<bool()> handleBackButton;
    /// Interstitial requests at the "postLevel" and "fail" placements; the callback gets whether one was shown.
    std::function<void(std::function<void(bool)>)> showInterstitialPostLevel;
    std::function<void(std::function<void(bool)>)> showInterstitialFail;
    /// The platform's rating prompt (`inGame` true when asked from the in-game prompt's rate control).
    std::function<void(bool inGame)> requestRateUs;
    std::function<void()> requestRateUsNeverShow;
    /// Counts a shown interstitial for attribution.
    std::function<void()> logInterstitial;
    /// The match manager's reload of the game scene.
    std::function<void(bool showLoading)> resetGame;
    /// The match manager's start of play.
    std::function<void()> levelStarted;
    /// A countdown showed "go": the match runs (the match manager's phases; without one, GameLogic::gameRunning).
    std::function<void()> countdownEnded;
    /// The results show: the match no longer runs.
    std::function<void()> resultsShown;
    /// Countdown length in seconds.
    std::function<float()> startTime;
    std::function<TutorialStage()> tutorialStage;
    std::function<GameMode()> gameMode;
    std::function<bool()> gameOver;
    /// The match manager's joystick object.
    std::function<eng::GameObject*()> joyStick;
    /// The local character.
    std::function<PlayerState*()> localPlayer;
    /// Movement of a character: allow or forbid, and a stop that keeps the vertical velocity.
    std::function<void(PlayerState*, bool)> setCanMove;
    std::function<void(PlayerState*)> stopMoving;
    /// Shows or hides the "YOU" label over a character (optional).
    std::function<void(PlayerState*, bool)> showYouLabel;
    /// Stops a character where it stands for the results and takes its ground marker away (optional).
    std::function<void(PlayerState*)> holdStill;
    /// Kill count, name, flag and last attacker of a character.
    std::function<int(PlayerState*)> score;
    std::function<std::string(PlayerState*)> playerName;
    std::function<std::shared_ptr<eng::Sprite>(PlayerState*)> playerFlag;
    std::function<PlayerState*(PlayerState*)> attacker;
    /// Whether a character is disabled (dead) already.
    std::function<bool(PlayerState*)> isDisabled;
    /// The selected stage's theme (Kitchen when no stage is selected).
    std::function<StageTheme()> selectedTheme;
    /// The persistent holder's game mode and level counter.
    std::function<GameMode()> holderGameMode;
    std::function<int()> difficultyFactor;
    /// The characters of the match registry, in registry order.
    std::function<std::vector<PlayerState*>()> players;
  };
  /// The hooks in use; ResetServices restores the defaults, which reach the real match manager, characters,
  /// stage controller and publishing services.
  static Services& services();
  static void ResetServices();

 private:
  eng::Routine FailResultsAfter(float seconds);
  void RequestInterstitialThenReset(bool win);
  static void Show(const eng::Ref<eng::GameObject>& obj, bool on);
  static bool Active(const eng::Ref<eng::GameObject>& obj);
  void ShowKillCounter(bool on);
  void ShowJoystick(bool on);
  void PlayTick();
  static PlayerState* LocalPlayer();
  static void SetLocalCanMove(bool on);
  static void StopLocalPlayer();
  /// Shows or hides the "YOU" label over the local player (shown during the start countdown).
  static void ShowYouLabel(bool on);

  bool continueWired_ = false;
  int startSounds_ = 0;
  int tickSounds_ = 0;
  eng::RoutineHandle failRoutine_;

 public:
  /// Sounds played by the countdowns so far: start sounds and ticks (for diagnostics and tests).
  int startSoundsPlayed() const { return startSounds_; }
  int tickSoundsPlayed() const { return tickSounds_; }
};

/// Builds the match display under the match canvas (inactive, as it is in the lobby) and returns its object.
eng::GameObject* BuildMatchView(eng::Transform* canvas);
/// The tutorial's lift hint built with the match display (the move hint is MatchView::moveTutorial).
eng::GameObject* FindLiftTutorial(eng::GameObject* matchView);
