/*
 * Keeps a limited number of power-ups in play. StartSpawning fills the pool of points and starts
 * the clock; Update then spawns once the interval has passed and the limit leaves room, while
 * RequestPowerUpSpawn adds power-ups outside that rhythm. Both routes draw a kind, build it from
 * its template and hand it to Track, which links the collectable back to this spawner. On a
 * pick-up the collectable calls OnPowerUpCollected and, if it came from a pool point,
 * ReturnPowerUpSpawnPositionToPool.
 */
#include "game/characters/PowerUpSpawner.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMesh.h"
#include "game/characters/PowerUps.h"
#include "game/core/ArenaDifficulty.h"
#include "game/core/DataHolder.h"
#include "game/core/GameLogic.h"
#include "game/core/MatchTrace.h"

const DifficultySettings& PowerUpSpawner::Settings() const {
  if (difficulty) return difficulty();
  // The fallback is static because a reference to it is returned.
  static const DifficultySettings kNone{};
  DataHolder* holder = DataHolder::Instance.get();
  return holder ? holder->currentDiffSetting : kNone;
}

void PowerUpSpawner::StartSpawning() {
  currentActivePowerUps.clear();
  spawnPositions.clear();
  if (stageSpawnPoints)
    for (eng::Transform* t : stageSpawnPoints()) {
      KeepOnNavMesh(t);
      spawnPositions.emplace_back(t);
    }
  // In list mode an empty pool yields no spawns, so a stage without points uses sampled mesh
  // positions instead.
  if (spawnPositions.empty()) useSpawnList = false;
  shouldSpawn = true;
  powerUpSpawnTimer = 0.0f;
  eng::log::Info("PowerUpSpawner: spawning ({} pool points, at most {} at once, one every {} s)", spawnPositions.size(),
                 Settings().powerUpsCount, Settings().powerUpRespawnTime);
}

void PowerUpSpawner::KeepOnNavMesh(eng::Transform* point) {
  if (!point || !eng::NavMesh::CalculateBounds()) return;  // no mesh built: nothing to compare with
  const eng::Vec3 at = point->position();
  // Two searches: a hit within the small tolerance leaves the point alone, and otherwise the wide
  // search supplies the new place. A point with no mesh in that range stays where it is.
  if (eng::NavMesh::SamplePosition(at, kOnMeshTolerance)) return;
  const auto nearest = eng::NavMesh::SamplePosition(at, kSnapSearchDistance);
  if (!nearest) return;
  // Where a character can reach it, at the height power-ups float above the floor.
  const eng::Vec3 to = nearest->position + eng::Vec3(0, yOffset, 0);
  point->SetPosition(to);
  eng::log::Warn(
      "PowerUpSpawner: power-up point '{}' at ({:.1f}, {:.1f}, {:.1f}) is off the navigation mesh; moved to "
      "({:.1f}, {:.1f}, {:.1f})",
      point->gameObject()->name(), at.x, at.y, at.z, to.x, to.y, to.z);
}

int PowerUpSpawner::ActiveCount() const {
  // Skips objects already destroyed, so the count holds even before Track or OnPowerUpCollected
  // prunes the list.
  return static_cast<int>(std::count_if(currentActivePowerUps.begin(), currentActivePowerUps.end(),
                                        [](const eng::Ref<eng::GameObject>& g) { return g && !g->destroyed(); }));
}

void PowerUpSpawner::Update() {
  if (!shouldSpawn) return;
  powerUpSpawnTimer += eng::Time::deltaTime();
  const DifficultySettings& s = Settings();
  // The timer keeps running while the stage is full, so a pick-up after a long wait can be
  // followed by a spawn at the next update.
  if (!(powerUpSpawnTimer > s.powerUpRespawnTime) || ActiveCount() >= s.powerUpsCount) return;
  if (useSpawnList) {
    // Points whose scene object is gone (a stage rebuilt) are dropped from the pool.
    std::erase_if(spawnPositions, [](const eng::Ref<eng::Transform>& t) { return !t; });
    if (!spawnPositions.empty()) {
      // The result indexes the pool directly, which relies on RandomRange excluding its upper
      // bound.
      const int i = GameLogic::RandomRange(0, static_cast<int>(spawnPositions.size()));
      eng::Transform* point = spawnPositions[static_cast<size_t>(i)].get();
      // Taken out of the pool while occupied, so a later draw does not stack a second power-up on
      // the same point.
      spawnPositions.erase(spawnPositions.begin() + i);
      SpawnPowerUp(point);
    }
  } else {
    SpawnPowerUp(meshPointSampler ? meshPointSampler(30.0f) : eng::Vec3(0));
  }
  // Also reset when the pool was empty, so the next attempt comes a full interval later.
  powerUpSpawnTimer = 0.0f;
}

