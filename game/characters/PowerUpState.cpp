/*
 * Keeps one character's power-up flags and timers in step: ActivatePowerUp sets a flag and extends
 * its timer, and Advance counts the timers down and reports which effects ended.
 */
#include "game/characters/PowerUpState.h"

#include <algorithm>

#include "game/core/GameLogic.h"
#include "game/core/MatchServices.h"

void PowerUpState::ActivatePowerUp(PowerUpType type, float duration, bool isBot) {
  // Bots get a null manager, which leaves their pick-ups uncounted.
  MatchServices* gm = isBot ? nullptr : GameLogic::gameManager.get();
  switch (type) {
    case PowerUpType::Helicopter:
      isHelicopter = true;
      // Time stacks: 2 seconds left plus a new 6 make 8.
      helicopterTimer += duration;
      if (gm) gm->CountPowerUp(type);
      break;
    case PowerUpType::FastWurst:
      isFast = true;
      fastTimer += duration;
      if (gm) gm->CountPowerUp(type);
      break;
    case PowerUpType::IronWeeny:
      isIron = true;
      ironTimer += duration;
      if (gm) gm->CountPowerUp(type);
      break;
  }
  hasActivePowerup = true;
}

unsigned PowerUpState::Advance(float dt) {
  unsigned ended = 0;
  auto step = [&](bool& on, float& timer, PowerUpType type) {
    if (!on) return;
    timer -= dt;
    if (timer <= 0.0f) {
      // Cleared to exactly zero, as a negative remainder would shorten the next activation.
      timer = 0.0f;
      on = false;
      ended |= 1u << static_cast<unsigned>(type);
    }
  };
  step(isHelicopter, helicopterTimer, PowerUpType::Helicopter);
  step(isFast, fastTimer, PowerUpType::FastWurst);
  step(isIron, ironTimer, PowerUpType::IronWeeny);
  RefreshAny();
  return ended;
}
