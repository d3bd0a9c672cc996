// The desktop's simulated notch: the flag's text, the notch of each orientation, the safe area it leaves, the
// engine system that keeps it over a window resize, and the placed interface elements that shrink to fit it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/helpers/HudEffects.h"
#include "game/helpers/SafeAreaSimulation.h"
#include "tests/support/GameEngineTest.h"

namespace {

struct ParseCase {
  const char* text;
  std::optional<SafeAreaInsets> expected;
};

TEST(SafeAreaInsetsTest, ParsesFourPixelCountsAndRefusesAnythingElse) {
  const ParseCase cases[] = {
      {"0,88,0,68", SafeAreaInsets{0, 88, 0, 68}},
      {" 69 , 0 , 69 , 40 ", SafeAreaInsets{69, 0, 69, 40}},
      {"1.5,2,3,4.25", SafeAreaInsets{1.5f, 2, 3, 4.25f}},
      {"0,0,0,0", SafeAreaInsets{}},
      {"", std::nullopt},
      {"10,20,30", std::nullopt},
      {"10,20,30,40,50", std::nullopt},
      {"10,-1,0,0", std::nullopt},
      {"a,b,c,d", std::nullopt},
      {"10,20,30,40px", std::nullopt},
      {"nan,0,0,0", std::nullopt},
  };
  for (const ParseCase& c : cases) {
    const std::optional<SafeAreaInsets> got = ParseSafeAreaInsets(c.text);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << "'" << c.text << "'";
    if (got) {
      EXPECT_EQ(*got, *c.expected) << "'" << c.text << "'";
    }
  }
}

TEST(SafeAreaInsetsTest, TheNotchTakesTopAndBottomInPortraitAndBothSidesAndTheBottomInLandscape) {
  const SafeAreaInsets portrait = NotchInsets(720, 1280);
  EXPECT_EQ(portrait, (SafeAreaInsets{0, 69, 0, 54}));
  const SafeAreaInsets landscape = NotchInsets(1280, 720);
  EXPECT_EQ(landscape, (SafeAreaInsets{69, 0, 69, 40}));
  // A phone's own pixels: 1125 × 2436 has its 132-pixel housing band and 102-pixel home bar.
  EXPECT_EQ(NotchInsets(1125, 2436), (SafeAreaInsets{0, 132, 0, 102}));
  EXPECT_EQ(NotchInsets(2436, 1125), (SafeAreaInsets{132, 0, 132, 63}));
}

TEST(SafeAreaInsetsTest, TheSafeAreaIsTheScreenLessTheInsetsWithItsOriginAtTheBottomLeft) {
  EXPECT_EQ(SafeAreaFromInsets({0, 69, 0, 54}, 720, 1280), (eng::Rect{0, 54, 720, 1157}));
  EXPECT_EQ(SafeAreaFromInsets({69, 0, 69, 40}, 1280, 720), (eng::Rect{69, 40, 1142, 680}));
  EXPECT_EQ(SafeAreaFromInsets({10, 20, 30, 40}, 100, 100), (eng::Rect{10, 40, 60, 40}));
  // Insets that meet leave nothing rather than a negative size.
  EXPECT_EQ(SafeAreaFromInsets({80, 0, 80, 0}, 100, 50), (eng::Rect{80, 0, 0, 50}));
}

class SimulatedSafeAreaTest : public test_support::GameEngineTest {
 protected:
  void TearDown() override {
    eng::Screen::SetSafeArea(eng::Rect{});
    eng::Screen::SetSize(720, 1280);
    GameEngineTest::TearDown();
  }
};

TEST_F(SimulatedSafeAreaTest, KeepsTheInsetsOverAResizeThatResetTheSafeArea) {
  eng::Screen::SetSize(720, 1280);
  auto* sim = engine.AddOwnedSystem(std::make_unique<SimulatedSafeArea>(SafeAreaInsets{10, 20, 30, 40}, false));
  sim->Apply();
  EXPECT_EQ(eng::Screen::safeArea(), (eng::Rect{10, 40, 680, 1220}));
  // The window backend sets the whole window as the safe area when it is resized.
  eng::Screen::SetSize(1000, 500);
  eng::Screen::SetSafeArea(eng::Rect{0, 0, 1000, 500});
  engine.Frame(0.02f);
  EXPECT_EQ(eng::Screen::safeArea(), (eng::Rect{10, 40, 960, 440}));
}

TEST_F(SimulatedSafeAreaTest, TheNotchFollowsTheOrientation) {
  eng::Screen::SetSize(720, 1280);
  engine.AddOwnedSystem(std::make_unique<SimulatedSafeArea>(SafeAreaInsets{}, true))->Apply();
  EXPECT_EQ(eng::Screen::safeArea(), (eng::Rect{0, 54, 720, 1157}));
  eng::Screen::SetSize(1280, 720);
  eng::Screen::SetSafeArea(eng::Rect{0, 0, 1280, 720});
  engine.Frame(0.02f);
  EXPECT_EQ(eng::Screen::safeArea(), (eng::Rect{69, 40, 1142, 680}));
}

struct FitCase {
  const char* name;
  int w, h;
  eng::Rect safe;  // empty: the whole screen
  float fit;
};

class SafeAreaFitTest : public SimulatedSafeAreaTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(SafeAreaFitTest, PlacedElementsShrinkOnlyByWhatTheNotchTakes) {
  const FitCase& c = GetParam();
  eng::Screen::SetSize(c.w, c.h);
  eng::Screen::SetSafeArea(c.safe);
  eng::GameObject* canvasObj = eng::GameObject::Create("Canvas");
  canvasObj->AddComponent<eng::RectTransform>();
  auto* canvas = canvasObj->AddComponent<eng::Canvas>();
  canvas->referenceResolution = eng::Vec2(720, 1280);
  canvas->matchWidthOrHeight = 0.5f;
  canvas->fitSafeArea = false;
  eng::GameObject* card = eng::GameObject::Create("Card", canvasObj->transform());
  card->AddComponent<eng::RectTransform>();
  auto* place = card->AddComponent<ResponsivePlacement>();
  place->portrait = {eng::Vec2(0.5f, 1), eng::Vec2(0, -200), 1.0f};
  place->landscape = {eng::Vec2(1, 0.5f), eng::Vec2(-300, 40), 0.8f};
  place->Apply();
  EXPECT_NEAR(place->SafeAreaFit(), c.fit, 1e-3f);
  const bool land = place->IsLandscape();
  const ResponsivePlacement::Placement& p = land ? place->landscape : place->portrait;
  auto* rt = card->GetComponent<eng::RectTransform>();
  EXPECT_NEAR(rt->anchoredPosition.x, p.position.x * c.fit, 1e-2f);
  EXPECT_NEAR(rt->anchoredPosition.y, p.position.y * c.fit, 1e-2f);
  EXPECT_NEAR(card->transform()->localScale().x, p.scale * c.fit, 1e-3f);

