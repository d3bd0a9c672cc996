#pragma once
/// The tunable settings asset: numbers of regular matches, numbers that differ in arena matches, and
/// switches, each looked up by a fixed key. Loaded once per process from content/settings.json.
#include <memory>
#include <string>
#include <vector>

#include "game/core/SettingsDictionary.h"

namespace eng {
class ContentFile;
}

class DebugData {
 public:
  /// The file the shipped asset is loaded from, relative to the content folder.
  static constexpr const char* kFileName = "settings.json";

  FloatSettings debugFloatSettings;
  FloatSettings debugArenaSettings;
  BoolSettings debugBoolSettings;

  FloatSettings& DebugFloatSettings() { return debugFloatSettings; }
  FloatSettings& DebugArenaSettings() { return debugArenaSettings; }
  BoolSettings& DebugBoolSettings() { return debugBoolSettings; }
  const FloatSettings& DebugFloatSettings() const { return debugFloatSettings; }
  const FloatSettings& DebugArenaSettings() const { return debugArenaSettings; }
  const BoolSettings& DebugBoolSettings() const { return debugBoolSettings; }

  /// The keys the game reads from each dictionary; the loader insists on every one.
  struct RequiredKeys {
    std::vector<std::string> floatKeys;
    std::vector<std::string> arenaKeys;
    std::vector<std::string> boolKeys;
  };
  static const RequiredKeys& Required();

  /// The valid values of a number, both ends included.
  struct Range {
    float min, max;
  };
  /// The range of a key of the number dictionary (`arena` false) or of the arena dictionary; nullptr for a key
  /// without one (any finite number).
  static const Range* RangeOf(bool arena, const std::string& key);

  /// Builds the asset from a parsed file; throws eng::ContentError naming the file, the dictionary and the key
  /// that is missing, of the wrong type or out of its range.
  static DebugData FromContent(const eng::ContentFile& file);
  /// Parses `text` as the file `name` (fixtures, tools).
  static DebugData Parse(const std::string& name, const std::string& text);
  /// Loads a file from the content folder.
  static DebugData Load(const std::string& fileName = kFileName);

  /// The process-wide asset, loaded from content/settings.json on first use. Run-time writes to it are seen by
  /// every later reader until the program exits and are never written back.
  static std::shared_ptr<DebugData> Asset();
  /// Forgets the process-wide asset so the next Asset() reads the file again (what a restart does).
  static void UnloadAsset();
};
