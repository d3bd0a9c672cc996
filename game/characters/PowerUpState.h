#pragma once
/// The power-up flags and timers one character carries (created with its PlayerState).
#include "game/core/Enums.h"

class PowerUpState {
 public:
  bool isHelicopter = false;
  bool isFast = false;
  bool isIron = false;
  /// Seconds left of each effect.
  float helicopterTimer = 0.0f;
  float fastTimer = 0.0f;
  float ironTimer = 0.0f;
  /// Any of the three is active.
  bool hasActivePowerup = false;

  /// Switches the effect `type` on and adds `duration` seconds to its timer; the local player's pick-ups are
  /// counted by the match manager.
  void ActivatePowerUp(PowerUpType type, float duration, bool isBot);
  /// Counts every active timer down by `dt`; effects whose time ran out switch off. Returns the kinds that ended
  /// as a bit mask (1 << type). (The character's own countdown, PlayerState::HandlePowerUps, also undoes the
  /// effects.)
  unsigned Advance(float dt);
  /// Refreshes hasActivePowerup from the three flags.
  void RefreshAny() { hasActivePowerup = isHelicopter || isFast || isIron; }
};
