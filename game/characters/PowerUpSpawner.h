#pragma once
/// The arena's power-up spawner (beside the match manager): at most the difficulty's number of power-ups lie on
/// the stage at once, a new one every powerUpRespawnTime seconds, on the stage's power-up points (a pool they
/// return to 2 s after a pick-up) or on random points of the navigation mesh; respawns ask for one nearby.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/core/Enums.h"

struct DifficultySettings;
class PowerUpCollectable;

/// A power-up template and the kind its collectable carries.
struct PowerUpPrefab {
  PowerUpType type = PowerUpType::FastWurst;
  eng::Prefab prefab;
};

class PowerUpSpawner : public eng::Component {
 public:
  /// Authored; no behaviour uses it.
  eng::Ref<eng::GameObject> puSpawnHolder;
  /// One power-up template per kind.
  std::vector<PowerUpPrefab> powerUpPrefabs;
  /// The pool of free spawn points.
  std::vector<eng::Ref<eng::Transform>> spawnPositions;
  /// Spawn at pool points rather than at random mesh points.
  bool useSpawnList = true;
  /// The spawner is running.
  bool shouldSpawn = false;
  /// Seconds since the last spawn.
  float powerUpSpawnTimer = 0.0f;
  /// The fire trail laid by FastWurst characters.
  eng::Prefab fireTrail;
  /// Power-ups lying on the stage.
  std::vector<eng::Ref<eng::GameObject>> currentActivePowerUps;
  /// Height added above random mesh points.
  float yOffset = 1.0f;

  /// The current stage's power-up spawn points (set by the match manager).
  std::function<std::vector<eng::Transform*>()> stageSpawnPoints;
  /// A random walkable point, searched within the given distance (set by the match: the navigation sampler).
  std::function<eng::Vec3(float)> meshPointSampler;
  /// The walkable point nearest to a random point within the given radius of a position (set by the match).
  std::function<eng::Vec3(eng::Vec3, float)> radiusSampler;
  /// The difficulty read for timing and kinds; DataHolder's current arena difficulty unless set (tests).
  std::function<const DifficultySettings&()> difficulty;

  /// Seconds before a collected power-up's pool point is free again.
  static constexpr float kReturnDelay = 2.0f;
  /// A pool point this close to the navigation mesh counts as on it.
  static constexpr float kOnMeshTolerance = 2.0f;
  /// How far a point off the mesh looks for the nearest mesh point.
  static constexpr float kSnapSearchDistance = 60.0f;

  /// Starts (or restarts) spawning with a fresh pool from the stage and an empty stage.
  void StartSpawning();
  /// A power-up near a respawn point: mandatory ones may exceed the stage's limit.
  void RequestPowerUpSpawn(eng::Vec3 targetPos, bool isMandatory);
  /// A power-up of a drawn kind at `pos` raised by yOffset.
  void SpawnPowerUp(eng::Vec3 pos);
  /// A power-up of a drawn kind exactly at the pool point `spawnPosition`.
  void SpawnPowerUp(eng::Transform* spawnPosition);
  /// The first template of `powerUpType` made at `pos`, or null without one.
  eng::GameObject* CreatePowerUp(PowerUpType powerUpType, eng::Vec3 pos);
  /// One of the kinds the difficulty allows (FastWurst, IronWeeny, Helicopter order), FastWurst when none.
  PowerUpType GetPowerUpType() const;
  /// A collectable was picked up: it leaves the stage's list.
  void OnPowerUpCollected(PowerUpCollectable* powerUpCollectable);
  /// `spawnPos` rejoins the pool kReturnDelay seconds from now.
  void ReturnPowerUpSpawnPositionToPool(eng::Transform* spawnPos);

  /// A pool point off the navigation mesh moves to the nearest mesh point (raised by yOffset), with a warning:
  /// a power-up there could never be reached.
  void KeepOnNavMesh(eng::Transform* point);
  /// Power-ups on the stage (those not yet collected or destroyed).
  int ActiveCount() const;

  void Update() override;

 private:
  const DifficultySettings& Settings() const;
  eng::Routine ReturnAfter(eng::Ref<eng::Transform> point, float seconds);
  void Track(eng::GameObject* made, eng::Transform* spawnPosition);
};
