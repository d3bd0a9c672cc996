/*
 * Sets up the stage materials and switches them, together with ambient light and fog, between a
 * plain and a coloured look. Each shared material is created once per process, so a change made
 * through one holder shows on everything that uses it. Setup must run before SetLightSettings,
 * which dereferences the stored settings and assigns the swatches that Setup built.
 */
#include "game/stages/LightSettingController.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/TextureGen.h"

namespace {

std::shared_ptr<eng::Texture> FlatSwatch(const eng::Color& tint) {
  std::vector<uint8_t> px;
  // Builds 16 opaque RGBA pixels, 64 bytes in all. Tint channels must lie within 0 to 1: 0.5
  // becomes 128, while 1.2 would become 306 and wrap to 50 in a byte.
  for (int i = 0; i < 4 * 4; ++i)
    for (float c : {tint.r, tint.g, tint.b, 1.0f}) px.push_back(static_cast<uint8_t>(std::lround(c * 255)));
  auto t = eng::Texture::FromPixels(4, 4, std::move(px));
  t->name = "Swatch";
  return t;
}

/// Bevelled tiles set in grout, each a slightly different tone: the toy-block look of the coloured stage.
std::shared_ptr<eng::Texture> TiledSwatch(float contrast) {
  // A contrast of 0.05 gives a strength of 0.6; from about 0.083 upwards the clamp holds it at 1.
  return eng::textures::BevelTiles(128, 4, std::clamp(contrast * 12.0f, 0.0f, 1.0f));
}

}  // namespace

std::shared_ptr<eng::Material> LightSettingController::SharedMat() {
  // The lambda runs on the first call alone, and C++ guards this initialisation against concurrent
  // callers.
  static std::shared_ptr<eng::Material> m = [] {
    auto mat = eng::Material::Create("Lit");
    mat->name = "StageMat";
    return mat;
  }();
  return m;
}

std::shared_ptr<eng::Material> LightSettingController::SharedMatEmission() {
  static std::shared_ptr<eng::Material> m = [] {
    auto mat = eng::Material::Create("Unlit");
    mat->name = "StageMatEmission";
    return mat;
  }();
  return m;
}

std::shared_ptr<eng::Material> LightSettingController::SharedWaterMat() {
  static std::shared_ptr<eng::Material> m = [] {
    auto mat = eng::Material::Create("Liquid", eng::Color(0.2f, 0.7f, 0.95f, 0.8f));
    mat->name = "Water";
    // A default look for users that fetch the material before Setup applies the stage data's own.
    LiquidLook().ApplyTo(*mat);
    return mat;
  }();
  return m;
}

std::shared_ptr<eng::Material> LightSettingController::SharedBurnerMat() {
  static std::shared_ptr<eng::Material> m = [] {
    auto mat = eng::Material::Create("Unlit");
    mat->name = "Burner";
    // Neither Setup nor SetLightSettings touches this material, so the rings stay the same in both
    // looks.
    mat->SetMainTexture(eng::textures::BurnerRings(128, 4));
    return mat;
  }();
  return m;
}

std::shared_ptr<eng::Material> LightSettingController::SharedAcidMat() {
  static std::shared_ptr<eng::Material> m = [] {
    // A glowing, milky chartreuse that no grass or tile shares: it reads as something to keep out of.
    auto mat = eng::Material::Create("Liquid", StageLookData().acidColor);
    mat->name = "Acid";
    StageLookData().acid.ApplyTo(*mat);
    return mat;
  }();
  return m;
}

void LightSettingController::Setup(std::shared_ptr<const StageLightSettings> settings, const StageLookData& look) {
  stageLightSettings = std::move(settings);
  mat = SharedMat();
  matEmission = SharedMatEmission();
  waterMat = SharedWaterMat();
  // Applied on each Setup because the shared material outlives a controller and may still carry
  // the look of an earlier one.
  look.water.ApplyTo(*waterMat);
  // Acid has no member here, and SetLightSettings leaves it alone, so its colour is the same in
  // both looks.
  const std::shared_ptr<eng::Material> acid = SharedAcidMat();
  acid->SetColor(look.acidColor);
  look.acid.ApplyTo(*acid);
  waterColor = look.waterColor;
  waterColorAlt = look.waterColorAlt;
  // Both swatches are only prepared here; the materials receive one of them in SetLightSettings.
  swatch = FlatSwatch(look.swatchTint);
  swatchAlt = TiledSwatch(look.swatchAltContrast);
}

void LightSettingController::SetLightSettings(StageTheme stage, bool useColors) {
  const LightSetting& s = stageLightSettings->GetLightSetting(stage);
  eng::RenderSettings& rs = eng::RenderSettings::current();
  if (useColors) {
    // The intensity is an addition to full strength: 0 keeps the sky colour as it is, and 0.5
    // multiplies it by 1.5.
    const float k = s.skylightIntensity + 1.0f;
    rs.ambientLight = eng::Color(s.skyLight.r * k, s.skyLight.g * k, s.skyLight.b * k, s.skyLight.a * k);
    rs.ambientIntensity = s.skylightIntensity;
  } else {
    rs.ambientLight = kPlainAmbient;
  }
  // The plain look turns fog off, yet the range and colour below are still written; the colour
  // also fills the camera background in both looks.
  rs.fog = useColors;
  rs.fogStartDistance = s.fogRange.x;
  rs.fogEndDistance = s.fogRange.y;
  rs.fogColor = s.fogColor;
  // The void behind the stage is the colour the fog fades into.
  if (eng::Camera* cam = eng::Camera::main()) cam->backgroundColor = s.fogColor;
  if (waterMat) waterMat->SetColor("_Color", useColors ? waterColorAlt : waterColor);
  if (mat) mat->SetMainTexture(useColors ? swatchAlt : swatch);
  // The lit and unlit stage materials get the same swatch, so surfaces using either one match.
  if (matEmission) matEmission->SetMainTexture(useColors ? swatchAlt : swatch);
}
