/*
 * Alternates between walking and slashing, with `isAttacking` as the switch. A collider entering
 * the crab's own volume sets it, Update clears it when the attack time is up, and the knife's
 * handler ignores entries while it is clear. The walk timer pauses during an attack, so the
 * interrupted walk resumes with its remaining time.
 */
#include "game/stages/Crab.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/characters/PlayerState.h"
#include "game/stages/Trap.h"

void Crab::Start() {
  if (knifeCol) knifeSub_ = knifeCol->triggerEnter().Subscribe([this](eng::Collider* other) { OnKnifeEnter(other); });
}

void Crab::OnDestroy() { knifeSub_ = eng::Subscription(); }

void Crab::Update() {
  const float dt = eng::Time::deltaTime();
  if (isAttacking) {
    // The crab stands still while it slashes.
    attackCooldown += dt;
    if (attackCooldown >= attackCooldownTime) {
      isAttacking = false;
      attackCooldown = 0.0f;
    }
    return;
  }
  moveTimer += dt;
  if (moveTimer >= moveTime) {
    moveTimer = 0.0f;
    isReturning = !isReturning;
  }
  // A fixed share of the remaining way each frame: the walk slows down near its end.
  const eng::Vec3 goal = isReturning ? startPos : endPos;
  // At 60 frames per second each step covers about 1/120 of the remaining way. Over the default 5
  // seconds that adds up to roughly 92 percent, so the crab turns round shortly before the end
  // point.
  transform()->SetLocalPosition(eng::Lerp(transform()->localPosition(), goal, dt * 0.5f));
}

void Crab::OnTriggerEnter(eng::Collider& /*other*/) {
  // Further colliders entering during a slash neither restart nor lengthen it.
  if (isAttacking) return;
  isAttacking = true;
  if (crabAnim) crabAnim->SetTrigger("AttackL");
}

void Crab::OnKnifeEnter(eng::Collider* other) {
  if (!isAttacking) return;
  PlayerState* victim = FindHazardVictim(other);
  if (!victim || IsClaimedByHazard(*victim)) return;
  victim->isRagdoll = true;
  victim->DisablePlayer(DeathCause::Trap, TrapTypes::HorizontalSlice);
}
