// The short protection of a player who comes back into a match (an arena respawn or a revive).
#include "game/characters/PlayerState.h"
#include "game/match/GManager.h"

eng::Routine GManager::DisableHit() {
  if (PlayerState* p = Player.get()) p->canBeHit = false;
  co_await eng::WaitForSeconds{4.0f};
  // The helicopter keeps its own protection until it lands.
  if (PlayerState* p = Player.get())
    if (!p->powerUpState.isHelicopter) p->canBeHit = true;
}
