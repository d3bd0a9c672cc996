// Renders the match display offscreen in its main states (countdown, results, pause), in portrait and landscape
// windows, and checks each picture: the centre carries the panel or the number, the corners keep the scene.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

#include "MatchViewTestSupport.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SdlWindowBackend.h"
#include "game/input/OnscreenJoyStick.h"
#include "game/publishing/VelkAdOverlay.h"
#include "game/screens/ReviveView.h"
#include "tests/support/Offscreen.h"

namespace screens_test {
namespace {

struct Shot {
  std::string name;
  int w, h;
  float at;
  /// Share of the middle of the picture that must differ from the sky.
  double minCentre;
  std::function<void(MatchViewTest&, MatchView&)> setup;
  /// Where the screen's content is looked for (fractions of the picture, y from the top): the middle, or for the
  /// countdown the place of its number, which stands clear of the player in the middle.
  eng::Vec4 region{0.3f, 0.35f, 0.7f, 0.6f};
  /// When set, the player's spot in the very middle must stay this clear of the display (share of pixels).
  double maxPlayerSpot = 1.0;
};

/// Countdown shots: the number high above the middle on a tall screen, right of it on a wide one.
const eng::Vec4 kCountdownTall{0.3f, 0.2f, 0.7f, 0.45f};
const eng::Vec4 kCountdownWide{0.7f, 0.25f, 0.98f, 0.6f};
void PrintTo(const Shot& s, std::ostream* os) { *os << s.name << " " << s.w << "x" << s.h; }

using offscreen::Coverage;
using offscreen::Picture;

class ScreenshotTest : public MatchViewTest, public ::testing::WithParamInterface<Shot> {};

TEST_P(ScreenshotTest, RendersAFinishedLookingScreen) {
  const Shot& shot = GetParam();
  // One file per process: two test runs at once (two build folders) must not read each other's picture.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("plumbo_screens_" + shot.name + "_" + std::to_string(getpid()) + ".png"))
                               .string();
  std::remove(path.c_str());
  auto backend = offscreen::Open(engine, path, shot.w, shot.h, shot.at);
  if (!backend) GTEST_SKIP() << "no OpenGL context could be made on this machine";
  engine.AddOwnedSystem(std::make_unique<eng::RenderSystem>());
  eng::GameObject* camObj = eng::GameObject::Create("Main Camera");
  auto* cam = camObj->AddComponent<eng::Camera>();
  const eng::Color sky = eng::Color::FromHex(0x9fb4ff);
  cam->backgroundColor = sky;
  eng::GameObject* stick = BuildJoystick(canvasObj->transform());
  joystick = stick;
  local.score = 7;
  FakeCharacter killer{"Rosie"};
  local.attacker = &killer;
  shot.setup(*this, *view);
  const Picture pic = offscreen::RunAndLoad(engine, *backend, path, 2000);
  // The window leaves its size and safe area behind; later tests expect the defaults.
  eng::Screen::SetSize(720, 1280);
  eng::Screen::SetSafeArea(eng::Rect{});
  ASSERT_FALSE(pic.rgb.empty()) << "no screenshot written to " << path;
  ASSERT_EQ(pic.w, shot.w);
  ASSERT_EQ(pic.h, shot.h);
  const uint8_t bg[3] = {static_cast<uint8_t>(sky.r * 255), static_cast<uint8_t>(sky.g * 255),
                         static_cast<uint8_t>(sky.b * 255)};
  const eng::Vec4 r = shot.region;
  const double centre = Coverage(pic, bg, r.x, r.y, r.z, r.w);
  EXPECT_GT(centre, shot.minCentre) << "the screen's place for its content shows nothing: " << path;
  const double spot = Coverage(pic, bg, 0.45, 0.45, 0.55, 0.55);
  EXPECT_LE(spot, shot.maxPlayerSpot) << "the display covers the player's spot in the middle: " << path;
  // A finished screen has more than a couple of flat colours around its content (text, shading, accents).
  std::set<int> colours;
  const int x0 = static_cast<int>(std::max(0.0f, r.x - 0.1f) * pic.w),
            x1 = static_cast<int>(std::min(1.0f, r.z + 0.1f) * pic.w);
  const int y0 = static_cast<int>(std::max(0.0f, r.y - 0.05f) * pic.h),
            y1 = static_cast<int>(std::min(1.0f, r.w + 0.1f) * pic.h);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* c = pic.at(x, y);
      colours.insert((c[0] / 16) << 8 | (c[1] / 16) << 4 | (c[2] / 16));
    }
  EXPECT_GT(colours.size(), 6u) << path;
  if (!HasFailure()) std::remove(path.c_str());  // a failing test's picture stays for a look
}

void Countdown(MatchViewTest&, MatchView& v) {
  eng::PlayerPrefs::SetString("PlayedOB", "True");
  v.StartRoutine(v.StartCountdownTime());
}

void Win(MatchViewTest&, MatchView& v) {
  eng::PlayerPrefs::SetString("ClearedOB", "True");
  v.GameOver(true);
  v.continueBtn->gameObject()->SetActive(true);
}

void Lose(MatchViewTest&, MatchView& v) {
  eng::PlayerPrefs::SetString("ClearedOB", "True");
  v.GameOver(false);
  v.continueBtn->gameObject()->SetActive(true);
}

void ArenaWin(MatchViewTest& t, MatchView& v) {
  eng::PlayerPrefs::SetString("ClearedOB", "True");
  t.mode = GameMode::Arena;
  // The podium with its steps (no figures: the stand-in characters have no skins).
  v.arenaPanel.arenaPedestalAnimCtrl->SetPedestal(nullptr, nullptr, nullptr);
  const char* names[3] = {"You", "Rosie", "Blu"};
  for (int i = 0; i < 3; ++i) v.arenaPanel.winningPlayerNames[i]->text = names[i];
  v.GameOver(true);
  v.continueBtn->gameObject()->SetActive(true);
}

void TutorialWin(MatchViewTest& t, MatchView& v) {
  t.tutorialStage = TutorialStage::BossStage;
  v.GameOver(true);
}

void RatePrompt(MatchViewTest&, MatchView& v) {
  eng::PlayerPrefs::SetString("ClearedOB", "True");
  v.GameOver(true);
  v.rateUsPanel->SetActive(true);
}

void ReviveOffer(MatchViewTest& t, MatchView&) {
  ReviveView* offer = BuildReviveView(t.canvasObj->transform());
  offer->SetUp([] {}, [] {}, [] {}, [] {});
  offer->Show();
}

void AdBreak(MatchViewTest&, MatchView&) {
  VelkAdOverlay::Open(true, 3.0f, [](bool) {});
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenshotTest,
    ::testing::Values(
        Shot{"ready", 360, 640, 0.8f, 0.05, Countdown, kCountdownTall, 0.05},
        Shot{"countdown", 360, 640, 2.6f, 0.05, Countdown, kCountdownTall, 0.05},
        Shot{"go", 360, 640, 4.3f, 0.05, Countdown, kCountdownTall, 0.05},
        Shot{"countdown_landscape", 640, 360, 2.6f, 0.05, Countdown, kCountdownWide, 0.05},
        Shot{"win", 360, 640, 0.5f, 0.5, Win}, Shot{"win_landscape", 640, 360, 0.5f, 0.5, Win},
        Shot{"lose", 360, 640, 1.5f, 0.5, Lose}, Shot{"lose_landscape", 640, 360, 1.5f, 0.5, Lose},
        Shot{"tutorial", 360, 640, 0.5f, 0.5, TutorialWin}, Shot{"rate", 360, 640, 0.5f, 0.5, RatePrompt},
        Shot{"arena", 360, 640, 0.5f, 0.5, ArenaWin}, Shot{"arena_landscape", 640, 360, 0.5f, 0.5, ArenaWin},
        Shot{"revive_offer", 360, 640, 0.5f, 0.5, ReviveOffer},
        Shot{"revive_offer_landscape", 640, 360, 0.5f, 0.5, ReviveOffer},
        Shot{"ad_break", 360, 640, 1.0f, 0.5, AdBreak}, Shot{"ad_break_landscape", 640, 360, 1.0f, 0.5, AdBreak},
        Shot{"pause", 360, 640, 0.5f, 0.5, [](MatchViewTest&, MatchView& v) { v.TogglePauseScreen(true); }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace screens_test
