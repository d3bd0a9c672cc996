/*
 * Times the strikes with a counter that Update advances during a match, while the trigger callback
 * kills on contact independently of that counter.
 */
#include "game/stages/Tentacle.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "game/characters/PlayerState.h"
#include "game/core/GameLogic.h"
#include "game/stages/Trap.h"

void Tentacle::Update() {
  if (!GameLogic::gameRunning) return;
  timeSinceLastActivated += eng::Time::deltaTime();
  if (timeSinceLastActivated >= triggerTime) {
    ++strikes_;
    if (tentacleAnim) tentacleAnim->SetTrigger("Attack");
    // Restarting from zero drops the overshoot: reaching 10.02 against 10 loses 0.02 s.
    timeSinceLastActivated = 0.0f;
  }
}

void Tentacle::OnTriggerEnter(eng::Collider& other) {
  PlayerState* victim = FindHazardVictim(&other);
  if (!victim || IsClaimedByHazard(*victim)) return;
  victim->isRagdoll = true;
  victim->DisablePlayer(DeathCause::Trap, TrapTypes::Smash);
}
