#pragma once
/// The match scene's state: the score table (display name → kills in this match) and the two countdowns of a
/// timed match (its start countdown and its clock), all observable.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"

class GameState : public eng::Component {
 public:
  using Countdown = eng::Observable<float>;
  using Scores = eng::ObservableMap<std::string, int>;

  /// Seconds left of the start countdown.
  std::shared_ptr<Countdown> gameStartCountdown;
  /// Authored length of a timed match in seconds.
  float time = 90.0f;
  /// Authored length of the start countdown in seconds.
  float countdownTime = 3.0f;
  /// Seconds left of the match.
  std::shared_ptr<Countdown> gameTime;
  /// Display name of each character → its kills in this match; names are unique within a match.
  std::shared_ptr<Scores> playerScores;

  GameState();

  /// Publishes itself as GameLogic::gameState and fills both countdowns from the authored lengths.
  void Awake() override;

  /// Stops the countdowns, refills the clock, and replaces the score table and the start countdown by new ones
  /// (the start countdown holding 4): subscribers of the old ones hear nothing more.
  void Reset();
  /// Starts the start countdown.
  void StartGame();
  /// Counts the start countdown down once a second; sets GameLogic::gameRunning at "go".
  eng::Routine TimeStartCountdown();
  /// Counts the match clock down once a second.
  eng::Routine TimeCountdown();

  Countdown& GameTime() { return *gameTime; }
  Countdown& GameStartCountdown() { return *gameStartCountdown; }
};
