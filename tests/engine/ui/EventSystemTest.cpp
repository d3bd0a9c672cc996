// Raycasts (topmost widget, canvas groups, sorting order) and pointer events on buttons, toggles, drags and
// text fields.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace eng {
namespace {

/// Records drags like an on-screen joystick would.
class DragProbe : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
 public:
  int begins = 0, ends = 0;
  // Sum of all reported deltas, so motion lost or reported twice shows up as a wrong total.
  Vec2 total{0, 0};
  void OnBeginDrag(PointerEventData&) override { ++begins; }
  void OnDrag(PointerEventData& e) override { total += e.delta; }
  void OnEndDrag(PointerEventData&) override { ++ends; }
};

// Gives each test its own engine, event system and empty canvas of order 0 on an 800 by 600
// screen. The canvas works in constant pixels, so pointer positions can be given in the same
// numbers as the widgets' rects.
class EventSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetSize(800, 600);
    es = EventSystem::Install(engine);
    canvas = MakeCanvas(0);
  }
  // The screen size is static and outlives the fixture, so it is put back for the tests that run
  // afterwards.
  void TearDown() override { Screen::SetSize(720, 1280); }
  Canvas* MakeCanvas(int order) {
    GameObject* c = GameObject::Create("canvas");
    c->AddComponent<RectTransform>();
    auto* cv = c->AddComponent<Canvas>();
    cv->scaleMode = CanvasScaleMode::ConstantPixelSize;
    cv->sortingOrder = order;
    return cv;
  }
  // Takes x and y of the rect as the position and width and height as the size. A widget made
  // later under the same parent is drawn over the earlier ones, so the order of calls matters to
  // the tests.
  Image* MakeImage(const std::string& name, Transform* parent, const Rect& r) {
    GameObject* g = GameObject::Create(name, parent);
    auto* rt = g->AddComponent<RectTransform>();
    rt->Set(Vec2(0), Vec2(0), Vec2(r.x, r.y), Vec2(r.width, r.height));
    return g->AddComponent<Image>();
  }
  // Press and release of pointer 0 at one point with no frame in between. Handlers run inside
  // these calls, so a test can check the outcome straight away.
  void Click(const Vec2& p) {
    es->PointerDown(0, p);
    es->PointerUp(0, p);
  }
  Engine engine;
  EventSystem* es = nullptr;
  Canvas* canvas = nullptr;
};

TEST_F(EventSystemTest, TopmostIsTheLastDrawnAndGroupsCanLetPointersThrough) {
  // The small front image lies wholly over the back one, so (150, 150) is on both, (50, 50) only
  // on the back and (500, 500) on neither.
  Image* back = MakeImage("back", canvas->transform(), {0, 0, 400, 400});
  Image* front = MakeImage("front", canvas->transform(), {100, 100, 100, 100});
  EXPECT_EQ(es->RaycastTop({150, 150}), front->gameObject());
  EXPECT_EQ(es->RaycastTop({50, 50}), back->gameObject());
  EXPECT_EQ(es->RaycastTop({500, 500}), nullptr);
  ASSERT_EQ(es->RaycastAll({150, 150}).size(), 2u);

  // Three ways to take the front image out of the raycast follow: a group, its own flag and an
  // inactive object. Each is undone before the next, so each is shown to be enough alone.
  auto* group = front->gameObject()->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  EXPECT_EQ(es->RaycastTop({150, 150}), back->gameObject());
  group->blocksRaycasts = true;
  front->raycastTarget = false;
  EXPECT_EQ(es->RaycastTop({150, 150}), back->gameObject());
  front->raycastTarget = true;
  front->gameObject()->SetActive(false);
  EXPECT_EQ(es->RaycastTop({150, 150}), back->gameObject());

  // A canvas with a higher sorting order covers one created later with a lower order.
  Canvas* top = MakeCanvas(5);
  // Made last but with the lowest order. At (10, 10) the canvases of order 5, 0 and -1 all have a
  // graphic, and the one of order 5 must win.
  Canvas* low = MakeCanvas(-1);
  Image* onTop = MakeImage("top", top->transform(), {0, 0, 50, 50});
  MakeImage("low", low->transform(), {0, 0, 50, 50});
  EXPECT_EQ(es->RaycastTop({10, 10}), onTop->gameObject());
}

