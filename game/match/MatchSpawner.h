#pragma once
/// The spawner of a match: the local player on a random spawn point of the stage, the bots (how many, where,
/// names, flags, colours and skins), and the character counts of both modes. A part of the match manager, which
/// owns it and keeps the scene references it reads.
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

class GManager;
class PlayerState;

class MatchSpawner {
 public:
  explicit MatchSpawner(GManager& gm);

  /// Spawns the local player on a random spawn point and hands it to the camera.
  void SpawnPlayer();
  /// Spawns the bots with names, flags, colours and skins, then traces the match start.
  void SpawnAi();
  /// Draws the manager's sampler until a point lies at least 10 units from `localPos`.
  eng::Vec3 FindBotSpawnPoint(const eng::Vec3& localPos);
  /// "PlayerAmount" truncated in regular mode; the arena's own count in arena mode.
  int PlayerTotalForGameMode();
  /// "PlayerAmount" truncated.
  int PlayerTotalRegular() const;
  /// The arena's difficulty by "ArenaLevelReached" (stored in DataHolder, clock into the manager's arenaTimeLeft)
  /// and a count drawn from its character range, the player included.
  int PlayerTotalArena();

  /// The bots spawned by the last SpawnAi, in spawn order.
  const std::vector<eng::Ref<PlayerState>>& SpawnedBots() const { return spawnedBots_; }

 private:
  GManager& gm_;
  std::vector<eng::Ref<PlayerState>> spawnedBots_;
};
