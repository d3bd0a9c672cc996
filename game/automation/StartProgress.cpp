/*
 * Turns a requested start into PlayerPrefs values: each function sets its keys and then saves,
 * except MarkTutorialCleared, which leaves the saving to its caller.
 */
#include "game/automation/StartProgress.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/stages/LevelOrder.h"

using eng::PlayerPrefs;

void ApplyStartLevel(int level, int stageCount) {
  // Both checks come before the first write, so a refused level leaves the stored progress as it
  // was.
  if (level < 1) throw std::invalid_argument("--level must be 1 or more, got " + std::to_string(level));
  if (stageCount < 1) throw std::invalid_argument("--level needs a level order with at least one stage");
  const LevelProgress p = LevelJump(level, stageCount);
  PlayerPrefs::SetInt("CurrentStage", p.stageIndex);
  PlayerPrefs::SetInt("Loops", p.loops);
  PlayerPrefs::SetInt("DifficultyFactor", p.stagesCleared);
  PlayerPrefs::SetInt("LayoutGroupIndex", p.layoutIndex);
  MarkTutorialCleared();
  PlayerPrefs::Save();
  eng::log::Info("automation: starting at level {} (stage {}, loop {}, layout group {})", level, p.stageIndex, p.loops,
                 p.layoutIndex);
}

void MarkTutorialCleared() {
  PlayerPrefs::SetString("PlayedOB", "True");
  PlayerPrefs::SetString("ClearedOB", "True");
}

void ResetTutorial() {
  PlayerPrefs::SetString("PlayedOB", "False");
  // Removed, not set to "False", so no value from an earlier MarkTutorialCleared is left behind.
  PlayerPrefs::DeleteKey("ClearedOB");
  PlayerPrefs::Save();
}

void PrepareArenaStart() {
  MarkTutorialCleared();
  PlayerPrefs::SetFloat("ArenaUnlocked", 2.0f);
  PlayerPrefs::Save();
}
