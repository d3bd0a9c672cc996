// The real game scene under a simulated notch (the desktop's --notch) in both orientations: the canvas spans the
// whole screen, the lobby's and the match display's safe panels cover exactly the safe area (inset once, not
// twice), and the placement list with its continue control fits inside it without the two overlapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "GManagerTestSupport.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/helpers/SafeAreaSimulation.h"
#include "game/screens/LeaderboardView.h"
#include "game/screens/LobbyView.h"
#include "game/screens/MatchView.h"
#include "game/screens/UnlockScreen.h"

namespace {

// One simulated screen in pixels. The name only labels the test instance, while w and h also serve
// as the expected full-screen rectangle.
struct Window {
  const char* name;
  int w, h;
};

class SafeAreaSceneTest : public spine_test::SpineTest, public ::testing::WithParamInterface<Window> {
 protected:
  // The size goes to both Screen and Input so that the two agree. The simulated notch is added and
  // applied last, with the size already in place, because each test reads safeArea() as its first
  // step, before any frame has run.
  void SetUp() override {
    SpineTest::SetUp();
    eng::Screen::SetSize(GetParam().w, GetParam().h);
    engine.GetSystem<eng::Input>()->SetScreenSize(GetParam().w, GetParam().h);
    engine.AddOwnedSystem(std::make_unique<SimulatedSafeArea>(SafeAreaInsets{}, true))->Apply();
  }
  // Screen keeps its size and safe area in static state, so both are put back here. Otherwise the
  // notch and the window of this test would carry over into the next one.
  void TearDown() override {
    SpineTest::TearDown();
    eng::Screen::SetSafeArea(eng::Rect{});
    eng::Screen::SetSize(720, 1280);
  }
};

void ExpectRectNear(const eng::Rect& a, const eng::Rect& b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1.0f) << what;
  EXPECT_NEAR(a.y, b.y, 1.0f) << what;
  EXPECT_NEAR(a.width, b.width, 1.0f) << what;
  EXPECT_NEAR(a.height, b.height, 1.0f) << what;
}

// Allows one unit of slack on each edge. With a safe area from x 0 to 720, a rectangle from -1 to
// 721 still passes and one that ends at 722 fails.
bool Inside(const eng::Rect& r, const eng::Rect& safe) {
  return r.x >= safe.x - 1 && r.y >= safe.y - 1 && r.x + r.width <= safe.x + safe.width + 1 &&
         r.y + r.height <= safe.y + safe.height + 1;
}

TEST_P(SafeAreaSceneTest, ScreensFitTheSafeAreaOnce) {
  const Window& win = GetParam();
  const eng::Rect safe = eng::Screen::safeArea();
  // Without a real inset the safe area would equal the screen, and the panel comparisons below
  // could not tell a fitted panel from an unfitted one.
  ASSERT_LT(safe.width * safe.height, float(win.w) * float(win.h)) << "the notch takes part of the screen";
  ASSERT_TRUE(BootToLobby());
  engine.RunFrames(3, spine_test::kDt);
  GManager* gm = GManager::Instance.get();
  ASSERT_NE(gm, nullptr);
  MatchView* view = gm->MatchCanvas();
  ASSERT_NE(view, nullptr);
  auto* viewRect = view->gameObject()->GetComponent<eng::RectTransform>();
  ASSERT_NE(viewRect, nullptr);
  const eng::Canvas* canvas = viewRect->canvas();
  ASSERT_NE(canvas, nullptr);
  // Measured against the whole window, not the safe area. The panels under the canvas must then
  // match the safe area within one unit, so an inset applied twice shows up as a panel that is too
  // small.
  ExpectRectNear(canvas->GetComponent<eng::RectTransform>()->worldRect(), eng::Rect{0, 0, float(win.w), float(win.h)},
                 "the canvas spans the screen, so dimmers reach under the notch");
  // The display is switched on for a match (the lobby hides it); it fits itself as it comes on.
  view->gameObject()->SetActive(true);
  engine.RunFrames(2, spine_test::kDt);
  ExpectRectNear(viewRect->worldRect(), safe, "the match display");
  LobbyView* lobby = gm->lobby.get();
  ASSERT_NE(lobby, nullptr);
  ASSERT_TRUE(lobby->safeArea);
  ExpectRectNear(lobby->safeArea->worldRect(), safe, "the lobby's safe panel");

  // The results: the placement list and the continue control under it.
  ASSERT_TRUE(gm->leaderboardView);
  // The end panel, the list and the button are switched on by hand, so no match has to be played.
  // The frames after that run before either rectangle is read.
  view->gameEndPanel->SetActive(true);
  gm->leaderboardView->gameObject()->SetActive(true);
  view->ContinueBtn()->gameObject()->SetActive(true);
  engine.RunFrames(2, spine_test::kDt);
  const eng::Rect board = gm->leaderboardView->GetComponent<eng::RectTransform>()->worldRect();
  const eng::Rect cont = view->ContinueBtn()->GetComponent<eng::RectTransform>()->worldRect();
  EXPECT_TRUE(Inside(board, safe)) << "list " << board.x << "," << board.y << " " << board.width << "x" << board.height;
  EXPECT_TRUE(Inside(cont, safe)) << "continue " << cont.x << "," << cont.y;
  // Separation along one axis is enough, and one unit of overlap is tolerated. With the list
  // starting at y 300, a control at y 200 that is 101 high ends at 301 and still counts as apart.
  const bool apart = cont.y + cont.height <= board.y + 1 || cont.x >= board.x + board.width - 1 ||
                     cont.x + cont.width <= board.x + 1 || cont.y >= board.y + board.height - 1;
  EXPECT_TRUE(apart) << "the continue control covers the list: list " << board.x << "," << board.y << " " << board.width
                     << "x" << board.height << ", control " << cont.x << "," << cont.y << " " << cont.width << "x"
                     << cont.height;
}