TEST_F(EventSystemTest, HitsFollowDrawingOrderAndEveryGroupAboveTheGraphic) {
  Image* panel = MakeImage("panel", canvas->transform(), {0, 0, 300, 300});
  Image* row = MakeImage("row", panel->transform(), {0, 0, 200, 200});
  Image* icon = MakeImage("icon", row->transform(), {0, 0, 100, 100});
  MakeImage("beside", canvas->transform(), {0, 0, 50, 50});
  // Lists the names of the hits from the topmost down, and with each query also compares the short
  // yes-or-no answer with the list.
  auto names = [&](const Vec2& p) {
    std::vector<std::string> out;
    for (const RaycastResult& r : es->RaycastAll(p)) out.push_back(r.gameObject->name());
    // The yes-or-no question stops at the first graphic and agrees with the whole list.
    EXPECT_EQ(es->AnyRaycastHit(p), !out.empty()) << p.x << ", " << p.y;
    return out;
  };
  using Names = std::vector<std::string>;
  // Drawing goes parent first, then children, then the next sibling: panel, row, icon, beside.
  // Hits come in the reverse order, so the small sibling is ahead of the whole panel branch.
  EXPECT_EQ(names({10, 10}), (Names{"beside", "icon", "row", "panel"}));
  // This point is beyond the icon's 100 and the sibling's 50 pixels, which leaves the row (200)
  // and the panel (300).
  EXPECT_EQ(names({150, 150}), (Names{"row", "panel"}));
  EXPECT_EQ(names({250, 250}), (Names{"panel"}));
  EXPECT_EQ(names({350, 350}), Names{});

  // A group on the canvas's own parent still lets pointers through everything below it.
  GameObject* holder = GameObject::Create("holder");
  canvas->transform()->SetParent(holder->transform(), false);
  auto* outer = holder->AddComponent<CanvasGroup>();
  outer->blocksRaycasts = false;
  EXPECT_EQ(names({10, 10}), Names{});
  outer->SetEnabled(false);  // a disabled group changes nothing
  EXPECT_EQ(names({10, 10}), (Names{"beside", "icon", "row", "panel"}));

  // A group two levels up hides the icon and the row, not their parent nor the sibling.
  auto* middle = row->gameObject()->AddComponent<CanvasGroup>();
  middle->blocksRaycasts = false;
  EXPECT_EQ(names({10, 10}), (Names{"beside", "panel"}));
  middle->blocksRaycasts = true;
  // Only the image component is switched off; its object stays active, and the row beneath is
  // still hit.
  icon->SetEnabled(false);
  EXPECT_EQ(names({10, 10}), (Names{"beside", "row", "panel"}));
}

TEST_F(EventSystemTest, ButtonsClickOnReleaseOverThemWhenInteractable) {
  // Covers x from 100 to 300 and y from 100 to 180, so (150, 120) is on the button and (600, 500)
  // is off it.
  Image* img = MakeImage("button", canvas->transform(), {100, 100, 200, 80});
  auto* button = img->gameObject()->AddComponent<Button>();
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });
  Click({150, 120});
  EXPECT_EQ(clicks, 1);
  // Press on the button, release elsewhere: no click.
  es->PointerDown(0, {150, 120});
  // The pressed state lasts from press to release and is cleared even when the release lands
  // elsewhere and gives no click.
  EXPECT_TRUE(button->pressed());
  es->PointerUp(0, {600, 500});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->pressed());
  button->interactable = false;
  Click({150, 120});
  EXPECT_EQ(clicks, 1);
  // Switched back on first, so that the group alone is what stops the next click.
  button->interactable = true;
  img->gameObject()->AddComponent<CanvasGroup>()->interactable = false;
  Click({150, 120});
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, PressTintsTheTargetAndReleaseRestoresIt) {
  Image* img = MakeImage("button", canvas->transform(), {0, 0, 100, 100});
  img->color = Color(1, 0.5f, 0);
  auto* button = img->gameObject()->AddComponent<Button>();
  // The pressed colour multiplies the image's own colour: (1, 0.5, 0) times 0.5 gives (0.5, 0.25,
  // 0).
  button->pressedColor = Color(0.5f, 0.5f, 0.5f);
  es->PointerDown(0, {50, 50});
  // The colour is read after a frame, so the tint need not show within PointerDown itself.
  engine.Frame(1.0f / 60);
  EXPECT_EQ(img->color, Color(0.5f, 0.25f, 0));
  es->PointerUp(0, {50, 50});
  engine.Frame(1.0f / 60);
  // The exact starting colour has to come back; otherwise repeated presses would darken the image
  // step by step.
  EXPECT_EQ(img->color, Color(1, 0.5f, 0));
}

