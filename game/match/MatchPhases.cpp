/*
 * Moves a match through its phases and keeps GameLogic::gameRunning in step: Running raises the
 * flag, Decided and Results clear it, and the lobby and countdown change the phase alone.
 */
#include "game/match/MatchPhases.h"

#include "game/core/GameLogic.h"

std::string_view MatchPhaseName(MatchPhase phase) {
  switch (phase) {
    case MatchPhase::Lobby:
      return "lobby";
    case MatchPhase::Countdown:
      return "countdown";
    case MatchPhase::Running:
      return "running";
    case MatchPhase::Decided:
      return "decided";
    case MatchPhase::Results:
      return "results";
  }
  return "lobby";
}

void MatchPhases::Set(MatchPhase phase, bool running) {
  phase_ = phase;
  GameLogic::gameRunning = running;
}

void MatchPhases::EnterLobby() { phase_ = MatchPhase::Lobby; }

void MatchPhases::EnterCountdown() { phase_ = MatchPhase::Countdown; }

void MatchPhases::EnterRunning() {
  // A decided match stays decided: a countdown that ends late (a respawn's) does not start it again.
  if (phase_ == MatchPhase::Decided || phase_ == MatchPhase::Results) return;
  Set(MatchPhase::Running, true);
}

bool MatchPhases::Decide() {
  // The flag is tested, not the phase: the first call clears it, so a second call returns false
  // and the first decision stands.
  if (!GameLogic::gameRunning) return false;
  Set(MatchPhase::Decided, false);
  return true;
}

void MatchPhases::EnterResults() { Set(MatchPhase::Results, false); }
