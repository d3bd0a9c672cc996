// Device quality and screen fitting on a headless engine: the quality table over screen sizes and memory, the
// once-per-run decision, aspect classes at their boundaries, the per-class scaler, the safe-area fit in both
// orientations (and again after a resize), and the nudge on tall iPhones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/platform/Device.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/screens/DeviceManager.h"
#include "game/screens/IphoneCanvasFixer.h"
#include "game/screens/ResolutionManager.h"
#include "game/screens/ResolutionScaler.h"
#include "game/screens/iPhoneXRes.h"
#include "tests/support/GameEngineTest.h"

namespace {

// The tests change settings shared by the whole process: screen size, safe area, simulated device,
// quality level and frame rate. SetUp also records log messages in `logged`, since some decisions
// are checked through what they log, and TearDown undoes the screen, device and quality changes
// for the next test.
class DeviceFittingTest : public test_support::GameEngineTest {
 protected:
  void SetUp() override {
    GameEngineTest::SetUp();
    listener = eng::log::AddListener(eng::log::Level::Debug,
                                     [this](eng::log::Level, const std::string& m) { logged.push_back(m); });
  }
  void TearDown() override {
    // The listener captures this fixture, so it has to be removed before the fixture is destroyed;
    // a later message would otherwise write into a dead vector.
    eng::log::RemoveListener(listener);
    eng::Device::ClearSimulated();
    eng::QualitySettings::Reset();
    eng::Screen::SetSize(720, 1280);
    eng::Screen::SetSafeArea({});
    GameEngineTest::TearDown();
  }
  void Phone(int w, int h, int memoryMB, const std::string& platform = "Android", const std::string& model = "") {
    eng::Screen::SetSize(w, h);
    // An empty model is passed on as no value, so a device that reports no model differs from one
    // that reports an empty name.
    eng::Device::Simulate({platform, model.empty() ? std::nullopt : std::optional<std::string>(model), memoryMB});
  }
  bool Logged(const std::string& text) const {
    for (const auto& l : logged)
      if (l == text) return true;
    return false;
  }
  // The object is active when the component is added, and callers check the results without
  // running a frame, so the manager must do its work during AddComponent.
  DeviceManager* MakeDeviceManager() { return eng::GameObject::Create("device")->AddComponent<DeviceManager>(); }
  std::vector<std::string> logged;
  int listener = 0;
};

struct QualityCase {
  int w, h, memoryMB;
  int level;
  bool fullRes;
};

TEST_F(DeviceFittingTest, QualityTableOverScreensAndMemory) {
  // Each row is width, height, memory in MB, expected level and full resolution. The 1080x2280
  // rows show memory alone moving the level: 4096 gives 5, 2048 gives 4 and 1229 gives 2. Where
  // ranges meet, the exact value is listed to fix which side it belongs to.
  const QualityCase cases[] = {
      {1440, 2960, 4000, 5, true},   // row 1
      {1080, 2280, 4096, 5, false},  // row 2
      {1440, 2560, 3000, 5, false},  // row 2, first clause
      {1080, 2280, 2048, 4, false},  // row 3
      {1080, 1920, 1500, 4, false},  // exactly 1500 MB is row 3, not row 5
      {1080, 2280, 1229, 2, false},  // row 5
      {720, 1280, 3072, 2, true},    // row 4
      {720, 1280, 1024, 1, false},   // row 6
      {2280, 1080, 4096, 5, true},   // landscape: no row matches, row 7
  };
  for (const QualityCase& c : cases) {
    const DeviceManager::Choice got = DeviceManager::ChooseQuality(c.w, c.h, c.memoryMB);
    EXPECT_EQ(got.level, c.level) << c.w << "x" << c.h << " " << c.memoryMB << " MB";
    EXPECT_EQ(got.fullRes, c.fullRes) << c.w << "x" << c.h << " " << c.memoryMB << " MB";
  }
}

TEST_F(DeviceFittingTest, AnAndroidPhoneGetsItsLevelAndHalfResolutionOncePerRun) {
  // This is the 1080x2280 row with 2048 MB from the quality table: level 4 without full
  // resolution, so the requested size is half on each axis, 540 x 1140.
  Phone(1080, 2280, 2048);
  MakeDeviceManager();
  EXPECT_TRUE(DeviceManager::hasRun);
  EXPECT_EQ(eng::QualitySettings::GetQualityLevel(), 4);
  EXPECT_EQ(eng::QualitySettings::requestedWidth(), 540);
  EXPECT_EQ(eng::QualitySettings::requestedHeight(), 1140);
  EXPECT_TRUE(Logged("Setting Quality Level 4"));
  EXPECT_TRUE(Logged("Current Resolution is 540 x 1140"));
  EXPECT_TRUE(Logged("Current Height is 2280 Current Width is 1080"));
  EXPECT_TRUE(Logged("Current System Memory: 2048"));
  EXPECT_EQ(eng::Time::targetFrameRate(), 30) << "an unset frame rate becomes 30";
  EXPECT_EQ(eng::Device::sleepTimeout(), eng::Device::kSleepNever);

  // A later scene's manager sets the frame rate and the sleep timeout again but not the quality.
  eng::QualitySettings::SetQualityLevel(0);
  eng::Device::SetSleepTimeout(eng::Device::kSleepSystem);
  eng::Time::SetTargetFrameRate(300);
  // Level 0, the system sleep setting and 300 frames per second are values the manager would not
  // choose, so what it rewrites stands out. The log is cleared as well, or the first manager's
  // "Setting Quality Level 4" would still be found.
  logged.clear();
  MakeDeviceManager();
  EXPECT_EQ(eng::QualitySettings::GetQualityLevel(), 0);
  EXPECT_FALSE(Logged("Setting Quality Level 4"));
  EXPECT_EQ(eng::Time::targetFrameRate(), 30);
  EXPECT_EQ(eng::Device::sleepTimeout(), eng::Device::kSleepNever);
}

TEST_F(DeviceFittingTest, OtherPlatformsKeepTheirQualityAndAnAuthoredFrameRate) {
  Phone(1080, 2280, 1024, "Linux");
  auto* go = eng::GameObject::Create("device");
  // The component would run as soon as it was added to an active object, before targetFPS could be
  // set. Switching the object off first delays that until SetActive(true).
  go->SetActive(false);
  auto* dm = go->AddComponent<DeviceManager>();
  dm->targetFPS = 45;
  go->SetActive(true);
  EXPECT_TRUE(DeviceManager::hasRun);
  EXPECT_EQ(eng::QualitySettings::GetQualityLevel(), 5);
  // A requested width of 0 means that no resolution change was asked for.
  EXPECT_EQ(eng::QualitySettings::requestedWidth(), 0);
  EXPECT_EQ(eng::Time::targetFrameRate(), 45);
  Phone(1080, 2280, 1024, "Windows");
  // Clearing the flag makes this manager behave as the first of a run. Its targetFPS is left
  // unset, and the Windows fallback is 60 where Android's was 30.
  DeviceManager::hasRun = false;
  eng::GameObject::Create("device2")->AddComponent<DeviceManager>();
  EXPECT_EQ(eng::Time::targetFrameRate(), 60);
}

struct AspectCase {
  int w, h;
  AspectRatio want;
};

TEST_F(DeviceFittingTest, AspectClassesAtTheirBoundaries) {
  // The limits sit between neighbouring rows: 630/1000 is still _16x9 and 631/1000 is _4x3, while
  // 1700/1000 is _16x9 and 1699/1000 is _4x3. The ratios 0.5 and 2 themselves belong to _19_5x9. A
  // square screen falls into _4x3.
  const AspectCase cases[] = {
      {1125, 2436, AspectRatio::_19_5x9}, {1080, 2160, AspectRatio::_19_5x9},  // exactly 0.5
      {2160, 1080, AspectRatio::_19_5x9},                                      // exactly 2
      {1080, 1920, AspectRatio::_16x9},   {1920, 1080, AspectRatio::_16x9},   {1700, 1000, AspectRatio::_16x9},
      {630, 1000, AspectRatio::_16x9},    {631, 1000, AspectRatio::_4x3},     {1699, 1000, AspectRatio::_4x3},
      {1536, 2048, AspectRatio::_4x3},    {1000, 1000, AspectRatio::_4x3},
  };
  for (const AspectCase& c : cases) {
    EXPECT_EQ(ResolutionManager::AspectRatioOf(c.w, c.h), c.want) << c.w << "x" << c.h;
    eng::Screen::SetSize(c.w, c.h);
    // The same class must come out when the size is read from the screen instead of being passed
    // in.
    EXPECT_EQ(ResolutionManager::CurrentAspectRatio(), c.want) << c.w << "x" << c.h;
  }
}

TEST_F(DeviceFittingTest, ScalerUsesTheForcedOrScreenClassAndLeavesUnlistedClassesAlone) {
  eng::Screen::SetSize(1080, 1920);  // _16x9
  // The fields are filled in after AddComponent, so the scaler may apply them no earlier than the
  // first frame. The z scale of 3 is there to show that x and y are replaced and z is left alone.
  auto make = [](bool force, AspectRatio forced, bool portrait, std::vector<ScaleByAspectRatio> table) {
    auto* go = eng::GameObject::Create("el");
    go->AddComponent<eng::RectTransform>();
    go->transform()->SetLocalScale({1, 1, 3});
    auto* s = go->AddComponent<ResolutionScaler>();
    s->forceRatio = force;
    s->forcedRatio = forced;
    s->isPortrait = portrait;
    s->scalesByRatio = std::move(table);
    return go->transform();
  };
  // _16x9 is listed twice; the 9s in the second entry would show up if a later entry won over the
  // first. _3x2 is missing on purpose, for the element that must keep its scale.
  const std::vector<ScaleByAspectRatio> table = {{AspectRatio::_16x9, {0.8f, 0.9f}, {0.5f, 0.6f}},
                                                 {AspectRatio::_4x3, {1.2f, 1.3f}, {1.4f, 1.5f}},
                                                 {AspectRatio::_16x9, {9, 9}, {9, 9}}};
  eng::Transform* own = make(false, AspectRatio::_4x3, false, table);
  eng::Transform* portrait = make(false, AspectRatio::_4x3, true, table);
  eng::Transform* forced = make(true, AspectRatio::_4x3, false, table);
  eng::Transform* unlisted = make(true, AspectRatio::_3x2, false, table);
  engine.Frame(1.0f / 60);
  EXPECT_EQ(own->localScale(), eng::Vec3(0.8f, 0.9f, 3)) << "the first entry of the screen's class, z kept";
  // The isPortrait field picks the second pair of the entry. The screen is upright in both cases,
  // so the choice follows the field and not the screen's shape.
  EXPECT_EQ(portrait->localScale(), eng::Vec3(0.5f, 0.6f, 3));
  EXPECT_EQ(forced->localScale(), eng::Vec3(1.2f, 1.3f, 3));
  EXPECT_EQ(unlisted->localScale(), eng::Vec3(1, 1, 3));

  logged.clear();
  eng::GameObject::Create("bare")->AddComponent<ResolutionScaler>();
  engine.Frame(1.0f / 60);
  EXPECT_TRUE(Logged("ResolutionScaler applied to GameObject without a RecTransform component"));
}

struct SafeCase {
  int w, h;
  eng::Rect safe;
  eng::Vec2 min, max;
};

TEST_F(DeviceFittingTest, PanelsFitTheSafeAreaInBothOrientationsAndAfterAResize) {
  // Anchors are the safe area divided by the screen size. For the first case y runs from 102/2436,
  // about 0.042, to (102 + 2202)/2436, about 0.946. The last area reaches past the screen on every
  // side, so its anchors stop at 0 and 1.
  const SafeCase cases[] = {
      {1125, 2436, {0, 102, 1125, 2202}, {0, 102.0f / 2436}, {1, 2304.0f / 2436}},              // portrait notch
      {2436, 1125, {132, 63, 2172, 1062}, {132.0f / 2436, 63.0f / 1125}, {2304.0f / 2436, 1}},  // landscape
      {720, 1280, {-10, -10, 800, 1400}, {0, 0}, {1, 1}},                                       // clamped to the screen
  };
  for (const SafeCase& c : cases) {
    eng::Screen::SetSize(c.w, c.h);
    eng::Screen::SetSafeArea(c.safe);
    auto* go = eng::GameObject::Create("panel");
    auto* rt = go->AddComponent<eng::RectTransform>();
    // The anchors are read straight after this call, so the fit must be applied when the component
    // is added, not on the next frame.
    go->AddComponent<IphoneCanvasFixer>();
    EXPECT_NEAR(rt->anchorMin.x, c.min.x, 1e-5f) << c.w << "x" << c.h;
    EXPECT_NEAR(rt->anchorMin.y, c.min.y, 1e-5f) << c.w << "x" << c.h;
    EXPECT_NEAR(rt->anchorMax.x, c.max.x, 1e-5f) << c.w << "x" << c.h;
    EXPECT_NEAR(rt->anchorMax.y, c.max.y, 1e-5f) << c.w << "x" << c.h;
    engine.Destroy(go);
  }
  // The window turns to landscape while the game runs: the panel follows on the next frame.
  eng::Screen::SetSize(1125, 2436);
  eng::Screen::SetSafeArea({0, 102, 1125, 2202});
  auto* rt = eng::GameObject::Create("panel")->AddComponent<eng::RectTransform>();
  rt->gameObject()->AddComponent<IphoneCanvasFixer>();
  // This frame runs with the portrait size, so the checks at the end can pass only if the panel
  // notices the later change of size and safe area.
  engine.Frame(1.0f / 60);
  eng::Screen::SetSize(2436, 1125);
  eng::Screen::SetSafeArea({132, 0, 2172, 1125});
  engine.Frame(1.0f / 60);
  EXPECT_NEAR(rt->anchorMin.x, 132.0f / 2436, 1e-5f);
  EXPECT_NEAR(rt->anchorMax.y, 1.0f, 1e-5f);
}

struct NudgeCase {
  std::string model;
  int w, h;
  float wantY;
};

TEST_F(DeviceFittingTest, TallIphonesNudgeTheElementDownOnce) {
  // A ratio of width to height up to and including 0.5 counts as tall, and the element moves from
  // 100 to 100 - 60 = 40. The Pixel row is tall enough but keeps 100 because of its model name,
  // although the simulated platform is still "iOS".
  const NudgeCase cases[] = {
      {"iPhone12,1", 828, 1792, 40},   // 0.46
      {"iPhone9,1", 1000, 2000, 40},   // exactly 0.5
      {"iPhone9,1", 1080, 1920, 100},  // 0.5625
      {"Pixel 7", 1080, 2400, 100},    // not an iPhone
  };
  for (const NudgeCase& c : cases) {
    Phone(c.w, c.h, 4096, "iOS", c.model);
    auto* go = eng::GameObject::Create("el");
    auto* rt = go->AddComponent<eng::RectTransform>();
    rt->anchoredPosition = {0, 100};
    auto* n = go->AddComponent<iPhoneXRes>();
    n->rect = rt;
    n->nudgeDownBy = 60;
    engine.Frame(1.0f / 60);
    // The second frame proves that the nudge happens once; applied on each frame it would end at
    // -20.
    engine.Frame(1.0f / 60);
    EXPECT_FLOAT_EQ(rt->anchoredPosition.y, c.wantY) << c.model << " " << c.w << "x" << c.h;
    engine.Destroy(go);
    engine.Frame(1.0f / 60);
  }
}

}  // namespace