TEST_F(EventSystemTest, ClicksReachTheHandlerAboveTheHitGraphic) {
  Image* bg = MakeImage("toggle", canvas->transform(), {0, 0, 100, 100});
  auto* toggle = bg->gameObject()->AddComponent<Toggle>();
  Image* check = MakeImage("check", bg->transform(), {10, 10, 50, 50});
  toggle->checkmark = check->gameObject();
  // Fixes the starting state as off, whatever the toggle begins with, and without a notification.
  toggle->SetIsOnWithoutNotify(false);
  std::vector<bool> seen;
  toggle->onValueChanged.Add([&](bool on) { seen.push_back(on); });
  Click({90, 90});  // on the background
  EXPECT_TRUE(toggle->isOn());
  EXPECT_TRUE(check->gameObject()->activeSelf());
  // The checkmark can be hit here only because the first click turned it on, so the order of the
  // two clicks matters.
  Click({20, 20});  // on the checkmark: the toggle above it handles the click
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FALSE(check->gameObject()->activeSelf());
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  // The toggle is already off after the second click, so this call changes nothing.
  toggle->SetIsOn(false);
  EXPECT_EQ(seen.size(), 2u) << "no notification without a change";
}

TEST_F(EventSystemTest, DragsBeginPastTheThresholdAndEndOnRelease) {
  Image* pad = MakeImage("pad", canvas->transform(), {0, 0, 300, 300});
  auto* probe = pad->gameObject()->AddComponent<DragProbe>();
  es->PointerDown(3, {100, 100});
  // A move of (2, 1), a little over two pixels, stays below the threshold and starts no drag.
  es->PointerMove(3, {102, 101});
  EXPECT_EQ(probe->begins, 0);
  // The move that crosses the threshold begins the drag and also delivers its own delta.
  es->PointerMove(3, {130, 100});
  es->PointerMove(3, {160, 120});
  EXPECT_EQ(probe->begins, 1);
  // Drags keep going when the finger leaves the widget.
  es->PointerMove(3, {500, 500});
  es->PointerUp(3, {500, 500});
  EXPECT_EQ(probe->ends, 1);
  // Counted from (102, 101), the last point before the drag began: (28, -1) + (30, 20) + (340,
  // 380) = (398, 399). The small first move is not handed over later, and the release adds nothing
  // because it is at the same point.
  EXPECT_EQ(probe->total, Vec2(500 - 102, 500 - 101));
}

TEST_F(EventSystemTest, PointerOverInterfaceIsReported) {
  MakeImage("panel", canvas->transform(), {0, 0, 100, 100});
  es->PointerDown(1, {50, 50});
  EXPECT_TRUE(es->IsPointerOverGameObject(1));
  EXPECT_TRUE(es->IsPointerOverGameObject());
  es->PointerMove(1, {400, 400});
  // The answer follows the pointer's present position, not the place where it was pressed.
  EXPECT_FALSE(es->IsPointerOverGameObject(1));
  es->PointerUp(1, {400, 400});
  EXPECT_FALSE(es->IsPointerOverGameObject(1));
  EXPECT_FALSE(es->IsPointerOverGameObject(-1));
}

