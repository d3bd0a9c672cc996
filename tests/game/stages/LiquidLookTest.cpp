// Liquids: the water and acid looks of content/stage_lights.json reach the shared liquid materials every pool and
// sea is drawn with, bad values are refused naming the entry, and material properties reach their shaders.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Content.h"
#include "game/stages/LightSettingController.h"
#include "game/stages/StageLightSettings.h"

namespace {

TEST(LiquidLook, WaterAndAcidLooksComeFromTheStageLightsContent) {
  const StageLookData look = StageLookData::Parse(eng::Content::Load("stage_lights.json").root());
  const eng::ContentFile file = eng::Content::Load("stage_lights.json");
  const auto& j = file.root().json();
  EXPECT_FLOAT_EQ(look.water.deepColor.b, j["water"]["deepColor"][2].get<float>());
  EXPECT_FLOAT_EQ(look.water.swellSpeed, j["water"]["swellSpeed"].get<float>());
  EXPECT_FLOAT_EQ(look.acid.rimSoftness, j["acid"]["rimSoftness"].get<float>());
  EXPECT_FLOAT_EQ(look.acidColor.g, j["acid"]["color"][1].get<float>());
  // What makes them read as liquids: a deeper colour than the surface's own, moving swells, a sheen; acid glows.
  EXPECT_LT(look.water.deepColor.r + look.water.deepColor.g + look.water.deepColor.b,
            look.waterColorAlt.r + look.waterColorAlt.g + look.waterColorAlt.b);
  for (const LiquidLook* l : {&look.water, &look.acid}) {
    EXPECT_GT(l->swellSpeed, 0.0f);
    EXPECT_GT(l->swellFrequency, 0.0f);
    EXPECT_GT(l->sheen, 0.0f);
  }
  EXPECT_GT(look.acid.emission.g, 0.0f);
  EXPECT_EQ(look.water.emission.r + look.water.emission.g + look.water.emission.b, 0.0f) << "water does not glow";
}

TEST(LiquidLook, TheSharedLiquidMaterialsCarryTheLoadedLook) {
  eng::Engine engine;
  StageLookData look;
  look.water.deepColor = eng::Color(0.1f, 0.2f, 0.3f, 0.4f);
  look.water.swellFrequency = 0.25f;
  look.water.swellSpeed = 1.5f;
  look.water.sheen = 0.75f;
  look.water.rimSoftness = 0.2f;
  look.acidColor = eng::Color(0.7f, 0.9f, 0.1f, 0.6f);
  look.acid.emission = eng::Color(0.2f, 0.4f, 0.0f, 1);
  auto* lsc = eng::GameObject::Create("Lights")->AddComponent<LightSettingController>();
  lsc->Setup(StageLightSettings::Shared(), look);
  const auto water = LightSettingController::SharedWaterMat();
  const auto acid = LightSettingController::SharedAcidMat();
  EXPECT_EQ(water->shader()->name(), "Liquid");
  EXPECT_EQ(acid->shader()->name(), "Liquid");
  EXPECT_FLOAT_EQ(water->GetColor("_DeepColor").b, 0.3f);
  const eng::Color wl = water->GetColor("_Liquid");
  EXPECT_FLOAT_EQ(wl.r, 0.25f);
  EXPECT_FLOAT_EQ(wl.g, 1.5f);
  EXPECT_FLOAT_EQ(wl.b, 0.75f);
  EXPECT_FLOAT_EQ(wl.a, 0.2f);
  EXPECT_FLOAT_EQ(acid->color().g, 0.9f);
  EXPECT_FLOAT_EQ(acid->GetColor("_EmissionColor").g, 0.4f);
  // Liquids are drawn after the opaque stage and before other transparent things (they blend over the floor).
  EXPECT_GT(water->renderQueue(), 2500);
  EXPECT_LT(water->renderQueue(), 3000);
  // Put back what the content says, for whatever runs next in this process.
  lsc->Setup(StageLightSettings::Shared(), StageLookData::Parse(eng::Content::Load("stage_lights.json").root()));
}

TEST(LiquidLook, OutOfRangeValuesAreRefusedNamingTheEntry) {
  struct Case {
    const char* json;
    const char* mentions;
  };
  const Case cases[] = {
      {R"({"deepColor": [0, 0, 1], "swellFrequency": 0.5, "swellSpeed": 1, "sheen": 5, "rimSoftness": 0})", "sheen"},
      {R"({"deepColor": [0, 0, 1], "swellFrequency": 0.5, "swellSpeed": -1, "sheen": 1, "rimSoftness": 0})",
       "swellSpeed"},
      {R"({"deepColor": [0, 0], "swellFrequency": 0.5, "swellSpeed": 1, "sheen": 1, "rimSoftness": 0})", "deepColor"},
      {R"({"deepColor": [0, 0, 1], "swellFrequency": 0.5, "swellSpeed": 1, "sheen": 1})", "rimSoftness"},
  };
  for (const Case& c : cases) {
    const eng::ContentFile f = eng::Content::Parse("liquid.json", c.json);
    try {
      LiquidLook::Parse(f.root());
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
  }
}

TEST(LiquidLook, MaterialPropertiesAreNamedAsShaderUniforms) {
  EXPECT_EQ(eng::Material::UniformName("_DeepColor"), "uDeepColor");
  EXPECT_EQ(eng::Material::UniformName("_Liquid"), "uLiquid");
  EXPECT_EQ(eng::Material::UniformName("Glow"), "uGlow");
}

}  // namespace
