#pragma once
/// The arena's power-ups as the characters meet them: the collectable a character picks up by touching it, and
/// the fire trail a FastWurst character lays behind it.
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/core/Enums.h"

class PlayerState;
class PowerUpSpawner;

/// A power-up lying on the stage (tag "PowerUp", with a trigger volume). It turns once a second.
class PowerUpCollectable : public eng::Component {
 public:
  PowerUpType type = PowerUpType::FastWurst;
  /// Seconds the effect lasts.
  float duration = 5.0f;
  /// The pool point it was spawned at, or empty.
  eng::Ref<eng::Transform> spawnPosition;
  /// The spawner that made it (told of the pick-up), or empty.
  eng::Ref<PowerUpSpawner> powerUpSpawner;
  /// The soft halo, kept just behind the figure as seen from the camera.
  eng::Ref<eng::Transform> glow;

  void InjectController(PowerUpSpawner* spawner);
  void AddSpawnPointReference(eng::Transform* newSpawnPosition);
  void RemoveSpawnPointReference() { spawnPosition.Reset(); }
  /// Taken by a character: the spawner forgets it, its pool point returns 2 s later, and it is removed.
  void Collect();
  void Update() override;
};

/// A patch of fire laid by a fast character: it burns every other character that walks into it, crediting the
/// character that laid it, and disappears 2 s after it was laid.
class FireTrail : public eng::Component {
 public:
  /// The visible flame, scaled by the fire loop.
  eng::Ref<eng::GameObject> fire;
  TrapTypes trapType = TrapTypes::Burn;
  /// The character that laid the trail.
  eng::Ref<PlayerState> origin;
  /// No behaviour reads it.
  bool isDeadly = true;

  /// Lays the trail for `playerState`: the fire grows and the trail is removed after 2 s.
  void Init(PlayerState* playerState);
  void OnTriggerEnter(eng::Collider& other) override;

 private:
  eng::Routine FireLoop();
};

/// Seconds each kind lasts (authored values of the power-up templates).
float PowerUpDuration(PowerUpType type);
/// A power-up of `type` lasting `duration` seconds: a small spinning token with its trigger volume.
eng::Prefab PowerUpTemplate(PowerUpType type, float duration);
/// The fire-trail patch laid by FastWurst characters.
eng::Prefab FireTrailTemplate();
