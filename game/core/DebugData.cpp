/*
 * Turns settings content into three checked dictionaries and keeps one shared copy for the
 * process. Load and Parse both end in FromContent, which reads each section with a function that
 * checks type and range, then insists on the required keys. An error leaves by exception before
 * Asset has stored anything, so the shared pointer stays empty and the next call tries again.
 */
#include "game/core/DebugData.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/platform/Content.h"

namespace {

// V is the value type of the dictionary. The reader gets the key as well as the value, because the
// allowed range depends on the key.
template <class V, class Read>
SettingsDictionary<V> ReadDictionary(const eng::ContentValue& root, const std::string& file, const std::string& name,
                                     const std::vector<std::string>& required, Read read) {
  SettingsDictionary<V> dict(file, name);
  eng::ContentValue section = root.Object(name);
  // Every authored entry must have the dictionary's type, also those the game does not read yet: a typo in a
  // value should not wait for the day a reader appears.
  for (const std::string& key : section.Keys()) dict.Set(key, read(key, section.Get(key)));
  // Runs after all present entries are read, so a bad value is reported before a missing key. Get
  // is called only for the error it throws; its result is not used.
  for (const std::string& key : required)
    if (!dict.Contains(key)) section.Get(key);  // throws "file: name."key": missing"
  return dict;
}

// The static is created on the first call, so it does not depend on the initialization order of
// other globals. It is returned by reference because Asset fills and UnloadAsset empties this same
// pointer.
std::shared_ptr<DebugData>& SharedAsset() {
  static std::shared_ptr<DebugData> asset;
  return asset;
}

}  // namespace

// The lists fill RequiredKeys by position: numbers, arena numbers, switches. Spelling must match
// the content exactly, as "GrowthIncrement MK" and the arena's "GrowthIncrement" are different
// keys. Each number key here also has an entry in RangeOf; one added only here would be required
// but not bounded.
const DebugData::RequiredKeys& DebugData::Required() {
  static const RequiredKeys keys{
      {"AttackCooldown",
       "AttackRadius",
       "BasePlumboMass",
       "BloodSplatterLifetime",
       "DeathZoom",
       "FOVIncrement",
       "GrowthIncrement MK",
       "HitPower",
       "HitPowerIncrement",
       "HitPowerMax",
       "InitialSize",
       "JoyStickSize",
       "JoystickMagnitude",
       "JoystickSensitivity",
       "LevelsNeededForArena",
       "LobbyCamFOV MK",
       "MassIncrement",
       "MatchCamFOV MK",
       "MaxFOV",
       "MaxGrowthSize MK",
       "MaxSpeed",
       "PlayerAmount",
       "PlayerAmountArena",
       "RagdollTimer"},
      {"FOVIncrement", "GrowthIncrement", "HitPowerIncrement", "MassIncrement", "MatchCamFOV", "MaxFOV",
       "MaxGrowthSize", "PlayerAmountSmallArena", "PlayerAmountMediumArena", "PlayerAmountBigArena"},
      {"ActiveFPSCounter", "AutoAttack", "DisableMatchUI", "JoystickVisibility", "LayoutSwitching", "MovableJoystick",
       "NoBlood", "SkinsUnlocked"},
  };
  return keys;
}

