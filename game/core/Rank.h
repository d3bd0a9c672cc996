#pragma once
/// The player's ranks: ten titles with an emblem and the counted wins needed to leave each, loaded from
/// content/ranks.json, and the stored rank and its counter ("PlayerRank", "MatchesPlayed").
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

namespace eng {
class ContentFile;
}

/// How a rank's emblem is drawn: an outline shape, its fill and rim colours, and the marks on it.
struct RankEmblem {
  /// "circle", "shield", "hexagon", "diamond", "star" or "burst".
  std::string shape = "circle";
  eng::Color fill = eng::Color(0.8f, 0.6f, 0.4f);
  eng::Color rim = eng::Color(0.4f, 0.3f, 0.2f);
  /// "chevron", "star" or "crown", drawn `marks` times (1 to 3).
  std::string mark = "chevron";
  int marks = 1;
  /// A small crown over the marks.
  bool crown = false;
};

class Rank {
 public:
  std::string title;
  /// The emblem picture (drawn by the screens from `emblem`).
  std::shared_ptr<eng::Sprite> titleSprite;
  /// Counted wins needed to leave this rank.
  int rankUpAmount = 1;
  RankEmblem emblem;
};

class PlayerRanks {
 public:
  /// Ranks 0 to 9.
  static constexpr int kRankCount = 10;
  static constexpr int kLastRank = kRankCount - 1;
  static constexpr const char* kFileName = "ranks.json";

  /// Indexed by rank number; at least ten entries.
  std::vector<Rank> ranks;

  /// Reads {"ranks": [...]}; fewer than ten ranks, a `rankUpAmount` below 1 or an unknown emblem shape or mark is a
  /// ContentError naming the file and the entry.
  static PlayerRanks FromContent(const eng::ContentFile& file);
  static PlayerRanks Parse(const std::string& name, const std::string& text);
  static PlayerRanks Load(const std::string& fileName = kFileName);
  /// The ranks of content/ranks.json, loaded once per process.
  static std::shared_ptr<PlayerRanks> Asset();
  /// Forgets the process-wide ranks (the next Asset() reads the file again).
  static void UnloadAsset();
};

namespace RankProgress {

inline constexpr const char* kRankKey = "PlayerRank";
inline constexpr const char* kMatchesKey = "MatchesPlayed";

/// The stored rank number: 0 when absent or not a whole number, clamped to 0..9 otherwise (each fallback logged
/// once).
int StoredRank();
/// The wins counted towards the next rank (0 when absent, not a whole number or negative).
int StoredMatchesPlayed();

}  // namespace RankProgress
