// Renders every skin in a row offscreen (Mesa when there is no display) and checks that each one draws a
// colourful body where it stands; the picture is kept beside the build for a look.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SdlWindowBackend.h"
#include "game/characters/PlumboSkins.h"
#include "tests/game/characters/CharacterTestSupport.h"
#include "tests/support/Offscreen.h"

namespace {

TEST(RigScreenshot, EverySkinDrawsItsBody) {
  core_test::TempDir dir;
  ASSERT_TRUE(eng::PlayerPrefs::Open(dir.File("prefs.db")));
  GameLogic::gameData = std::make_shared<DebugData>(DebugData::Load());
  const std::string shotDir = std::string(PLUMBO_BINARY_DIR) + "/character_screens";
  std::filesystem::create_directories(shotDir);
  const std::string path = shotDir + "/skins.png";
  std::filesystem::remove(path);

  eng::Engine engine;
  auto backend = offscreen::Open(engine, path, 640, 360, 0.3f);
  if (!backend) GTEST_SKIP() << "no OpenGL here";
  if (!engine.GetSystem<eng::RenderSystem>()) engine.AddOwnedSystem(std::make_unique<eng::RenderSystem>());

  const int count = EnumCount<PlumboType>();
  const float spacing = 1.25f;
  auto skins = PlumboSkins::Default();
  for (int i = 0; i < count; ++i) {
    eng::GameObject* rig = engine.Instantiate(skins->TemplateOf(static_cast<PlumboType>(i)));
    rig->transform()->SetPosition(eng::Vec3((i - (count - 1) * 0.5f) * spacing, 0, 0));
    rig->transform()->SetRotation(eng::Euler(0, 180, 0));  // face the camera
  }
  eng::GameObject* camObj = eng::GameObject::Create("Main Camera");
  camObj->SetTag("MainCamera");
  camObj->transform()->SetPosition(eng::Vec3(0, 1.6f, -13.5f));
  camObj->transform()->LookAt(eng::Vec3(0, 0.9f, 0));
  auto* cam = camObj->AddComponent<eng::Camera>();
  cam->fieldOfView = 40;
  // A dark backdrop that no skin shares, and the default look (other scenes of the process may have changed it).
  const eng::Color bg(0.04f, 0.04f, 0.05f);
  eng::RenderSettings::current() = eng::RenderSettings{};
  cam->backgroundColor = bg;
  eng::GameObject* sun = eng::GameObject::Create("Sun");
  sun->transform()->SetRotation(eng::Euler(50, 30, 0));
  sun->AddComponent<eng::Light>();

  const offscreen::Picture pic = offscreen::RunAndLoad(engine, *backend, path, 600);
  eng::PlayerPrefs::Close();
  GameLogic::gameData.reset();
  GameLogic::currentPlayers.Clear();

  ASSERT_FALSE(pic.rgb.empty()) << "no screenshot at " << path;
  const int w = pic.w, h = pic.h;
  const unsigned char* data = pic.rgb.data();
  const int bgPx[3] = {int(bg.r * 255), int(bg.g * 255), int(bg.b * 255)};
  // Each skin's column, around the middle of the body: most pixels differ from the background.
  const float visibleWidth = 2 * 13.5f * std::tan(glm::radians(20.0f)) * w / h;
  int drawn = 0;
  std::set<int> colours;
  for (int i = 0; i < count; ++i) {
    const float x = (i - (count - 1) * 0.5f) * spacing;
    const int px = int((0.5f - x / visibleWidth) * w);  // the camera looks along +z: world +x is screen left
    int hit = 0, all = 0;
    for (int y = h * 45 / 100; y < h * 60 / 100; ++y)
      for (int dx = -3; dx <= 3; ++dx, ++all) {
        const int xx = std::clamp(px + dx, 0, w - 1);
        const unsigned char* p = data + (size_t(y) * w + xx) * 3;
        const int d = std::abs(p[0] - bgPx[0]) + std::abs(p[1] - bgPx[1]) + std::abs(p[2] - bgPx[2]);
        if (d > 40) {
          ++hit;
          colours.insert((p[0] >> 5) << 6 | (p[1] >> 5) << 3 | (p[2] >> 5));
        }
      }
    if (hit * 2 > all) ++drawn;
  }
  EXPECT_EQ(drawn, count) << "every skin stands where it was put (" << path << ")";
  EXPECT_GE(colours.size(), 8u) << "the skins have their own colours";
}

}  // namespace
