/*
 * Empties the session in a fixed order: event bus first, then the core state, then the registered
 * resets, which therefore find fresh state.
 */
#include "game/core/GameSession.h"

#include "game/core/GameEvents.h"
#include "game/core/GameState.h"
#include "game/core/MatchServices.h"

GameSession::GameSession() { Reset(); }

std::vector<std::function<void()>>& GameSession::Parts() {
  // Built on first call, so registration from another file's static initialiser finds it ready.
  static std::vector<std::function<void()>> parts;
  return parts;
}

bool GameSession::AddPart(std::function<void()> reset) {
  Parts().push_back(std::move(reset));
  return true;
}

void GameSession::Reset() {
  GameEvents::Dispose();
  state = State{};
  for (const auto& reset : Parts()) reset();
}
