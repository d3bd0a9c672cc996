#pragma once
/// The authored lists the match manager draws from when it spawns characters: bot names, country flags and
/// character colours (content/bot_names.json, flags.json, player_colors.json).
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

/// Names given to bots; a match never gives one name twice.
struct BotNamesConfig {
  static constexpr const char* kFileName = "bot_names.json";
  std::vector<std::string> botNames;
  /// Loads and checks the list (at least 12 distinct, non-empty names); a fault names the file and entry.
  static BotNamesConfig Load(const std::string& fileName = kFileName);
};

/// One flag as authored: a country code and its stripes.
struct FlagDef {
  std::string code;
  bool horizontal = false;
  std::vector<eng::Color> colors;
};

/// Flag sprites shown beside the bots' names.
struct CountryFlags {
  static constexpr const char* kFileName = "flags.json";
  std::vector<FlagDef> defs;
  /// A sprite per flag (a small striped texture); empty in runs without a renderer until MakeSprites is called.
  std::vector<std::shared_ptr<eng::Sprite>> flags;
  /// Loads and checks the list (at least one flag, 1 to 8 colours each).
  static CountryFlags Load(const std::string& fileName = kFileName);
  /// Builds `flags` from `defs` (textures are created lazily by the renderer, so this works headless too).
  void MakeSprites();
};

/// Character colours: entry 0 is the player's, entry i the i-th bot's, entry 5 the tutorial boss's.
struct PlayerColorConfig {
  static constexpr const char* kFileName = "player_colors.json";
  std::vector<eng::Color> playerColors;
  /// Loads and checks the list (at least 6 colours, written "#RRGGBB").
  static PlayerColorConfig Load(const std::string& fileName = kFileName);
};

/// How many loads of the three lists were answered without reading the file's content again (each list is kept
/// per file path and served while the file holds the same text).
size_t MatchConfigLoadsServedFromMemory();
