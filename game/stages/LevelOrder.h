#pragma once
/// The regular level order over themes and layouts, and the arithmetic of moving through it in loops.
#include <string>
#include <utility>
#include <vector>

#include "game/core/Enums.h"

/// One entry of the level order: a theme and the name of one of its layout templates.
struct StageInformation {
  StageTheme theme = StageTheme::Kitchen;
  std::string stageName;
  bool operator==(const StageInformation&) const = default;
};

/// The persisted position in the level order.
struct LevelProgress {
  int stageIndex = 0;     // position in the order ("CurrentStage")
  int loops = 0;          // completed passes through the order ("Loops")
  int stagesCleared = 0;  // regular levels won ("DifficultyFactor")
  int layoutIndex = 1;    // layout group 1 to 4 ("LayoutGroupIndex")
  bool operator==(const LevelProgress&) const = default;
};

/// Layout names of one theme, in authored order.
using ThemeLayouts = std::pair<StageTheme, std::vector<std::string>>;

/// Interleaves the themes: the first layout of every theme in authored order, then every second
/// layout, and so on, skipping themes that have run out.
std::vector<StageInformation> BuildLevelOrder(const std::vector<ThemeLayouts>& themes);

/// A stored position beyond the order (the order got shorter) plays its last entry.
int ClampStageIndex(int storedIndex, int stageCount);

/// The progress after winning the level at `p`: the next entry, or the first entry of a new loop
/// with the next layout group.
LevelProgress AdvanceLevel(LevelProgress p, int stageCount);

/// The progress of level `level` (1-based), as repeated wins from level 1 produce it.
LevelProgress LevelJump(int level, int stageCount);
