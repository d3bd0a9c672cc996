#pragma once
/// The arena difficulty table: ranges of arena levels, each with the difficulty of an arena match at those
/// levels (character count, bot reactions, power-ups, clock). Authored in content/difficulty.json.
#include <map>
#include <string>
#include <vector>

#include "game/core/Enums.h"

namespace eng {
class ContentValue;
}

/// Difficulty of one arena match.
struct DifficultySettings {
  GameDifficulty gameDifficulty = GameDifficulty::noob;
  /// Fewest characters in the match, the player included; at least 4 so the results always rank three.
  int minPlumboCount = 4;
  /// Most characters, included.
  int maxPlumboCount = 4;
  float reactionTime = 0.0f;
  float attackCoolDown = 1.0f;
  int powerUpsCount = 0;
  float powerUpRespawnTime = 10.0f;
  bool powerUpUsedHelicopter = false;
  bool powerUpUsedIron = false;
  bool powerUpUsedFast = false;
  /// Length of the match in seconds.
  float arenaPlayTime = 90.0f;

  bool operator==(const DifficultySettings&) const = default;
};

/// The arena levels levelStart..levelEnd (both included) and their difficulty.
struct DiffRange {
  DifficultySettings difficultySettings;
  int levelStart = 0;
  int levelEnd = 0;
};

class ArenaDifficulty {
 public:
  static constexpr const char* kFileName = "difficulty.json";
  /// Name of the table used unless an experiment picks another.
  static constexpr const char* kDefaultTable = "default";

  std::vector<DiffRange> diffRanges;

  /// The first range, in list order, that covers `level`; the last range when none does; nullptr when the
  /// table is empty.
  const DiffRange* RangeForLevel(int level) const;

  /// Every named table of a difficulty file. The file holds named difficulty records and tables of ranges
  /// that refer to them; a table must not be empty, every record needs minPlumboCount >= 4 and
  /// maxPlumboCount >= minPlumboCount, and every range levelStart <= levelEnd. Faults throw eng::ContentError.
  static std::map<std::string, ArenaDifficulty> ParseTables(const std::string& name, const std::string& text);
  static std::map<std::string, ArenaDifficulty> LoadTables(const std::string& fileName = kFileName);
  /// One table of a file ("default" unless told); a missing table is a content error.
  static ArenaDifficulty Load(const std::string& fileName = kFileName, const std::string& table = kDefaultTable);

 private:
  static std::map<std::string, ArenaDifficulty> FromContent(const eng::ContentValue& root);
};
