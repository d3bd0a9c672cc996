#pragma once
/// The progress a run asks to start from (--level, --tutorial, --arena), written to the preference store
/// before the game scene reads it.
#include <string>

/// Writes the four progress variables of regular level `level` (1-based) with the level-jump mapping over
/// an order of `stageCount` entries, and marks the tutorial cleared. Throws std::invalid_argument for a level
/// below 1 or an empty order.
void ApplyStartLevel(int level, int stageCount);
/// Stores the tutorial as cleared ("PlayedOB" and "ClearedOB" = "True").
void MarkTutorialCleared();
/// Stores the tutorial as never played ("PlayedOB" = "False", no "ClearedOB").
void ResetTutorial();
/// Tutorial cleared and the arena unlocked and entered ("ArenaUnlocked" = 2).
void PrepareArenaStart();
