// Renders the first layout of every theme, the tutorial and the arena offscreen through the real window backend,
// with stand-in capsules on the spawn points for scale, and checks each picture is plausible (the stage covers much
// of the frame in many colours) and that the themes look different from each other. The pictures stay in the build
// folder (stage_screens/) for a look by eye.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshBuilders.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/SdlWindowBackend.h"
#include "game/stages/LightSettingController.h"
#include "tests/game/stages/StageTestSupport.h"
#include "tests/support/Offscreen.h"

namespace {

using offscreen::Colours;
using offscreen::Coverage;
using offscreen::Picture;

struct Shot {
  std::string name;
  int stageIndex = 0;  // position in the level order (the first layouts of the themes come first)
  StageContext context;
};

void PrintTo(const Shot& s, std::ostream* os) { *os << s.name; }

std::string ShotDir() {
  std::string dir = std::string(PLUMBO_BINARY_DIR) + "/stage_screens";
  std::filesystem::create_directories(dir);
  return dir;
}

/// Builds the stage through a real stage controller and renders one frame to `path`.
Picture Capture(const Shot& shot, const std::string& path, bool& glOk) {
  eng::Engine engine;
  auto backend = offscreen::Open(engine, path, 360, 640, 0.3f);
  glOk = backend != nullptr;
  if (!glOk) return {};
  if (!engine.GetSystem<eng::RenderSystem>()) engine.AddOwnedSystem(std::make_unique<eng::RenderSystem>());

  eng::PlayerPrefs::SetInt("CurrentStage", shot.stageIndex);
  engine.BeginBuild();
  eng::GameObject* controllerObj = BuildStageController(nullptr);
  engine.EndBuild();
  auto* controller = controllerObj->GetComponent<StageController>();
  controller->Init(shot.context);

  eng::GameObject* camObj = eng::GameObject::Create("Main Camera");
  camObj->SetTag("MainCamera");
  camObj->transform()->SetPosition(eng::Vec3(0, 17.0f, -17.0f));
  camObj->transform()->LookAt(eng::Vec3(0, -0.5f, 0.8f));
  auto* cam = camObj->AddComponent<eng::Camera>();
  cam->fieldOfView = 60;
  cam->backgroundColor = eng::RenderSettings::current().fogColor;  // as the light setting leaves it

  // Stand-ins for characters, for scale.
  auto mat = eng::Material::Create("Lit", eng::Color(1.0f, 0.55f, 0.75f));
  auto body = eng::meshes::Capsule(0.5f, 1.6f);
  for (const auto& p : controller->StageRefs()->spawnPoints) {
    eng::GameObject* c = eng::GameObject::Create("StandIn");
    c->transform()->SetPosition(p->position() + eng::Vec3(0, 0.8f, 0));
    auto* r = c->AddComponent<eng::MeshRenderer>();
    r->mesh = body;
    r->SetSharedMaterial(mat);
  }

  return offscreen::RunAndLoad(engine, *backend, path);
}

/// Mean colour of the middle of the frame, where the stage is.
std::array<double, 3> MeanMiddle(const Picture& p) {
  std::array<double, 3> sum{0, 0, 0};
  int n = 0;
  for (int y = p.h * 35 / 100; y < p.h * 75 / 100; ++y)
    for (int x = p.w * 15 / 100; x < p.w * 85 / 100; ++x, ++n)
      for (int c = 0; c < 3; ++c) sum[c] += p.at(x, y)[c];
  for (double& s : sum) s /= n;
  return sum;
}

std::map<std::string, std::array<double, 3>>& Means() {
  static std::map<std::string, std::array<double, 3>> means;
  return means;
}

StageContext Regular() { return StageContext{true, GameMode::Regular, true}; }

class StageScreenshotTest : public stage_test::StageTest, public ::testing::WithParamInterface<Shot> {};

TEST_P(StageScreenshotTest, RendersAPlausibleStage) {
  const Shot& shot = GetParam();
  const std::string path = ShotDir() + "/" + shot.name + ".png";
  std::remove(path.c_str());
  bool glOk = false;
  const Picture pic = Capture(shot, path, glOk);
  if (!glOk) GTEST_SKIP() << "no OpenGL context could be made on this machine";
  ASSERT_EQ(pic.w, 360);
  ASSERT_EQ(pic.h, 640);

  const uint8_t* bg = pic.at(2, 2);  // the void in the top corner
  EXPECT_GT(Coverage(pic, bg, 0, 0, 1, 1), 0.25) << "the stage covers too little of the frame";
  EXPECT_GT(Coverage(pic, bg, 0.3, 0.4, 0.7, 0.7), 0.8) << "the middle of the frame is not the stage";
  EXPECT_GT(Colours(pic), 40u) << "too few colours for a lit, coloured stage";
  Means()[shot.name] = MeanMiddle(pic);
}

INSTANTIATE_TEST_SUITE_P(Themes, StageScreenshotTest,
                         ::testing::Values(Shot{"Kitchen", 0, Regular()}, Shot{"Garden", 1, Regular()},
                                           Shot{"Laboratory", 2, Regular()}, Shot{"Farm", 3, Regular()},
                                           Shot{"Factory", 4, Regular()}, Shot{"Pirate", 5, Regular()},
                                           Shot{"Tutorial", 0, StageContext{false, GameMode::Regular, true}},
                                           Shot{"Arena", 0, StageContext{true, GameMode::Arena, true}}),
                         [](const ::testing::TestParamInfo<Shot>& info) { return info.param.name; });

using StageScreenshotDistinct = stage_test::StageTest;

// The six themes must not look alike (pictures taken above are reused, missing ones are taken here).
TEST_F(StageScreenshotDistinct, ThemesDifferInColour) {
  auto& means = Means();
  const std::vector<std::string> themes = {"Kitchen", "Garden", "Laboratory", "Farm", "Factory", "Pirate"};
  for (size_t i = 0; i < themes.size(); ++i)
    if (!means.count(themes[i])) {
      // Its own file: the test above may run at the same time in another process and removes its own first.
      const std::string path = ShotDir() + "/distinct_" + themes[i] + ".png";
      bool glOk = false;
      const Picture pic = Capture(Shot{themes[i], static_cast<int>(i), Regular()}, path, glOk);
      if (!glOk) GTEST_SKIP() << "no OpenGL context could be made on this machine";
      ASSERT_EQ(pic.w, 360);
      means[themes[i]] = MeanMiddle(pic);
    }
  for (size_t i = 0; i < themes.size(); ++i)
    for (size_t j = i + 1; j < themes.size(); ++j) {
      const auto& a = means[themes[i]];
      const auto& b = means[themes[j]];
      const double d = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
      EXPECT_GT(d, 12.0) << themes[i] << " and " << themes[j] << " look alike";
    }
}

}  // namespace