TEST_F(EventSystemTest, InputFieldTakesTypedTextWhileFocused) {
  Image* box = MakeImage("field", canvas->transform(), {0, 0, 300, 60});
  auto* field = box->gameObject()->AddComponent<InputField>();
  GameObject* label = GameObject::Create("text", box->transform());
  label->AddComponent<RectTransform>();
  field->textComponent = label->AddComponent<Text>();
  // The limit counts characters, not bytes, which matters for the accented letter typed below.
  field->characterLimit = 5;
  std::vector<std::string> changes, ends;
  field->onValueChanged.Add([&](const std::string& s) { changes.push_back(s); });
  field->onEndEdit.Add([&](const std::string& s) { ends.push_back(s); });

  // Text typed without focus is dropped and raises no change either: the list of changes checked
  // below starts with "ab".
  field->ProcessTyped("ignored");
  EXPECT_EQ(field->text(), "") << "typing needs focus";
  Click({10, 10});
  ASSERT_TRUE(field->isFocused());
  field->ProcessTyped("ab");
  // The backspace removes the "c" typed just before it in the same call. The whole string counts
  // as one edit, so listeners see "abd" once and never "abdc" or a step in between.
  field->ProcessTyped("c\bd");
  EXPECT_EQ(field->text(), "abd");
  // Three characters are there already, so the accented letter and "x" fill the limit of five and
  // "yz" is cut. The result is six bytes long.
  field->ProcessTyped("\xc3\xa9xyz");  // é counts as one character
  EXPECT_EQ(field->text(), "abd\xc3\xa9x");
  EXPECT_EQ(field->textComponent->text, field->text());
  // A newline ends the editing instead of being inserted: focus goes, onEndEdit gets the final
  // text once, and no further change is reported.
  field->ProcessTyped("\n");
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(changes, (std::vector<std::string>{"ab", "abd", "abd\xc3\xa9x"}));
  EXPECT_EQ(ends, (std::vector<std::string>{"abd\xc3\xa9x"}));
  // A press elsewhere unfocuses it.
  Click({10, 10});
  es->PointerDown(0, {700, 500});
  es->PointerUp(0, {700, 500});
  // Focus is checked after a frame, so it need not be lost within the press itself.
  engine.Frame(1.0f / 60);
  EXPECT_FALSE(field->isFocused());
}

TEST_F(EventSystemTest, TextReportsItsPreferredSize) {
  GameObject* g = GameObject::Create("label", canvas->transform());
  auto* rt = g->AddComponent<RectTransform>();
  // The width of 120 is what the text wraps at; the preferred width below may exceed it, as it is
  // measured without wrapping.
  rt->sizeDelta = Vec2(120, 50);
  auto* text = g->AddComponent<Text>();
  text->fontSize = 30;
  text->text = "short";
  // Height of a single line, kept as the unit for the wrapped and unwrapped heights below.
  const float one = text->preferredHeight();
  EXPECT_GT(text->preferredWidth(), 0);
  EXPECT_LT(text->preferredWidth(), 120);
  text->text = "a much longer line that wraps";
  EXPECT_GT(text->preferredWidth(), 120);
  EXPECT_GE(text->preferredHeight(), 2 * one - 1e-3f);
  text->wrap = false;
  // With wrapping off the same long text is one line again, so its height drops back to that of
  // the short text.
  EXPECT_NEAR(text->preferredHeight(), one, 1e-3f);
}

TEST_F(EventSystemTest, ImageFillAndGroupAlphaShapeItsTriangles) {
  Image* img = MakeImage("bar", canvas->transform(), {0, 0, 200, 20});
  img->type = ImageType::Filled;
  img->fillAmount = 0.25f;
  ui::Triangles t;
  img->Populate(t, img->rectTransform()->worldRect(), 1.0f, 0.5f);
  // A quarter of the 200 by 20 bar is 1000 square pixels. The last argument of Populate ends up as
  // the alpha of the corners.
  EXPECT_NEAR(ui::TriangleArea(t), 0.25f * 200 * 20, 1e-3f);
  EXPECT_NEAR(t[0].color.a, 0.5f, 1e-6f);
  auto* outer = canvas->gameObject()->AddComponent<CanvasGroup>();
  outer->alpha = 0.5f;
  img->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.4f;
  // Alphas multiply up the hierarchy, across the canvas's group too: 0.5 * 0.4 = 0.2.
  EXPECT_NEAR(CanvasGroup::Resolve(img->transform()).alpha, 0.2f, 1e-6f);
}

