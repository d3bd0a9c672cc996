#include "game/core/DebugData.h"

#include "engine/core/Log.h"
#include "engine/platform/Content.h"

namespace {

template <class V, class Read>
SettingsDictionary<V> ReadDictionary(const eng::ContentValue& root, const std::string& file, const std::string& name,
                                     const std::vector<std::string>& required, Read read) {
  SettingsDictionary<V> dict(file, name);
  eng::ContentValue section = root.Object(name);
  // Every authored entry must have the dictionary's type, also those the game does not read yet: a typo in a
  // value should not wait for the day a reader appears.
  for (const std::string& key : section.Keys()) dict.Set(key, read(section.Get(key)));
  for (const std::string& key : required)
    if (!dict.Contains(key)) section.Get(key);  // throws "file: name."key": missing"
  return dict;
}

std::shared_ptr<DebugData>& SharedAsset() {
  static std::shared_ptr<DebugData> asset;
  return asset;
}

}  // namespace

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

DebugData DebugData::FromContent(const eng::ContentFile& file) {
  const eng::ContentValue root = file.root();
  if (!root.isObject()) root.Fail("expected an object with the three settings dictionaries");
  const RequiredKeys& req = Required();
  auto number = [](const eng::ContentValue& v) { return v.AsFloat(); };
  auto flag = [](const eng::ContentValue& v) { return v.AsBool(); };
  DebugData data;
  data.debugFloatSettings = ReadDictionary<float>(root, file.name(), "debugFloatSettings", req.floatKeys, number);
  data.debugArenaSettings = ReadDictionary<float>(root, file.name(), "debugArenaSettings", req.arenaKeys, number);
  data.debugBoolSettings = ReadDictionary<bool>(root, file.name(), "debugBoolSettings", req.boolKeys, flag);
  return data;
}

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

void DebugData::UnloadAsset() { SharedAsset().reset(); }
