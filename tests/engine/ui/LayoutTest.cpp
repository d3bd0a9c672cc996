// Canvas scaling, rect-transform layout (anchors, pivots, nesting, scale) and screen-to-local conversion.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace eng {
namespace {

// Builds small element trees on an 800×600 screen and compares the rectangles, local points and
// scales that layout gives with values worked out by hand. The fixture makes one root canvas with
// a scale of 1, Child hangs elements under it, and a test changes the scale mode where it needs
// another. In the expected numbers y grows upwards and a rect is named by its lower left corner.
// Screen size and safe area are static state shared by all tests, so they are set before each test
// and put back after it.
class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetSize(800, 600);
    // With a default rect as safe area the canvas covers the whole screen, which the expected
    // numbers of the other tests count on.
    Screen::SetSafeArea(Rect{});
    GameObject* c = GameObject::Create("canvas");
    c->AddComponent<RectTransform>();
    canvas = c->AddComponent<Canvas>();
    canvas->scaleMode = CanvasScaleMode::ConstantPixelSize;
  }
  void TearDown() override {
    Screen::SetSize(720, 1280);
    Screen::SetSafeArea(Rect{});
  }
  // The anchors span a part of the parent, size is added to that span, and the pivot of the result
  // lies pos away from the same fraction of the span. With both anchors equal the span is zero and
  // size is the full size.
  RectTransform* Child(Transform* parent, Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 pos, Vec2 size) {
    auto* rt = GameObject::Create("el", parent)->AddComponent<RectTransform>();
    rt->anchorMin = aMin;
    rt->anchorMax = aMax;
    rt->pivot = pivot;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
  }
  // A member, so the engine is built before SetUp creates the first object and lives until after
  // TearDown.
  Engine engine;
  Canvas* canvas = nullptr;
};

// The ratios of width and height are blended by their logarithms. For 720×2560 against 720×1280
// they are 1 and 2, and a match of 0.5 gives √2, about 1.414, where a plain average would give
// 1.5.
TEST(CanvasScale, MatchesWidthHeightOrALogBlend) {
  struct Case {
    Vec2 screen, reference;
    float match, expected;
  } cases[] = {
      {{1440, 2560}, {720, 1280}, 0.0f, 2.0f},
      {{1440, 2560}, {720, 1280}, 1.0f, 2.0f},
      {{720, 2560}, {720, 1280}, 0.0f, 1.0f},
      {{720, 2560}, {720, 1280}, 1.0f, 2.0f},
      {{720, 2560}, {720, 1280}, 0.5f, std::sqrt(2.0f)},
      {{360, 640}, {720, 1280}, 0.3f, 0.5f},
      {{800, 600}, {0, 1280}, 0.5f, 1.0f},  // bad reference: unscaled
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Canvas::ComputeScale(c.screen, c.reference, c.match), c.expected, 1e-5f)
        << c.screen.x << "x" << c.screen.y << " match " << c.match;
}

// The top bar spans 800 by 0, so its size is 800×40; its pivot is on the upper edge at 600 - 10 =
// 590, which puts the lower edge at 550. In the last case the anchors run from 200 to 600 across,
// and pos moves the left edge to 205.
TEST_F(LayoutTest, AnchorsPivotsAndOffsetsPlaceRects) {
  Transform* root = canvas->transform();
  struct Case {
    Vec2 aMin, aMax, pivot, pos, size;
    Rect expected;
  } cases[] = {
      {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {350, 275, 100, 50}},
      {{1, 1}, {1, 1}, {1, 1}, {-5, -5}, {50, 50}, {745, 545, 50, 50}},
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {10, 10, 780, 580}},
      {{0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 40}, {0, 550, 800, 40}},  // top bar stretched across
      {{0.25f, 0}, {0.75f, 0.5f}, {0, 0}, {5, 0}, {0, 0}, {205, 0, 400, 300}},
  };
  for (const Case& c : cases) {
    const Rect r = Child(root, c.aMin, c.aMax, c.pivot, c.pos, c.size)->worldRect();
    EXPECT_NEAR(r.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(r.y, c.expected.y, 1e-3f);
    EXPECT_NEAR(r.width, c.expected.width, 1e-3f);
    EXPECT_NEAR(r.height, c.expected.height, 1e-3f);
  }
}

