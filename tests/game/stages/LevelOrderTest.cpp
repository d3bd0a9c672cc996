/*
 * Checks how stages are put in order and how progress moves through them. Themes take turns giving
 * one layout each, a stored index is forced into the resulting order, and each win steps the index
 * until it wraps, which counts a loop and moves to another layout group. The last test holds the
 * direct jump to a level to the same result as winning up to it.
 */
#include <gtest/gtest.h>

#include "game/stages/LevelOrder.h"

TEST(LevelOrder, InterleavesThemesOfUnequalSize) {
  auto order = BuildLevelOrder({{StageTheme::Kitchen, {"K1", "K2", "K3"}}, {StageTheme::Garden, {"G1", "G2"}}});
  std::vector<std::string> names;
  for (auto& e : order) names.push_back(e.stageName);
  EXPECT_EQ(names, (std::vector<std::string>{"K1", "G1", "K2", "G2", "K3"}));
  EXPECT_EQ(order[1].theme, StageTheme::Garden);
  EXPECT_EQ(order[4].theme, StageTheme::Kitchen);
}

TEST(LevelOrder, ThemeWithoutLayoutsIsSkipped) {
  auto order = BuildLevelOrder({{StageTheme::Farm, {}}, {StageTheme::Pirate, {"P1", "P2"}}});
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], (StageInformation{StageTheme::Pirate, "P1"}));
}

TEST(LevelOrder, StoredIndexIsClampedToTheOrder) {
  EXPECT_EQ(ClampStageIndex(7, 5), 4);
  EXPECT_EQ(ClampStageIndex(4, 5), 4);
  EXPECT_EQ(ClampStageIndex(0, 5), 0);
  EXPECT_EQ(ClampStageIndex(-3, 5), 0) << "a negative stored index must not index the order";
}

TEST(LevelOrder, LayoutGroupAfterEachLoop) {
  const int count = 3;
  LevelProgress p;
  std::vector<int> layoutAfterLoop;
  // Fifteen wins over three stages wrap at wins 3, 6, 9, 12 and 15. The group goes 2, 3, 4 and
  // then back to 1, never 0.
  for (int win = 0; win < count * 5; ++win) {
    p = AdvanceLevel(p, count);
    if (p.stageIndex == 0) layoutAfterLoop.push_back(p.layoutIndex);
  }
  EXPECT_EQ(layoutAfterLoop, (std::vector<int>{2, 3, 4, 1, 2}));
  EXPECT_EQ(p.loops, 5);
  EXPECT_EQ(p.stagesCleared, 15);
}

TEST(LevelOrder, LevelJumpMatchesRepeatedWins) {
  const int count = 18;
  LevelProgress p;  // level 1
  for (int level = 1; level <= 100; ++level) {
    // Level n equals n - 1 wins: level 20 of 18 stages is loop 1, index 1, 19 cleared.
    ASSERT_EQ(LevelJump(level, count), p) << "level " << level;
    EXPECT_EQ(p.stagesCleared, p.loops * count + p.stageIndex);
    p = AdvanceLevel(p, count);
  }
}
