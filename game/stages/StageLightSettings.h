#pragma once
/// The per-theme look of a stage (ambient light, fog, the theme's directional light), authored in
/// content/stage_lights.json.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/platform/Content.h"
#include "engine/render/Material.h"
#include "game/core/Enums.h"

/// The look of one theme.
struct LightSetting {
  /// Label for the editor.
  std::string name;
  /// Theme this entry is for.
  StageTheme stage = StageTheme::Kitchen;
  /// Ambient colour.
  eng::Color skyLight{1, 1, 1, 1};
  /// Ambient intensity.
  float skylightIntensity = 0.0f;
  /// Fog colour.
  eng::Color fogColor{0.5f, 0.6f, 0.8f, 1};
  /// x = fog start distance, y = fog end distance.
  eng::Vec2 fogRange{20, 80};
  // The theme's scene light (a warm directional light).
  eng::Color lightColor{1, 0.95f, 0.85f, 1};
  float lightIntensity = 1.0f;
  eng::Vec3 lightEuler{50, -30, 0};
};

/// The light settings asset.
class StageLightSettings {
 public:
  std::vector<LightSetting> lightSettings;

  /// The first entry for `stage`; the first entry of the list when there is none (an empty list is an
  /// authoring fault: std::out_of_range).
  const LightSetting& GetLightSetting(StageTheme stage) const;

  /// Parses and checks the asset; throws ContentError naming the file and entry.
  static StageLightSettings Parse(const eng::ContentValue& root);
  /// content/stage_lights.json, loaded once per process.
  static std::shared_ptr<const StageLightSettings> Shared();
};

/// How a liquid surface is drawn: the shallow colour (with its opacity), the colour seen looking down into it,
/// a glow, and the surface's motion and sheen.
struct LiquidLook {
  eng::Color deepColor{0.05f, 0.25f, 0.55f, 0.7f};  ///< rgb: deep colour; a: how far it takes over
  eng::Color emission{0, 0, 0, 1};
  float swellFrequency = 0.6f;  ///< swells per metre (times 2π)
  float swellSpeed = 0.8f;
  float sheen = 1.0f;        ///< strength of the sky tint and the glint
  float rimSoftness = 0.0f;  ///< share of a pool's width over which its rim fades into the ground
  /// The liquid material's own properties ("_DeepColor", "_Liquid", "_EmissionColor").
  void ApplyTo(eng::Material& m) const;
  /// Reads one liquid object ("deepColor", "emission", "swellFrequency", "swellSpeed", "sheen", "rimSoftness").
  static LiquidLook Parse(const eng::ContentValue& v);
};

/// The water colours, the liquid looks and the swatch look of content/stage_lights.json ("water", "acid" and
/// "swatch" members).
struct StageLookData {
  eng::Color waterColor{0.25f, 0.55f, 0.85f, 0.8f};
  eng::Color waterColorAlt{0.2f, 0.7f, 0.95f, 0.8f};
  eng::Color swatchTint{0.85f, 0.85f, 0.85f, 1};  ///< plain swatch: a flat tint
  float swatchAltContrast = 0.08f;                ///< colourful swatch: soft tile pattern strength
  LiquidLook water;
  eng::Color acidColor{0.78f, 1.0f, 0.12f, 0.78f};
  LiquidLook acid;
  static StageLookData Parse(const eng::ContentValue& root);
};