void PowerUpSpawner::RequestPowerUpSpawn(eng::Vec3 targetPos, bool isMandatory) {
  if (!shouldSpawn) return;
  // Being mandatory lifts the limit but not the need for a running spawner. Requests leave the
  // timer alone, yet what they spawn counts toward the limit that Update checks.
  if (!isMandatory && ActiveCount() >= Settings().powerUpsCount) return;
  SpawnPowerUp(radiusSampler ? radiusSampler(targetPos, 10.0f) : targetPos);
}

PowerUpType PowerUpSpawner::GetPowerUpType() const {
  const DifficultySettings& s = Settings();
  // With fast and helicopter allowed the list holds two kinds and the draw picks index 0 or 1, so
  // disallowed kinds take no share of the draws.
  std::vector<PowerUpType> candidates;
  if (s.powerUpUsedFast) candidates.push_back(PowerUpType::FastWurst);
  if (s.powerUpUsedIron) candidates.push_back(PowerUpType::IronWeeny);
  if (s.powerUpUsedHelicopter) candidates.push_back(PowerUpType::Helicopter);
  if (candidates.empty()) return PowerUpType::FastWurst;
  return candidates[static_cast<size_t>(GameLogic::RandomRange(0, static_cast<int>(candidates.size())))];
}

eng::GameObject* PowerUpSpawner::CreatePowerUp(PowerUpType powerUpType, eng::Vec3 pos) {
  for (const PowerUpPrefab& t : powerUpPrefabs)
    if (t.type == powerUpType && t.prefab) return eng::Instantiate(t.prefab, pos, eng::Quat(1, 0, 0, 0));
  eng::log::Warn("PowerUpSpawner: no template for {}", EnumName(powerUpType));
  return nullptr;
}

void PowerUpSpawner::Track(eng::GameObject* made, eng::Transform* spawnPosition) {
  if (!made) return;
  if (PowerUpCollectable* c = made->GetComponent<PowerUpCollectable>()) {
    c->InjectController(this);
    if (spawnPosition) c->AddSpawnPointReference(spawnPosition);
  }
  // Dead entries are pruned before the new one is added, which keeps the list from growing over a
  // long match. The count in the trace below therefore includes the new power-up.
  std::erase_if(currentActivePowerUps, [](const eng::Ref<eng::GameObject>& g) { return !g || g->destroyed(); });
  currentActivePowerUps.emplace_back(made);
  const eng::Vec3 p = made->transform()->position();
  const PowerUpCollectable* c = made->GetComponent<PowerUpCollectable>();
  MatchTrace::Emit("powerup_spawn", {{"type", c ? std::string(EnumName(c->type)) : std::string()},
                                     {"position", {p.x, p.y, p.z}},
                                     {"on_stage", ActiveCount()}});
}

void PowerUpSpawner::SpawnPowerUp(eng::Vec3 pos) {
  const PowerUpType type = GetPowerUpType();
  Track(CreatePowerUp(type, eng::Vec3(pos.x, pos.y + yOffset, pos.z)), nullptr);
}

void PowerUpSpawner::SpawnPowerUp(eng::Transform* spawnPosition) {
  if (!spawnPosition) return;
  const PowerUpType type = GetPowerUpType();
  // No yOffset here, unlike the overload above: a pool point already stands at its floating
  // height, and KeepOnNavMesh adds the offset when it moves one.
  Track(CreatePowerUp(type, spawnPosition->position()), spawnPosition);
}

void PowerUpSpawner::OnPowerUpCollected(PowerUpCollectable* powerUpCollectable) {
  if (!powerUpCollectable) return;
  eng::GameObject* g = powerUpCollectable->gameObject();
  // Compared by object as well, since Collect calls this before it destroys the power-up.
  std::erase_if(currentActivePowerUps,
                [g](const eng::Ref<eng::GameObject>& r) { return !r || r.get() == g || r->destroyed(); });
}

void PowerUpSpawner::ReturnPowerUpSpawnPositionToPool(eng::Transform* spawnPos) {
  if (!spawnPos) return;
  StartRoutine(ReturnAfter(eng::Ref<eng::Transform>(spawnPos), kReturnDelay));
}

// Holds a Ref rather than a raw pointer because the point may disappear during the wait; it is
// tested again before it rejoins the pool.
eng::Routine PowerUpSpawner::ReturnAfter(eng::Ref<eng::Transform> point, float seconds) {
  co_await eng::WaitForSeconds{seconds};
  if (point) spawnPositions.push_back(point);
}
