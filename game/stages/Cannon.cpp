#include "game/stages/Cannon.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleSystem.h"
#include "game/characters/PlayerState.h"
#include "game/core/GameLogic.h"
#include "game/stages/Trap.h"

void Cannon::Start() {
  if (cannonBall) cannonBallStartPos = cannonBall->transform()->position();
}

void Cannon::Update() {
  if (!GameLogic::gameRunning) return;
  timeSinceLastActivated += eng::Time::deltaTime();
  if (timeSinceLastActivated >= triggerTime) {
    Fire();
    timeSinceLastActivated = 0.0f;
  }
}

void Cannon::FixedUpdate() {
  if (!live_) return;
  // The push of a shot acts over the step after it; from then on the ball is live while it moves.
  if (++stepsSinceShot_ <= 2) return;
  if (!cannonBall || glm::length(cannonBall->velocity()) < kRestSpeed) live_ = false;
}

void Cannon::Fire() {
  ++shots_;
  live_ = true;
  stepsSinceShot_ = 0;
  if (cannonBall) {
    // The ball keeps whatever velocity it had; only its position is reset.
    cannonBall->transform()->SetPosition(cannonBallStartPos);
    cannonBall->AddForce(cannonBall->transform()->forward() * kShotForce, eng::ForceMode::Force);
  }
  if (smokeParticles) smokeParticles->Play();
}

void Cannon::OnTriggerEnter(eng::Collider& other) {
  if (!live_) return;
  PlayerState* victim = FindHazardVictim(&other);
  if (!victim || IsClaimedByHazard(*victim)) return;
  victim->isRagdoll = true;
  victim->DisablePlayer(DeathCause::Trap, TrapTypes::Burn);
}
