// Drawn finish of the stages: a sea around a stage runs out to the fogged horizon while its kill volume keeps the
// authored size, a pool inside a stage is drawn at its own size, and standing props carry contact shadows.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/stages/StageBuilder.h"
#include "game/stages/StageData.h"
#include "game/stages/TrapBuilders.h"
#include "tests/game/stages/StageTestSupport.h"

namespace {

class StageDressingTest : public stage_test::StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    RegisterTrapHazards();
  }
  /// Drawn width of the liquid surface named `zone` + " Surface" in the layout `layout`, and the kill volume's.
  std::pair<float, float> Widths(const std::string& layout, const std::string& zone) {
    const std::vector<StageTemplate> all = Stages::Shared()->AllTemplates();
    for (const StageTemplate& t : all) {
      if (t.name() != layout) continue;
      eng::GameObject* root = engine.Instantiate(t.prefab(), eng::Vec3(0), eng::Identity());
      float drawn = 0, volume = 0;
      for (eng::MeshRenderer* r : root->GetComponentsInChildren<eng::MeshRenderer>())
        if (r->gameObject()->name() == zone + " Surface" && r->mesh) drawn = r->mesh->bounds().size().x;
      for (eng::BoxCollider* b : root->GetComponentsInChildren<eng::BoxCollider>())
        if (b->gameObject()->name() == zone && b->isTrigger()) volume = b->size().x;
      return {drawn, volume};
    }
    ADD_FAILURE() << "no layout " << layout;
    return {0, 0};
  }
};

TEST_F(StageDressingTest, SeasRunToTheHorizonPoolsKeepTheirSize) {
  struct Case {
    std::string layout, zone;
    bool sea;
    float authored;
  };
  const Case cases[] = {{"Garden_Islands", "Pond", true, 40.0f},
                        {"Pirate_Deck", "Sea", true, 100.0f},
                        {"Garden_Pond", "Pond", false, 6.0f},
                        {"Kitchen_Sink", "SinkWater", false, 3.0f}};
  for (const Case& c : cases) {
    const auto [drawn, volume] = Widths(c.layout, c.zone);
    EXPECT_NEAR(volume, c.authored, 1e-3f) << c.layout << ": the kill volume keeps its authored size";
    if (c.sea)
      EXPECT_GE(drawn, 300.0f) << c.layout;
    else
      EXPECT_NEAR(drawn, c.authored, 1e-3f) << c.layout;
  }
}

// Standing props carry a soft contact shadow on the floor; floors, long rows and wide pieces do not.
TEST_F(StageDressingTest, StandingPropsCastContactShadows) {
  const std::vector<StageTemplate> all = Stages::Shared()->AllTemplates();
  int total = 0;
  for (const StageTemplate& t : all) {
    eng::GameObject* root = engine.Instantiate(t.prefab(), eng::Vec3(0), eng::Identity());
    for (eng::BlobShadow* b : root->GetComponentsInChildren<eng::BlobShadow>()) {
      ++total;
      EXPECT_GT(b->radius, 0.0f) << t.name();
      EXPECT_LE(b->radius, 0.75f * 5.0f + 1e-3f) << t.name() << ": only props up to 5 units across";
      EXPECT_GT(b->opacity, 0.0f);
    }
    root->SetActive(false);
  }
  EXPECT_GT(total, 20) << "the stages' crates, barrels and trunks are grounded by shadows";
}

}  // namespace

namespace {

// Liquids and stove burners are drawn with their own materials, and floors only receive the light's shadows.
TEST_F(StageDressingTest, LiquidsBurnersAndFloorsGetTheirOwnLook) {
  std::map<std::string, int> byMaterial;
  int floorsCasting = 0, floors = 0;
  for (const StageTemplate& t : Stages::Shared()->AllTemplates()) {
    if (t.name() != "Kitchen_Counter" && t.name() != "Garden_Pond" && t.name() != "Lab_AcidPools") continue;
    eng::GameObject* root = engine.Instantiate(t.prefab(), eng::Vec3(0), eng::Identity());
    for (eng::MeshRenderer* r : root->GetComponentsInChildren<eng::MeshRenderer>()) {
      if (r->sharedMaterial()) ++byMaterial[r->sharedMaterial()->name];
      if (r->gameObject()->layer() == kStageFloorLayer) {
        ++floors;
        floorsCasting += r->castShadows;
      }
    }
  }
  EXPECT_EQ(byMaterial["Burner"], 4) << "the four burners of the kitchen counter's stove";
  EXPECT_EQ(byMaterial["BurnerFlame"], 1) << "the coil of the counter's fire jet";
  EXPECT_GE(byMaterial["Water"], 1) << "the garden pond";
  EXPECT_GE(byMaterial["Acid"], 1) << "the lab's vat";
  EXPECT_GT(floors, 0);
  EXPECT_EQ(floorsCasting, 0);
}

}  // namespace
