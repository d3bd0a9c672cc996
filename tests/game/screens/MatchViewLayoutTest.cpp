// The match display fits every window shape: in portrait and landscape windows, on tall phones and tablets, and
// inside a safe area with notches, every panel and overlay lies within the canvas area.
#include <algorithm>
#include <map>
#include <optional>

#include "MatchViewTestSupport.h"
#include "game/input/OnscreenJoyStick.h"

namespace screens_test {
namespace {

struct WindowCase {
  std::string name;
  int w, h;
  /// Insets of the safe area in pixels: left, bottom, right, top.
  eng::Vec4 insets;
};
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name << " " << c.w << "x" << c.h; }

class LayoutTest : public MatchViewTest, public ::testing::WithParamInterface<WindowCase> {
 protected:
  void TearDown() override {
    // The screen is the process's: later tests in the same process expect the default portrait one.
    eng::Screen::SetSafeArea(eng::Rect{0, 0, 0, 0});
    eng::Screen::SetSize(720, 1280);
    MatchViewTest::TearDown();
  }
};

/// The rect of `g` and of every active descendant with a graphic, in screen pixels.
void CollectRects(eng::GameObject* g, std::vector<std::pair<std::string, eng::Rect>>& out) {
  if (!g->activeInHierarchy()) return;
  if (g->GetComponent<eng::Graphic>())
    if (auto* rt = g->GetComponent<eng::RectTransform>()) out.emplace_back(g->name(), rt->worldRect());
  for (eng::Transform* c : g->transform()->children()) CollectRects(c->gameObject(), out);
}

TEST_P(LayoutTest, EveryScreenFitsTheSafeArea) {
  const WindowCase& c = GetParam();
  eng::Screen::SetSize(c.w, c.h);
  input->SetScreenSize(c.w, c.h);
  const eng::Rect safe{c.insets.x, c.insets.y, c.w - c.insets.x - c.insets.z, c.h - c.insets.y - c.insets.w};
  eng::Screen::SetSafeArea(safe);
  BuildJoystick(canvasObj->transform())->SetActive(true);
  // Every element at once is more than the game ever shows; each group is checked on its own.
  const std::vector<std::vector<eng::GameObject*>> groups = {
      {view->timerPanel.get(), view->ready.get(), view->moveTutorial.get(), view->timerTxt->gameObject(),
       view->killsTxt->transform()->parent()->gameObject(), view->playersPanel.get(), view->timerHolder.get()},
      {view->gameEndPanel.get(), view->winPanel.panel.get(), view->continueBtn->gameObject()},
      {view->gameEndPanel.get(), view->losePanel.panel.get(), view->continueBtn->gameObject()},
      {view->gameEndPanel.get(), view->arenaPanel.panel.get(), view->continueBtn->gameObject()},
      {view->gameEndPanel.get(), view->tutorialPanel.panel.get(), view->continueBtn->gameObject()},
      {view->pausePanel.get()},
      {view->rateUsPanel.get()},
  };
  for (size_t gi = 0; gi < groups.size(); ++gi) {
    for (eng::GameObject* g : groups[gi]) g->SetActive(true);
    engine.Frame(0.02f);
    engine.Frame(0.02f);
    std::vector<std::pair<std::string, eng::Rect>> rects;
    CollectRects(viewObj, rects);
    ASSERT_FALSE(rects.empty());
    for (const auto& [name, r] : rects) {
      if (name == "GameEndPanel" || name == "PausePanel" || name == "RateUsPanel") continue;  // full-screen dims
      EXPECT_GE(r.x, safe.x - 1) << "group " << gi << " " << name;
      EXPECT_GE(r.y, safe.y - 1) << "group " << gi << " " << name;
      EXPECT_LE(r.x + r.width, safe.x + safe.width + 1) << "group " << gi << " " << name;
      EXPECT_LE(r.y + r.height, safe.y + safe.height + 1) << "group " << gi << " " << name;
    }
    // The continue control and the panel it belongs with do not overlap.
    if (gi >= 1 && gi <= 4) {
      const eng::Rect card = groups[gi][1]->GetComponent<eng::RectTransform>()->worldRect();
      const eng::Rect btn = view->continueBtn->GetComponent<eng::RectTransform>()->worldRect();
      const bool apart = btn.y + btn.height <= card.y + 1 || btn.x >= card.x + card.width - 1 ||
                         btn.x + btn.width <= card.x + 1 || btn.y >= card.y + card.height - 1;
      EXPECT_TRUE(apart) << "group " << gi << ": the continue control covers the panel: card " << card.x << ","
                         << card.y << " " << card.width << "x" << card.height << ", control " << btn.x << "," << btn.y
                         << " " << btn.width << "x" << btn.height;
    }
    for (eng::GameObject* g : groups[gi]) g->SetActive(false);
  }
}

/// The rect of the active object named `name` under `g` (the first found), if any.
std::optional<eng::Rect> RectOf(eng::GameObject* g, const std::string& name) {
  if (!g) return std::nullopt;
  if (g->name() == name)
    if (auto* rt = g->GetComponent<eng::RectTransform>()) return rt->worldRect();
  for (eng::Transform* c : g->transform()->children())
    if (auto r = RectOf(c->gameObject(), name)) return r;
  return std::nullopt;
}

bool Overlap(const eng::Rect& a, const eng::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The local player stands in the middle of the picture; the countdown's texts and the move hint keep clear of it
// and of each other (the ready sign, the number and "GO!" take turns, so they may share a place).
TEST_P(LayoutTest, CountdownLeavesThePlayerAndEachOtherClear) {
  const WindowCase& c = GetParam();
  eng::Screen::SetSize(c.w, c.h);
  input->SetScreenSize(c.w, c.h);
  const eng::Rect safe{c.insets.x, c.insets.y, c.w - c.insets.x - c.insets.z, c.h - c.insets.y - c.insets.w};
  eng::Screen::SetSafeArea(safe);
  for (eng::GameObject* g : {view->timerPanel.get(), view->ready.get(), view->moveTutorial.get(),
                             view->timerTxt->gameObject(), view->go.get()})
    g->SetActive(true);
  engine.Frame(0.02f);
  engine.Frame(0.02f);
  // The character with its "YOU" label: about a tenth of the screen's height over its feet.
  const float w = float(c.w), h = float(c.h);
  const float unit = std::min(w, h);
  const eng::Rect player{w * 0.5f - unit * 0.08f, h * 0.5f - unit * 0.04f, unit * 0.16f, unit * 0.15f};
  const std::vector<std::string> names = {"LevelTitle", "ThemeTitle", "Back", "TimerTxt", "Go", "Hand"};
  std::map<std::string, eng::Rect> rects;
  for (const std::string& n : names) {
    auto r = RectOf(viewObj, n);
    ASSERT_TRUE(r) << n;
    rects[n] = *r;
    EXPECT_FALSE(Overlap(*r, player)) << n << " covers the player: " << r->x << "," << r->y << " " << r->width << "x"
                                      << r->height;
  }
  // The move hint's words (the first "Text" under the hint).
  auto hint = RectOf(view->moveTutorial.get(), "Text");
  ASSERT_TRUE(hint);
  EXPECT_FALSE(Overlap(*hint, player)) << "the move hint covers the player";
  for (const std::string n : {"TimerTxt", "Go", "Back"}) {
    EXPECT_FALSE(Overlap(rects[n], rects["LevelTitle"]))
        << n << " / level title: " << rects[n].y << "+" << rects[n].height << " vs " << rects["LevelTitle"].y << "+"
        << rects["LevelTitle"].height;
    EXPECT_FALSE(Overlap(rects[n], *hint)) << n << " / move hint";
  }
  EXPECT_FALSE(Overlap(rects["LevelTitle"], rects["ThemeTitle"]));
}

INSTANTIATE_TEST_SUITE_P(Windows, LayoutTest,
                         ::testing::Values(WindowCase{"Portrait", 720, 1280, eng::Vec4(0)},
                                           WindowCase{"Landscape", 1280, 720, eng::Vec4(0)},
                                           WindowCase{"TallPhoneNotch", 1080, 2400, eng::Vec4(0, 60, 0, 120)},
                                           WindowCase{"LandscapeNotch", 2400, 1080, eng::Vec4(120, 40, 120, 0)},
                                           // The desktop's simulated notch (--notch) on the default windows.
                                           WindowCase{"PortraitNotch", 720, 1280, eng::Vec4(0, 54, 0, 69)},
                                           WindowCase{"LandscapeNotch720", 1280, 720, eng::Vec4(69, 40, 69, 0)},
                                           WindowCase{"Tablet", 1536, 2048, eng::Vec4(0)},
                                           WindowCase{"SmallLandscape", 640, 360, eng::Vec4(0)},
                                           WindowCase{"Square", 1000, 1000, eng::Vec4(0)}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace screens_test