TEST_F(LayoutTest, NestingScaleAndCanvasScaleCompose) {
  canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  canvas->referenceResolution = Vec2(400, 300);  // 800×600 screen: scale 2
  RectTransform* panel = Child(canvas->transform(), {0, 0}, {0, 0}, {0, 0}, {10, 10}, {200, 100});
  EXPECT_EQ(panel->worldRect(), (Rect{20, 20, 400, 200}));
  RectTransform* inner = Child(panel->transform(), {1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 20});
  // The upper right corners meet at canvas (210, 110), so the inner one starts at (160, 90), which
  // is (320, 180) in pixels.
  EXPECT_EQ(inner->worldRect(), (Rect{320, 180, 100, 40}));
  // Scaling the panel scales its content about the panel's pivot.
  panel->transform()->SetLocalScale(Vec3(0.5f, 0.5f, 1));
  EXPECT_EQ(panel->worldRect(), (Rect{20, 20, 200, 100}));
  // The inner corner was (300, 160) pixels from the panel's pivot at (20, 20); half of that is
  // (150, 80), hence (170, 100).
  EXPECT_EQ(inner->worldRect(), (Rect{170, 100, 50, 20}));
}

TEST_F(LayoutTest, CanvasStaysInsideTheSafeArea) {
  Screen::SetSafeArea(Rect{0, 40, 800, 500});
  RectTransform* full = Child(canvas->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  EXPECT_EQ(full->worldRect(), (Rect{0, 40, 800, 500}));
  // The rect of the same element is asked for again, so the switch must take effect after a layout
  // has already been made.
  canvas->fitSafeArea = false;
  EXPECT_EQ(full->worldRect(), (Rect{0, 0, 800, 600}));
}

TEST_F(LayoutTest, ScreenPointsConvertToLocalPointsAroundThePivot) {
  canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  canvas->referenceResolution = Vec2(400, 300);
  RectTransform* rt = Child(canvas->transform(), {0, 0}, {0, 0}, {0.25f, 0.5f}, {100, 100}, {80, 40});
  // Pivot sits at canvas (100, 100) → screen (200, 200).
  struct Case {
    // Local points are in canvas units from the pivot: screen 160 is 40 pixels left of 200, and at
    // scale 2 that is -20.
    Vec2 screen, local;
  } cases[] = {{{200, 200}, {0, 0}}, {{160, 160}, {-20, -20}}, {{280, 240}, {40, 20}}, {{0, 0}, {-100, -100}}};
  for (const Case& c : cases) {
    Vec2 local;
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(*rt, c.screen, nullptr, local));
    EXPECT_NEAR(local.x, c.local.x, 1e-4f);
    EXPECT_NEAR(local.y, c.local.y, 1e-4f);
  }
  EXPECT_TRUE(RectangleContainsScreenPoint(*rt, {180, 200}));
  // Screen x 330 is local 65, just past the right edge at 60.
  EXPECT_FALSE(RectangleContainsScreenPoint(*rt, {330, 200}));
  // The local rect's corners match the pivot convention.
  EXPECT_EQ(rt->rect(), (Rect{-20, -20, 80, 40}));
  // A scale of zero on x squeezes the rect to a line, so no single local point belongs to a screen
  // point and the conversion must return false.
  rt->transform()->SetLocalScale(Vec3(0, 1, 1));
  Vec2 local;
  EXPECT_FALSE(ScreenPointToLocalPointInRectangle(*rt, {200, 200}, nullptr, local));
}

