/*
 * Decides whom a hazard may kill and carries out the kill. A collider entering the trap's volume
 * goes from OnColliderEnter through FindHazardVictim, which maps it to a player, and
 * IsClaimedByHazard, which drops those already caught, to KillByTrap. Start makes the subscription
 * that drives this and OnDestroy ends it.
 */
#include "game/stages/Trap.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "game/characters/BotBrain.h"
#include "game/characters/PlayerState.h"
#include "game/core/GameLogic.h"

PlayerState* FindHazardVictim(const eng::Collider* other) {
  if (!other || !other->gameObject() || other->gameObject()->CompareTag(kTrapCheckTag)) return nullptr;
  PlayerState* victim = GameLogic::currentPlayers.FindByCollider(other->gameObject());
  // A bot's attack area reaches out in front of it: a hazard it touches has not caught the bot's body.
  if (BotBrain* brain = victim ? victim->Brain() : nullptr; brain && brain->AttackCollider() == other) return nullptr;
  return victim;
}

bool IsClaimedByHazard(const PlayerState& state) { return state.isDisabled || state.isRagdoll || state.isInvincible; }

DeathCause TrapDeathCause(TrapTypes trapType) {
  switch (trapType) {
    case TrapTypes::Burn:
      return DeathCause::Burned;
    case TrapTypes::Laser:
      return DeathCause::Lasered;
    default:
      return DeathCause::Trap;
  }
}

// Setting isRagdoll first marks the victim as claimed, so while it is set a second collider
// entering a trap causes no second kill or credit.
void KillByTrap(PlayerState& victim, TrapTypes trapType) {
  victim.isRagdoll = true;
  // The character that knocked the victim into the trap gets the kill.
  victim.CreditKill(victim.attacker.get());
  if (!GameLogic::Data().DebugBoolSettings()["NoBlood"] && victim.bloodVfx)
    eng::Instantiate(victim.bloodVfx, victim.transform()->position() + eng::Vec3(0.0f, 0.5f, 0.0f), eng::Identity());
  victim.DisablePlayer(TrapDeathCause(trapType), trapType);
}

void Trap::Start() {
  if (col) enterSub_ = col->triggerEnter().Subscribe([this](eng::Collider* other) { OnColliderEnter(other); });
}

// Assigning an empty subscription lets go of the handler, which captured this.
void Trap::OnDestroy() { enterSub_ = eng::Subscription(); }

void Trap::OnColliderEnter(eng::Collider* other) {
  if (!other || other->gameObject()->CompareTag(kTrapCheckTag)) return;
  PlayerState* victim = FindHazardVictim(other);
  if (!victim || IsClaimedByHazard(*victim)) return;
  // A trap with isDeadly false still kills when isHit is true; with isDeadly true, isHit does not
  // matter.
  if (!victim->isHit && !isDeadly) return;
  KillByTrap(*victim, trapType);
}