TEST_P(SafeAreaSceneTest, TheSkinRevealKeepsItsBannerAndControlsClearOfTheNotchAndItsVeilsFullScreen) {
  const Window& win = GetParam();
  const eng::Rect safe = eng::Screen::safeArea();
  ClearTutorial();
  // The skin is queued before the boot, because the reveal has to be showing shortly after the
  // lobby comes up, with no further call from the test.
  GameLogic::unlockedSkins = {PlumboType::Sharky};
  ASSERT_TRUE(BootToLobby());
  engine.RunSeconds(0.3, spine_test::kDt);
  LobbyView* lobby = GManager::Instance->lobby.get();
  ASSERT_NE(lobby, nullptr);
  UnlockScreen* u = lobby->unlockScreen.get();
  ASSERT_NE(u, nullptr);
  ASSERT_TRUE(u->showing());
  for (eng::Button* b : {u->useBtn.get(), u->continueBtn.get()}) {
    ASSERT_NE(b, nullptr);
    const eng::Rect r = b->GetComponent<eng::RectTransform>()->worldRect();
    EXPECT_TRUE(Inside(r, safe)) << b->gameObject()->name() << " " << r.x << "," << r.y;
  }
  // The bounds start inverted so that the veils can only widen them. If no veil is found, top
  // stays 0 and right stays 0, and the comparisons with the window fail.
  float top = 0, bottom = float(win.h), left = float(win.w), right = 0;
  bool banner = false;
  for (eng::RectTransform* rt : u->newSkinPanel->GetComponentsInChildren<eng::RectTransform>(false)) {
    const eng::Rect r = rt->worldRect();
    if (rt->gameObject()->name() == "NewSkinCard") {
      banner = true;
      EXPECT_TRUE(Inside(r, safe)) << "the banner " << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
    // rfind with position 0 is a prefix test: "VeilTop" would count, "TopVeil" would not. The
    // outer extents of all matches are merged, so several veils may cover the screen together.
    if (rt->gameObject()->name().rfind("Veil", 0) == 0) {
      top = std::max(top, r.y + r.height);
      bottom = std::min(bottom, r.y);
      left = std::min(left, r.x);
      right = std::max(right, r.x + r.width);
    }
  }
  // The check on the card sits inside the loop and would pass silently if no object had that name.
  EXPECT_TRUE(banner);
  EXPECT_NEAR(top, float(win.h), 0.5f) << "the veils dim under the notch too";
  EXPECT_NEAR(bottom, 0.0f, 0.5f);
  EXPECT_NEAR(left, 0.0f, 0.5f);
  EXPECT_NEAR(right, float(win.w), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Notch, SafeAreaSceneTest,
                         ::testing::Values(Window{"Portrait", 720, 1280}, Window{"Landscape", 1280, 720}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