TEST_F(LayoutTest, SetScreenPositionMovesThePivotThere) {
  canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  canvas->referenceResolution = Vec2(400, 300);
  RectTransform* panel = Child(canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
  RectTransform* marker = Child(panel->transform(), {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {10, 10});
  // The marker hangs from the panel's lower left corner at screen (300, 200), so the call has to
  // undo both the parent's place and the scale of 2. The target lies outside the panel, which must
  // not matter.
  marker->SetScreenPosition({123, 456});
  EXPECT_NEAR(marker->worldRect().center().x, 123, 1e-3f);
  EXPECT_NEAR(marker->worldRect().center().y, 456, 1e-3f);
}

// Layout remembers the canvas on an element's object and its parent's interface element; a canvas or element
// added, destroyed or swapped by reparenting after a layout must show in the next one.
TEST_F(LayoutTest, ALayoutFollowsCanvasesAndParentsChangedAfterIt) {
  GameObject* holder = GameObject::Create("holder");
  holder->AddComponent<RectTransform>()->Set({0, 0}, {0, 0}, {0, 0}, {800, 600});
  RectTransform* panel = Child(holder->transform(), {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50});
  RectTransform* inner = Child(panel->transform(), {0, 0}, {0, 0}, {0, 0}, {5, 5}, {10, 10});
  const Rect panelAlone{10, 20, 100, 50}, innerAlone{15, 25, 10, 10};
  ASSERT_EQ(panel->worldRect(), panelAlone);
  ASSERT_EQ(inner->worldRect(), innerAlone);

  // A root canvas on the panel: the panel now covers the screen at the canvas scale, and its content follows.
  auto* own = panel->gameObject()->AddComponent<Canvas>();
  own->scaleMode = CanvasScaleMode::ConstantPixelSize;
  own->constantScale = 2.0f;
  EXPECT_EQ(panel->worldRect(), (Rect{0, 0, 800, 600}));
  EXPECT_EQ(inner->worldRect(), (Rect{10, 10, 20, 20}));
  own->constantScale = 1.0f;
  EXPECT_EQ(inner->worldRect(), (Rect{5, 5, 10, 10}));

  // Destroyed (at the end of the frame): the panel is laid out in its parent again.
  Destroy(own);
  engine.Frame(1.0f / 60.0f);
  EXPECT_EQ(panel->worldRect(), panelAlone);
  EXPECT_EQ(inner->worldRect(), innerAlone);

  // Moved under another element: laid out in the new parent.
  GameObject* other = GameObject::Create("other");
  other->AddComponent<RectTransform>()->Set({0, 0}, {0, 0}, {0, 0}, {400, 300});
  RectTransform* shelf = Child(other->transform(), {0, 0}, {0, 0}, {0, 0}, {100, 200}, {300, 80});
  ASSERT_EQ(shelf->worldRect(), (Rect{100, 200, 300, 80}));
  // With false the local values stay as they are, so the offset of (5, 5) now counts from the
  // shelf.
  inner->transform()->SetParent(shelf->transform(), false);
  EXPECT_EQ(inner->worldRect(), (Rect{105, 205, 10, 10}));

  // The new parent loses its interface element: the inner one becomes a root of its own, covering the screen.
  Destroy(shelf);
  engine.Frame(1.0f / 60.0f);
  EXPECT_EQ(inner->worldRect(), (Rect{0, 0, 800, 600}));
  // And a new element on that parent places it in the parent again.
  shelf = other->transform()->children().front()->gameObject()->AddComponent<RectTransform>();
  shelf->Set({0, 0}, {0, 0}, {40, 30}, {20, 20});
  EXPECT_EQ(shelf->worldRect(), (Rect{40, 30, 20, 20}));
  EXPECT_EQ(inner->worldRect(), (Rect{45, 35, 10, 10}));
}

TEST_F(LayoutTest, TheCanvasScaleFollowsEachOfItsInputs) {
  canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  canvas->referenceResolution = Vec2(400, 300);
  canvas->matchWidthOrHeight = 0.5f;
  struct Case {
    const char* change;
    Vec2 screen, reference;
    float match;
  } cases[] = {
      {"start", {800, 600}, {400, 300}, 0.5f},          {"screen width", {1600, 600}, {400, 300}, 0.5f},
      {"screen height", {1600, 900}, {400, 300}, 0.5f}, {"reference x", {1600, 900}, {800, 300}, 0.5f},
      {"reference y", {1600, 900}, {800, 450}, 0.5f},   {"match", {1600, 900}, {800, 450}, 0.0f},
      {"match back", {1600, 900}, {800, 450}, 1.0f},    {"all back", {800, 600}, {400, 300}, 0.5f},
  };
  // Every row goes onto the same canvas, so a scale kept from the row before would show. Asking
  // twice checks that a remembered answer equals the fresh one.
  for (const Case& c : cases) {
    Screen::SetSize(static_cast<int>(c.screen.x), static_cast<int>(c.screen.y));
    canvas->referenceResolution = c.reference;
    canvas->matchWidthOrHeight = c.match;
    const float want = Canvas::ComputeScale(c.screen, c.reference, c.match);
    EXPECT_EQ(canvas->scaleFactor(), want) << c.change;
    EXPECT_EQ(canvas->scaleFactor(), want) << c.change << " (asked again)";
  }
  canvas->scaleMode = CanvasScaleMode::ConstantPixelSize;
  canvas->constantScale = 3.0f;
  EXPECT_EQ(canvas->scaleFactor(), 3.0f);
}

}  // namespace
}  // namespace eng
