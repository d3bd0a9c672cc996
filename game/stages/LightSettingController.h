#pragma once
/// Applies a theme's light setting to the scene: ambient light, fog, the water colour and the colour swatch of the
/// two shared stage materials.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "game/stages/StageLightSettings.h"

class LightSettingController : public eng::Component {
 public:
  /// The light settings asset.
  std::shared_ptr<const StageLightSettings> stageLightSettings;
  /// Shared stage material (lit) whose main texture is the colour swatch.
  std::shared_ptr<eng::Material> mat;
  /// Shared emissive stage material whose main texture is the colour swatch.
  std::shared_ptr<eng::Material> matEmission;
  /// Water colour without and with the light colours.
  eng::Color waterColor{0.25f, 0.55f, 0.85f, 0.8f};
  eng::Color waterColorAlt{0.2f, 0.7f, 0.95f, 0.8f};
  /// The water material of every liquid surface.
  std::shared_ptr<eng::Material> waterMat;
  /// The plain and the colourful swatch.
  std::shared_ptr<eng::Texture> swatch;
  std::shared_ptr<eng::Texture> swatchAlt;

  /// The ambient colour used when the light colours are off.
  static constexpr eng::Color kPlainAmbient{0.211f, 0.227f, 0.258f, 1.0f};

  /// Ambient, fog, water colour and swatches for `stage`; `useColors` picks the colourful look with fog. The main
  /// camera's background becomes the fog colour, so the void and the fog meet.
  void SetLightSettings(StageTheme stage, bool useColors);

  /// The process-wide shared stage materials (the stage builder draws with them), created on first use.
  static std::shared_ptr<eng::Material> SharedMat();
  static std::shared_ptr<eng::Material> SharedMatEmission();
  static std::shared_ptr<eng::Material> SharedWaterMat();
  /// The acid material of every acid pool.
  static std::shared_ptr<eng::Material> SharedAcidMat();
  /// The glowing rings of a stove burner (tinted by the piece's colour).
  static std::shared_ptr<eng::Material> SharedBurnerMat();
  /// Fills the fields from the assets and the shared materials.
  void Setup(std::shared_ptr<const StageLightSettings> settings, const StageLookData& look);
};
