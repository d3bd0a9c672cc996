// The enumerations' numbers are stored in preferences and content, so they must never shift.
#include <gtest/gtest.h>

#include "game/core/Enums.h"

namespace {

// Pins the listed enumerations to fixed names and numbers. NamesInValueOrder walks from 0 up to
// EnumCount and collects the EnumName of each number, so a single vector comparison catches an
// enumerator that was renamed, moved, added or removed. The separate casts tie an enumerator
// itself to its number. The second test takes numbers and names that match no enumerator and
// expects a marked answer.
template <class E>
std::vector<std::string> NamesInValueOrder() {
  // Checked at compile time for each E the tests use, so an enumeration given a narrower
  // underlying type fails to build.
  static_assert(sizeof(E) == 4, "stored enumerations are 32-bit");
  std::vector<std::string> out;
  for (int i = 0; i < EnumCount<E>(); ++i) out.emplace_back(EnumName(static_cast<E>(i)));
  return out;
}

TEST(Enums, ValuesAndNamesAreFixed) {
  using V = std::vector<std::string>;
  EXPECT_EQ(NamesInValueOrder<PlumboType>(),
            (V{"Plumbo", "Sharky", "Banana", "Popstar", "Crafter", "President", "Baller", "Brute", "IceQueen", "MrPoo",
               "SeaCaptain", "Jester", "Buccaneer"}));
  // Thirteen names counted from 0 put the last one at 12. The list above sees only what EnumName
  // returns, while this cast checks the enumerator directly.
  EXPECT_EQ(static_cast<int>(PlumboType::Buccaneer), 12);
  EXPECT_EQ(NamesInValueOrder<StageTheme>(),
            (V{"Kitchen", "Garden", "Laboratory", "Farm", "Factory", "Pirate", "Arena"}));
  EXPECT_EQ(static_cast<int>(StageTheme::Arena), 6);
  EXPECT_EQ(NamesInValueOrder<DeathCause>(), (V{"Fall", "Trap", "Burned", "Drowned", "Lasered"}));
  EXPECT_EQ(static_cast<int>(DeathCause::Lasered), 4);
  EXPECT_EQ(NamesInValueOrder<TrapTypes>(),
            (V{"CatSlice", "HorizontalSlice", "VerticalSlice", "Smash", "Burn", "Laser"}));
  EXPECT_EQ(static_cast<int>(TrapTypes::Laser), 5);
  EXPECT_EQ(NamesInValueOrder<KillEffect>(), (V{"fall", "water", "acid"}));
  EXPECT_EQ(static_cast<int>(KillEffect::acid), 2);
  EXPECT_EQ(NamesInValueOrder<PowerUpType>(), (V{"Helicopter", "FastWurst", "IronWeeny"}));
  EXPECT_EQ(NamesInValueOrder<TutorialStage>(), (V{"NotTutorial", "Start", "BossStage", "Finished"}));
  EXPECT_EQ(static_cast<int>(TutorialStage::Finished), 3);
  EXPECT_EQ(NamesInValueOrder<AiState>(),
            (V{"Wander", "Pursue", "Flee", "HuntPlayer", "Stand", "OnBoarding", "OnBoardingPursue"}));
  EXPECT_EQ(static_cast<int>(AiState::OnBoardingPursue), 6);
  EXPECT_EQ(NamesInValueOrder<MouthState>(), (V{"Closed", "Open", "Wide"}));
  EXPECT_EQ(NamesInValueOrder<UnlockType>(), (V{"LevelsWon", "KillsCount"}));
  EXPECT_EQ(NamesInValueOrder<GameDifficulty>(), (V{"noob", "easy", "medium", "hard", "extreme"}));
  EXPECT_EQ(static_cast<int>(GameDifficulty::extreme), 4);
  EXPECT_EQ(NamesInValueOrder<GameMode>(), (V{"Regular", "Arena"}));
  EXPECT_EQ(static_cast<int>(GameMode::Arena), 1);
  EXPECT_EQ(NamesInValueOrder<MissionStartType>(), (V{"New", "AfterRevive", "Replay"}));
  EXPECT_EQ(static_cast<int>(MissionStartType::Replay), 2);
}

TEST(Enums, NumbersFromOutsideAreChecked) {
  // 13 is one past Buccaneer and -1 lies below the first value, so both edges of the range must
  // give "?".
  EXPECT_EQ(EnumName(static_cast<PlumboType>(13)), "?");
  EXPECT_EQ(EnumName(static_cast<PlumboType>(-1)), "?");
  EXPECT_TRUE(IsEnumValue<PlumboType>(12));
  EXPECT_FALSE(IsEnumValue<PlumboType>(13));
  EXPECT_FALSE(IsEnumValue<VarKey>(-1));
  EXPECT_EQ(EnumFromName<GameDifficulty>("hard"), GameDifficulty::hard);
  // Matching is case-sensitive: "hard" is found, "Hard" gives nullopt, and a caller has to handle
  // that result.
  EXPECT_EQ(EnumFromName<GameDifficulty>("Hard"), std::nullopt);
}

}  // namespace
