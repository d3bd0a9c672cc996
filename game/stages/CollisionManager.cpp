/*
 * Turns trigger reports into shock-wave pushes. Awake subscribes to the static event, so reports
 * from unrelated volumes arrive too and are filtered by tag, by whether the other object is a
 * current player, and by whose wave it is. What passes gets a horizontal change of velocity.
 */
#include "game/stages/CollisionManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/characters/PlayerState.h"
#include "game/core/GameLogic.h"
#include "game/stages/ColliderTriggerReporter3D.h"
#include "game/stages/ShockWave.h"

void CollisionManager::Awake() {
  sub_ = ColliderTriggerReporter3D::TriggerEnterEvent.Subscribe(
      [this](eng::GameObject* reporter, eng::Collider* other) { OnTriggerEnterReported(reporter, other); });
}

void CollisionManager::OnDestroy() { sub_ = eng::Subscription(); }

void CollisionManager::OnTriggerEnterReported(eng::GameObject* reporter, eng::Collider* other) {
  if (!reporter || !reporter->CompareTag("ShockWave") || !other) return;
  // The collider's own object, without the parent step of the hazards.
  PlayerState* mover = GameLogic::currentPlayers.Find(other->gameObject());
  if (!mover) return;
  // The tagged reporter may be a child of the object that carries the ShockWave, hence the search
  // upwards.
  ShockWave* wave = reporter->GetComponentInParent<ShockWave>();
  if (!wave) {
    eng::log::Debug("wave null");
    return;
  }
  // The character the wave's `state` refers to is not pushed by it.
  if (wave->state.get() == mover) return;
  eng::Vec3 away = mover->transform()->position() - wave->transform()->position();
  // Height is dropped before normalising so that the full power acts sideways: an offset of (3, 2,
  // 4) becomes (3, 0, 4), then (0.6, 0, 0.8) times the power.
  away.y = 0.0f;
  lastPush = eng::SafeNormalize(away) * wave->shockWavePower;
  ++pushes;
  // The push is applied to the character's body as a change of velocity.
  if (eng::RigidBody* body = mover->Body()) body->AddForce(lastPush, eng::ForceMode::VelocityChange);
}
