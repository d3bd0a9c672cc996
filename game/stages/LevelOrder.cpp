/*
 * Lays out the stage order and computes progress through it. AdvanceLevel takes one win at a time
 * and LevelJump reaches the same result by division, so their layout formulas must stay in
 * agreement: both give the new loop count modulo 4, plus 1.
 */
#include "game/stages/LevelOrder.h"

#include <algorithm>

std::vector<StageInformation> BuildLevelOrder(const std::vector<ThemeLayouts>& themes) {
  size_t total = 0, longest = 0;
  for (const auto& [theme, layouts] : themes) {
    total += layouts.size();
    longest = std::max(longest, layouts.size());
  }
  std::vector<StageInformation> order;
  order.reserve(total);
  // Layouts A1, A2, A3 and B1 of two themes come out as A1, B1, A2, A3.
  for (size_t i = 0; i < longest && order.size() < total; ++i)
    for (const auto& [theme, layouts] : themes)
      if (layouts.size() > i) order.push_back(StageInformation{theme, layouts[i]});
  return order;
}

int ClampStageIndex(int storedIndex, int stageCount) {
  // Without this check an empty order would yield -1.
  if (stageCount <= 0) return 0;
  return std::min(stageCount - 1, std::max(0, storedIndex));
}

LevelProgress AdvanceLevel(LevelProgress p, int stageCount) {
  p.stagesCleared += 1;
  if (p.stageIndex + 1 < stageCount) {
    p.stageIndex += 1;
  } else {
    // The layout group of the next loop follows the old loop count.
    p.layoutIndex = ((p.loops + 1) % 4) + 1;
    p.stageIndex = 0;
    // Raised after the layout formula, which adds the one itself: leaving loop 3 gives (4 % 4) + 1
    // = 1, and an earlier increment would skip to 2.
    p.loops += 1;
  }
  return p;
}

LevelProgress LevelJump(int level, int stageCount) {
  LevelProgress p;
  // Invalid input gives the default progress, which is that of level 1.
  if (stageCount <= 0 || level < 1) return p;
  // Level 23 with 10 stages has 22 wins behind it: 2 loops, index 2 and layout group 3.
  p.loops = (level - 1) / stageCount;
  p.stageIndex = (level - 1) % stageCount;
  p.stagesCleared = level - 1;
  p.layoutIndex = (p.loops % 4) + 1;
  return p;
}
