/*
 * Turns the stage look JSON into checked values, hands out light settings by theme and writes
 * liquid looks into a material. Each Parse fills a local object and returns it only when every
 * check has passed, so a caller never gets a half-read result. The checks rely on Fail throwing,
 * since the code after them uses the value without testing it again.
 */
#include "game/stages/StageLightSettings.h"

#include <stdexcept>

namespace {

// Three channels leave alpha at the preset 1, so [0.2, 0.4, 0.6] becomes (0.2, 0.4, 0.6, 1). The
// size check also keeps the loop inside the four slots.
eng::Color ReadLightColor(const eng::ContentValue& v) {
  if (!v.isArray() || (v.size() != 3 && v.size() != 4)) v.Fail("a colour is [r, g, b] or [r, g, b, a]");
  float c[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < v.size(); ++i) c[i] = v.At(i).AsFloat(0.0f, 1.0f);
  return eng::Color(c[0], c[1], c[2], c[3]);
}

}  // namespace

// With duplicate themes the earlier entry wins. The returned reference points into the vector, so
// it must not outlive this object or a change to the list.
const LightSetting& StageLightSettings::GetLightSetting(StageTheme stage) const {
  for (const LightSetting& s : lightSettings)
    if (s.stage == stage) return s;
  return lightSettings.at(0);
}

StageLightSettings StageLightSettings::Parse(const eng::ContentValue& root) {
  StageLightSettings out;
  eng::ContentValue list = root.Array("lightSettings");
  if (list.size() == 0) list.Fail("at least one light setting is needed");
  for (const eng::ContentValue& e : list.Elements()) {
    LightSetting s;
    s.name = e.String("name");
    auto theme = EnumFromName<StageTheme>(e.String("stage"));
    if (!theme) e.Get("stage").Fail("unknown theme '" + e.String("stage") + "'");
    s.stage = *theme;
    s.skyLight = ReadLightColor(e.Get("skyLight"));
    s.skylightIntensity = e.Float("skylightIntensity", 0.0f, 4.0f);
    s.fogColor = ReadLightColor(e.Get("fogColor"));
    eng::ContentValue fog = e.Get("fogRange");
    if (!fog.isArray() || fog.size() != 2) fog.Fail("fogRange is [start, end]");
    s.fogRange = eng::Vec2(fog.At(0).AsFloat(0.0f, 10000.0f), fog.At(1).AsFloat(0.0f, 10000.0f));
    // Equal distances fail too: [20, 20] is rejected, [20, 80] passes.
    if (s.fogRange.y <= s.fogRange.x) fog.Fail("the fog must end after it starts");
    eng::ContentValue light = e.Object("light");
    s.lightColor = ReadLightColor(light.Get("color"));
    s.lightIntensity = light.Float("intensity", 0.0f, 8.0f);
    eng::ContentValue euler = light.Get("euler");
    if (!euler.isArray() || euler.size() != 3) euler.Fail("euler is [x, y, z] in degrees");
    s.lightEuler = eng::Vec3(euler.At(0).AsFloat(), euler.At(1).AsFloat(), euler.At(2).AsFloat());
    out.lightSettings.push_back(s);
  }
  return out;
}

// Loading happens on the first call; if it throws, the static stays unset and the next call tries
// again.
std::shared_ptr<const StageLightSettings> StageLightSettings::Shared() {
  static std::shared_ptr<const StageLightSettings> shared =
      std::make_shared<const StageLightSettings>(Parse(eng::Content::Load("stage_lights.json").root()));
  return shared;
}

void LiquidLook::ApplyTo(eng::Material& m) const {
  m.SetColor("_DeepColor", deepColor);
  m.SetColor("_EmissionColor", emission);
  // Four plain numbers travel in the colour's channels, in this fixed order; they may exceed 1, as
  // swellFrequency goes up to 10.
  m.SetColor("_Liquid", eng::Color(swellFrequency, swellSpeed, sheen, rimSoftness));
}

LiquidLook LiquidLook::Parse(const eng::ContentValue& v) {
  LiquidLook l;
  l.deepColor = ReadLightColor(v.Get("deepColor"));
  // Without this key the glow stays at its black default.
  if (v.Has("emission")) l.emission = ReadLightColor(v.Get("emission"));
  l.swellFrequency = v.Float("swellFrequency", 0.0f, 10.0f);
  l.swellSpeed = v.Float("swellSpeed", 0.0f, 10.0f);
  l.sheen = v.Float("sheen", 0.0f, 2.0f);
  l.rimSoftness = v.Float("rimSoftness", 0.0f, 0.5f);
  return l;
}

StageLookData StageLookData::Parse(const eng::ContentValue& root) {
  StageLookData d;
  eng::ContentValue water = root.Object("water");
  d.waterColor = ReadLightColor(water.Get("waterColor"));
  d.waterColorAlt = ReadLightColor(water.Get("waterColorAlt"));
  d.water = LiquidLook::Parse(water);
  eng::ContentValue acid = root.Object("acid");
  d.acidColor = ReadLightColor(acid.Get("color"));
  d.acid = LiquidLook::Parse(acid);
  eng::ContentValue swatch = root.Object("swatch");
  d.swatchTint = ReadLightColor(swatch.Get("tint"));
  d.swatchAltContrast = swatch.Float("altContrast", 0.0f, 0.5f);
  return d;
}