  // An element placed inside a placed element shrinks with it, not once more.
  eng::GameObject* inner = eng::GameObject::Create("Inner", card->transform());
  inner->AddComponent<eng::RectTransform>();
  auto* innerPlace = inner->AddComponent<ResponsivePlacement>();
  EXPECT_FLOAT_EQ(innerPlace->SafeAreaFit(), 1.0f);
  // An element sized by the screen's short side keeps that size.
  place->shortSideShare = 0.3f;
  place->designSize = 300;
  EXPECT_FLOAT_EQ(place->SafeAreaFit(), 1.0f);
}

TEST_F(SimulatedSafeAreaTest, APlacedElementRefitsWhenTheNotchComesAndGoes) {
  eng::Screen::SetSize(720, 1280);
  eng::GameObject* canvasObj = eng::GameObject::Create("Canvas");
  canvasObj->AddComponent<eng::RectTransform>();
  auto* canvas = canvasObj->AddComponent<eng::Canvas>();
  canvas->referenceResolution = eng::Vec2(720, 1280);
  canvas->fitSafeArea = false;
  eng::GameObject* card = eng::GameObject::Create("Card", canvasObj->transform());
  card->AddComponent<eng::RectTransform>();
  auto* place = card->AddComponent<ResponsivePlacement>();
  place->portrait = {eng::Vec2(0.5f, 0), eng::Vec2(0, 170), 1.0f};
  place->Apply();
  engine.Frame(0.02f);
  EXPECT_FLOAT_EQ(card->transform()->localScale().x, 1.0f);
  eng::Screen::SetSafeArea(SafeAreaFromInsets(NotchInsets(720, 1280), 720, 1280));
  engine.Frame(0.02f);
  EXPECT_NEAR(card->transform()->localScale().x, 1157.0f / 1280.0f, 1e-3f);
  EXPECT_NEAR(card->GetComponent<eng::RectTransform>()->anchoredPosition.y, 170.0f * 1157.0f / 1280.0f, 1e-2f);
  eng::Screen::SetSafeArea(eng::Rect{});
  engine.Frame(0.02f);
  EXPECT_FLOAT_EQ(card->transform()->localScale().x, 1.0f);
  EXPECT_FLOAT_EQ(card->GetComponent<eng::RectTransform>()->anchoredPosition.y, 170.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SafeAreaFitTest,
    ::testing::Values(FitCase{"Portrait", 720, 1280, {}, 1.0f},
                      FitCase{"PortraitNotch", 720, 1280, {0, 54, 720, 1157}, 1157.0f / 1280.0f},
                      FitCase{"Landscape", 1280, 720, {}, 1.0f},
                      // The sides take 138 of 1280 units, the home bar 40 of 720: the sides decide.
                      FitCase{"LandscapeNotch", 1280, 720, {69, 40, 1142, 680}, 1142.0f / 1280.0f},
                      // A tablet's canvas is shorter than the design already: no notch, no change.
                      FitCase{"Tablet", 1536, 2048, {}, 1.0f},
                      // A tall phone's canvas (the geometric mean scale, about 1413 units tall) has room above the
                      // design: its safe part, about 1277 units, is what the design must fit into.
                      FitCase{"TallPhoneNotch",
                              1125,
                              2436,
                              {0, 102, 1125, 2202},
                              2202.0f / std::sqrt(1125.0f / 720.0f * 2436.0f / 1280.0f) / 1280.0f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