// The yes-or-no question reads the enabled graphics instead of walking the interface: over many made-up
// interfaces (nested and separate canvases, objects outside any canvas, hidden parents, disabled and destroyed
// graphics, graphics that let pointers through, groups) it answers as the whole list does at every point.
TEST_F(EventSystemTest, TheYesOrNoQuestionAgreesWithTheListEverywhere) {
  // A fixed seed builds the same interfaces on every run, so a failure can be repeated.
  uint32_t state = 12345;
  auto next = [&state](uint32_t n) {
    // Unsigned arithmetic wraps around at 32 bits, which this generator relies on. The low eight
    // bits are dropped because they repeat after short cycles.
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  Canvas* second = MakeCanvas(3);
  GameObject* loose = GameObject::Create("loose");  // no canvas above it
  loose->AddComponent<RectTransform>();
  // Each new image joins this list, so later ones can nest at any depth under either canvas or
  // under the object without one.
  std::vector<Transform*> parents{canvas->transform(), second->transform(), loose->transform()};
  std::vector<Image*> images;
  for (int i = 0; i < 40; ++i) {
    Transform* parent = parents[next(static_cast<uint32_t>(parents.size()))];
    // Braces fix the order of the four calls from left to right, which keeps the sequence
    // repeatable. Sides run from 40 to 339 pixels.
    const Rect r{float(next(600)), float(next(400)), float(40 + next(300)), float(40 + next(300))};
    Image* img = MakeImage("img" + std::to_string(i), parent, r);
    images.push_back(img);
    parents.push_back(img->transform());
    // Applies to images 4, 13, 22 and 31, which can still become parents of later images.
    if (i % 9 == 4) img->gameObject()->AddComponent<Canvas>();  // a nested canvas
  }
  // Asks both questions on a grid of 20 by 17 points. A failed assertion leaves only this lambda,
  // so the test goes on to its next stage.
  auto agree = [&](const char* stage) {
    int hits = 0;
    for (int y = 0; y < 600; y += 37)
      for (int x = 0; x < 800; x += 41) {
        const Vec2 p{static_cast<float>(x), static_cast<float>(y)};
        const bool listed = !es->RaycastAll(p).empty();
        ASSERT_EQ(es->AnyRaycastHit(p), listed) << stage << " at " << x << ", " << y;
        hits += listed;
      }
    // Without a single hit both answers would be "no" everywhere and the agreement would prove
    // nothing.
    EXPECT_GT(hits, 0) << stage;
  };
  agree("as built");
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    // Changes pile up from round to round, and the same image may be picked again, which can undo
    // an earlier change.
    for (int k = 0; k < 8; ++k) {
      Image* img = images[next(static_cast<uint32_t>(images.size()))];
      switch (next(5)) {
        case 0:
          img->gameObject()->SetActive(!img->gameObject()->activeSelf());
          break;
        case 1:
          img->SetEnabled(!img->enabled());
          break;
        case 2:
          img->raycastTarget = !img->raycastTarget;
          break;
        case 3: {
          // An existing group is reused, so a second pick flips its flag back instead of adding
          // another group.
          CanvasGroup* g = img->gameObject()->GetComponent<CanvasGroup>();
          if (!g) g = img->gameObject()->AddComponent<CanvasGroup>();
          g->blocksRaycasts = !g->blocksRaycasts;
          break;
        }
        default:
          // Shifts the widget by -100 to 99 pixels on each axis.
          img->rectTransform()->anchoredPosition += Vec2(float(next(200)) - 100.0f, float(next(200)) - 100.0f);
          break;
      }
    }
    agree("changed");
  }
  // Destroyed graphics and a canvas that goes away.
  for (int i = 0; i < 40; i += 7) Destroy(images[static_cast<size_t>(i)]->gameObject());
  // A frame runs between destroying the objects and asking again. The list of images still holds
  // the destroyed ones, so nothing after this point may read it.
  engine.Frame(0.016f);
  agree("after destroying some");
  second->SetEnabled(false);
  agree("with the second canvas off");
}

}  // namespace
}  // namespace eng
