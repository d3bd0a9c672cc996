/*
 * Holds a match's observable scores and countdowns; Awake publishes and fills them, and the two
 * routines lower them once per wait.
 */
#include "game/core/GameState.h"

#include "game/core/GameLogic.h"

GameState::GameState()
    : gameStartCountdown(std::make_shared<Countdown>()),
      gameTime(std::make_shared<Countdown>()),
      playerScores(std::make_shared<Scores>()) {}

void GameState::Awake() {
  GameLogic::gameState = this;
  gameTime->Set(time);
  gameStartCountdown->Set(countdownTime);
}

void GameState::Reset() {
  // Comes first because a routine still running would go on lowering the refilled clock.
  StopAllRoutines();
  gameTime->Set(time);
  playerScores = std::make_shared<Scores>();
  gameStartCountdown = std::make_shared<Countdown>(4.0f);
}

void GameState::StartGame() { StartRoutine(TimeStartCountdown()); }

eng::Routine GameState::TimeStartCountdown() {
  for (;;) {
    const float v = gameStartCountdown->Value();
    gameStartCountdown->Set(v - 1.0f);
    // Tests the value before the decrement: from 3 it publishes 2, 1, 0 and sets the flag along
    // with 0, after two waits.
    if (v <= 1.0f) {
      GameLogic::gameRunning = true;
      co_return;
    }
    co_await GameLogic::WaitSecond;
  }
}

eng::Routine GameState::TimeCountdown() {
  for (;;) {
    const float v = gameTime->Value();
    gameTime->Set(v - 1.0f);
    if (v <= 1.0f) co_return;
    co_await GameLogic::WaitSecond;
  }
}
