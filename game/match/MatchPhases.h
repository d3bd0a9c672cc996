#pragma once
/// The phases of one match in the game scene: lobby → countdown → running → decided → results. The match's only
/// writer of GameLogic::gameRunning: set at "go", cleared when the match is decided and when its results show.
#include <string_view>

enum class MatchPhase { Lobby, Countdown, Running, Decided, Results };

/// The phase's name for logs and tests ("lobby", "countdown", "running", "decided", "results").
std::string_view MatchPhaseName(MatchPhase phase);

class MatchPhases {
 public:
  MatchPhase phase() const { return phase_; }
  /// Back in the lobby (a new game scene); the match does not run.
  void EnterLobby();
  /// Play was pressed: the start countdown runs; the match does not run yet.
  void EnterCountdown();
  /// The countdown (or a revive countdown) showed "go": the match runs, unless it was decided already.
  void EnterRunning();
  /// The match is decided (won, lost or the arena clock ran out). False, with nothing changed, when the match was
  /// not running: a match is decided once.
  bool Decide();
  /// The results are shown; the match does not run.
  void EnterResults();

 private:
  void Set(MatchPhase phase, bool running);
  MatchPhase phase_ = MatchPhase::Lobby;
};