const DebugData::Range* DebugData::RangeOf(bool arena, const std::string& key) {
  // Wide enough for any sensible tuning (three times smaller or larger than the shipped values and more), narrow
  // enough that a match still starts, plays and ends: no count below two characters, no negative sizes, powers or
  // times, fields of view inside (0, 180) degrees.
  static const std::map<std::string, Range> floats{
      {"AttackCooldown", {0.0f, 60.0f}},
      {"AttackRadius", {0.01f, 50.0f}},
      {"BasePlumboMass", {0.01f, 1000.0f}},
      {"BloodSplatterLifetime", {0.0f, 600.0f}},
      {"DeathZoom", {1.0f, 179.0f}},
      {"FOVIncrement", {0.0f, 90.0f}},
      {"GrowthIncrement MK", {0.0f, 10.0f}},
      {"HitPower", {0.01f, 1000.0f}},
      {"HitPowerIncrement", {0.0f, 1000.0f}},
      {"HitPowerMax", {0.01f, 10000.0f}},
      {"InitialSize", {0.05f, 5.0f}},
      {"JoyStickSize", {0.01f, 20.0f}},
      {"JoystickMagnitude", {0.001f, 10000.0f}},
      {"JoystickSensitivity", {0.0f, 10000.0f}},
      {"LevelsNeededForArena", {0.0f, 10000.0f}},
      {"LobbyCamFOV MK", {1.0f, 179.0f}},
      {"MassIncrement", {0.0f, 1000.0f}},
      {"MatchCamFOV MK", {1.0f, 179.0f}},
      {"MaxFOV", {1.0f, 179.0f}},
      {"MaxGrowthSize MK", {0.05f, 50.0f}},
      {"MaxSpeed", {0.01f, 1000.0f}},
      {"PlayerAmount", {2.0f, 64.0f}},
      {"PlayerAmountArena", {2.0f, 100.0f}},
      {"RagdollTimer", {0.0f, 600.0f}},
  };
  static const std::map<std::string, Range> arenas{
      {"FOVIncrement", {0.0f, 90.0f}},
      {"GrowthIncrement", {0.0f, 10.0f}},
      {"HitPowerIncrement", {0.0f, 1000.0f}},
      {"MassIncrement", {0.0f, 1000.0f}},
      {"MatchCamFOV", {1.0f, 179.0f}},
      {"MaxFOV", {1.0f, 179.0f}},
      {"MaxGrowthSize", {0.05f, 50.0f}},
      {"PlayerAmountSmallArena", {2.0f, 100.0f}},
      {"PlayerAmountMediumArena", {2.0f, 100.0f}},
      {"PlayerAmountBigArena", {2.0f, 100.0f}},
  };
  // The two tables are kept apart because the same key may mean different things in each.
  // "MaxGrowthSize" gives 0.05 to 50 with `arena` true and nullptr with it false, where the key is
  // "MaxGrowthSize MK". The returned pointer stays valid, since the maps are static and never
  // change.
  const auto& table = arena ? arenas : floats;
  auto it = table.find(key);
  return it == table.end() ? nullptr : &it->second;
}

DebugData DebugData::FromContent(const eng::ContentFile& file) {
  const eng::ContentValue root = file.root();
  if (!root.isObject()) root.Fail("expected an object with the three settings dictionaries");
  const RequiredKeys& req = Required();
  // Builds a reader bound to one range table. The inner lambda captures `arena` by value because
  // it is used after this outer call has returned.
  auto numberIn = [](bool arena) {
    return [arena](const std::string& key, const eng::ContentValue& v) {
      const Range* r = RangeOf(arena, key);
      return r ? v.AsFloat(r->min, r->max) : v.AsFloat();
    };
  };
  auto number = numberIn(false);
  auto arenaNumber = numberIn(true);
  // Switches have no range, so the key is ignored; the parameter is there to fit the call in
  // ReadDictionary.
  auto flag = [](const std::string&, const eng::ContentValue& v) { return v.AsBool(); };
  DebugData data;
  data.debugFloatSettings = ReadDictionary<float>(root, file.name(), "debugFloatSettings", req.floatKeys, number);
  data.debugArenaSettings = ReadDictionary<float>(root, file.name(), "debugArenaSettings", req.arenaKeys, arenaNumber);
  data.debugBoolSettings = ReadDictionary<bool>(root, file.name(), "debugBoolSettings", req.boolKeys, flag);
  return data;
}

// Neither Parse nor Load touches the shared asset, so a test file can be read without changing
// what Asset returns.
DebugData DebugData::Parse(const std::string& name, const std::string& text) {
  return FromContent(eng::Content::Parse(name, text));
}

DebugData DebugData::Load(const std::string& fileName) { return FromContent(eng::Content::Load(fileName)); }

std::shared_ptr<DebugData> DebugData::Asset() {
  auto& asset = SharedAsset();
  if (!asset) {
    asset = std::make_shared<DebugData>(Load());
    eng::log::Info("DebugData: loaded {} ({} numbers, {} arena numbers, {} switches)", kFileName,
                   asset->debugFloatSettings.size(), asset->debugArenaSettings.size(), asset->debugBoolSettings.size());
  }
  return asset;
}

// Drops only the shared reference. A caller still holding the pointer from Asset keeps the old
// settings, while the next Asset call builds a separate object.
void DebugData::UnloadAsset() { SharedAsset().reset(); }
