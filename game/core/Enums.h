#pragma once
/// The game's enumerations, each 32 bits wide with fixed values (stored in preferences and content), and
/// EnumTraits: the names and count of each, for random picks, preference keys and content parsing.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

/// Character skins.
enum class PlumboType : std::int32_t {
  Plumbo = 0,
  Sharky = 1,
  Banana = 2,
  Popstar = 3,
  Crafter = 4,
  President = 5,
  Baller = 6,
  Brute = 7,
  IceQueen = 8,
  MrPoo = 9,
  SeaCaptain = 10,
  Jester = 11,
  Buccaneer = 12,
};

enum class GameMode : std::int32_t { Regular = 0, Arena = 1 };

enum class StageTheme : std::int32_t {
  Kitchen = 0,
  Garden = 1,
  Laboratory = 2,
  Farm = 3,
  Factory = 4,
  Pirate = 5,
  Arena = 6,
};

enum class DeathCause : std::int32_t { Fall = 0, Trap = 1, Burned = 2, Drowned = 3, Lasered = 4 };

enum class TrapTypes : std::int32_t {
  CatSlice = 0,
  HorizontalSlice = 1,
  VerticalSlice = 2,
  Smash = 3,
  Burn = 4,
  Laser = 5,
};

/// What a kill zone looks like when a character falls into it.
enum class KillEffect : std::int32_t { fall = 0, water = 1, acid = 2 };

enum class PowerUpType : std::int32_t { Helicopter = 0, FastWurst = 1, IronWeeny = 2 };

enum class TutorialStage : std::int32_t { NotTutorial = 0, Start = 1, BossStage = 2, Finished = 3 };

enum class AiState : std::int32_t {
  Wander = 0,
  Pursue = 1,
  Flee = 2,
  HuntPlayer = 3,
  Stand = 4,
  OnBoarding = 5,
  OnBoardingPursue = 6,
};

enum class MouthState : std::int32_t { Closed = 0, Open = 1, Wide = 2 };

enum class UnlockType : std::int32_t { LevelsWon = 0, KillsCount = 1 };

/// Descriptive label of an arena difficulty; nothing depends on it.
enum class GameDifficulty : std::int32_t { noob = 0, easy = 1, medium = 2, hard = 3, extreme = 4 };

/// Names the preference key of a persisted variable: the key is the enumerator's name.
enum class VarKey : std::int32_t {
  CurrentStage = 0,
  DifficultyFactor = 1,
  Loops = 2,
  LayoutGroupIndex = 3,
  MinimumArenaRespawnSize = 4,
  SizeReductionFactor = 5,
  ArenaTimeLeft = 6,
  ArenaUnlocked = 7,
};

enum class MissionStartType : std::int32_t { New = 0, AfterRevive = 1, Replay = 2 };

/// Names of an enumeration whose values run from 0 to count - 1, in value order.
template <class E>
struct EnumTraits;

#define PLUMBO_ENUM_NAMES(E, ...)                                                 \
  template <>                                                                     \
  struct EnumTraits<E> {                                                          \
    static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__}); \
  }

PLUMBO_ENUM_NAMES(PlumboType, "Plumbo", "Sharky", "Banana", "Popstar", "Crafter", "President", "Baller", "Brute",
                  "IceQueen", "MrPoo", "SeaCaptain", "Jester", "Buccaneer");
PLUMBO_ENUM_NAMES(GameMode, "Regular", "Arena");
PLUMBO_ENUM_NAMES(StageTheme, "Kitchen", "Garden", "Laboratory", "Farm", "Factory", "Pirate", "Arena");
PLUMBO_ENUM_NAMES(DeathCause, "Fall", "Trap", "Burned", "Drowned", "Lasered");
PLUMBO_ENUM_NAMES(TrapTypes, "CatSlice", "HorizontalSlice", "VerticalSlice", "Smash", "Burn", "Laser");
PLUMBO_ENUM_NAMES(KillEffect, "fall", "water", "acid");
PLUMBO_ENUM_NAMES(PowerUpType, "Helicopter", "FastWurst", "IronWeeny");
PLUMBO_ENUM_NAMES(TutorialStage, "NotTutorial", "Start", "BossStage", "Finished");
PLUMBO_ENUM_NAMES(AiState, "Wander", "Pursue", "Flee", "HuntPlayer", "Stand", "OnBoarding", "OnBoardingPursue");
PLUMBO_ENUM_NAMES(MouthState, "Closed", "Open", "Wide");
PLUMBO_ENUM_NAMES(UnlockType, "LevelsWon", "KillsCount");
PLUMBO_ENUM_NAMES(GameDifficulty, "noob", "easy", "medium", "hard", "extreme");
PLUMBO_ENUM_NAMES(VarKey, "CurrentStage", "DifficultyFactor", "Loops", "LayoutGroupIndex", "MinimumArenaRespawnSize",
                  "SizeReductionFactor", "ArenaTimeLeft", "ArenaUnlocked");
PLUMBO_ENUM_NAMES(MissionStartType, "New", "AfterRevive", "Replay");

#undef PLUMBO_ENUM_NAMES

/// Number of values of E.
template <class E>
constexpr int EnumCount() {
  return static_cast<int>(EnumTraits<E>::names.size());
}

/// The name of a value, or "?" for a value outside the enumeration (e.g. a corrupt stored number).
template <class E>
constexpr std::string_view EnumName(E value) {
  const auto i = static_cast<std::int64_t>(value);
  return i >= 0 && i < EnumCount<E>() ? EnumTraits<E>::names[static_cast<size_t>(i)] : std::string_view("?");
}

/// The value with this name, if there is one.
template <class E>
constexpr std::optional<E> EnumFromName(std::string_view name) {
  for (int i = 0; i < EnumCount<E>(); ++i)
    if (EnumTraits<E>::names[static_cast<size_t>(i)] == name) return static_cast<E>(i);
  return std::nullopt;
}

/// Whether a number read from outside (preferences, content) is a value of E.
template <class E>
constexpr bool IsEnumValue(std::int64_t number) {
  return number >= 0 && number < EnumCount<E>();
}
