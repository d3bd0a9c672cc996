// The match display with real characters (and its default hooks into them): the player icons of the match
// registry, the arena podium with figures in the three spots on the podium layer, dressed in copies of the
// characters' skins and growing after 2 s to a size that follows the characters' growth, the podium camera's
// render texture, the arena panel's names and flags, and the kill icon's bounce.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshBuilders.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "game/characters/Attack.h"
#include "game/screens/ArenaPedestal.h"
#include "game/screens/MatchView.h"
#include "tests/game/characters/CharacterTestSupport.h"

namespace {

// One row of the scale table: how often the character has grown, the scale its figure starts from
// and the scale expected back. The name field doubles as the test's suffix, so it must be unique
// within the table and hold only characters that gtest accepts in a test name.
struct ScaleCase {
  std::string name;
  int timesGrown;
  float start;
  float expected;
};
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of ScaleCase.
// Without it a failing case would be reported as a dump of the struct's bytes.
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class FigureScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(FigureScaleTest, GrowsWithTheCharacterUpToTheLimit) {
  EXPECT_FLOAT_EQ(ArenaPedestal::FigureScale(GetParam().timesGrown, GetParam().start), GetParam().expected);
}

// The rows fit a step of 0.1 for each growth with a ceiling of 1.4: three growths give 0.8 + 0.3 =
// 1.1, six land exactly on 1.4, and twenty stay there. The last row shows that the ceiling also
// holds for the starting scale, since 1.6 comes back as 1.4 with no growth at all.
INSTANTIATE_TEST_SUITE_P(Scales, FigureScaleTest,
                         ::testing::Values(ScaleCase{"NeverGrown", 0, 0.8f, 0.8f},
                                           ScaleCase{"ThreeTimes", 3, 0.8f, 1.1f},
                                           ScaleCase{"AtTheLimit", 6, 0.8f, 1.4f},
                                           ScaleCase{"PastTheLimit", 20, 0.8f, 1.4f},
                                           ScaleCase{"BigTemplate", 0, 1.6f, 1.4f}),
                         [](const auto& info) { return info.param.name; });

class ArenaPedestalTest : public char_test::CharacterTest {
 protected:
  // The screen size is set before the view is built, because the podium camera's texture is
  // expected to be 720 by 1280 without any later resize. The pedestal is reached through the
  // view's own arena panel, so these tests also depend on BuildMatchView having wired that
  // reference.
  void SetUp() override {
    CharacterTest::SetUp();
    eng::Screen::SetSize(720, 1280);
    eng::Screen::SetSafeArea(eng::Rect{});
    canvas = eng::GameObject::Create("Canvas");
    canvas->AddComponent<eng::RectTransform>();
    canvas->AddComponent<eng::Canvas>();
    viewObj = BuildMatchView(canvas->transform());
    view = viewObj->GetComponent<MatchView>();
    pedestal = view->arenaPanel.arenaPedestalAnimCtrl.get();
  }
  // ResetServices is static, so what it resets outlives this fixture's view and would carry over
  // into the next test.
  void TearDown() override {
    MatchView::ResetServices();
    CharacterTest::TearDown();
  }

  // Walks the whole subtree and fails on the first object found on another layer. The podium
  // camera draws a single layer, so one child left behind would be missing from the picture.
  static bool AllOnLayer(eng::GameObject* g, int layer) {
    if (g->layer() != layer) return false;
    for (eng::Transform* c : g->transform()->children())
      if (!AllOnLayer(c->gameObject(), layer)) return false;
    return true;
  }

  eng::GameObject* canvas = nullptr;
  eng::GameObject* viewObj = nullptr;
  MatchView* view = nullptr;
  ArenaPedestal* pedestal = nullptr;
};

TEST_F(ArenaPedestalTest, PlacesDressedFiguresAndScalesThemAfterTwoSeconds) {
  ASSERT_NE(pedestal, nullptr);
  PlayerState* a = Spawn(true, eng::Vec3(0, 1, 0), PlumboType::Banana, "A");
  PlayerState* b = Spawn(true, eng::Vec3(3, 1, 0), PlumboType::Sharky, "B");
  PlayerState* c = Spawn(true, eng::Vec3(6, 1, 0), PlumboType::Plumbo, "C");
  // Nine growths go past the ceiling, three fall between, and zero leaves the figure as it starts.
  // From a start of 0.8 the final scales would be 1.4, 1.1 and 0.8.
  a->timesGrown = 9;
  b->timesGrown = 3;
  c->timesGrown = 0;
  Frames(1);
  // The podium has to be hidden at this point, otherwise the check after SetPedestal would not
  // show that the call itself turns it on.
  ASSERT_FALSE(pedestal->gameObject()->activeSelf());
  pedestal->SetPedestal(a, b, c);
  EXPECT_TRUE(pedestal->gameObject()->activeSelf());

  eng::GameObject* figures[3] = {pedestal->firstPlacePlayer.get(), pedestal->secondPlacePlayer.get(),
                                 pedestal->thirdPlacePlayer.get()};
  eng::Transform* spots[3] = {pedestal->firstPlace.get(), pedestal->secondPlace.get(), pedestal->thirdPlace.get()};
  // Read before any time passes, as the baseline for all later scale checks. The null guard is
  // needed because the loop that asserts the figures exist only comes afterwards.
  const float start = figures[0] ? figures[0]->transform()->localScale().x : 0;
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(figures[i], nullptr) << i;
    // Figures hang under the pedestal and not under their spots, so the next check compares world
    // positions.
    EXPECT_EQ(figures[i]->transform()->parent(), pedestal->transform());
    EXPECT_LT(glm::length(figures[i]->transform()->position() - spots[i]->position()), 1e-4f);
    // Turning the forward axis (0, 0, 1) by 180 degrees about the vertical gives (0, 0, -1), hence
    // the expected z of -1.
    const eng::Vec3 fwd = figures[i]->transform()->rotation() * eng::Vec3(0, 0, 1);
    EXPECT_NEAR(fwd.z, -1.0f, 1e-4f) << "turned 180 degrees about the vertical axis";
    EXPECT_TRUE(AllOnLayer(figures[i], ArenaPedestal::kPodiumLayer));
    auto* refs = figures[i]->GetComponentInChildren<PlumboRefs>(true);
    ASSERT_NE(refs, nullptr) << "a copy of the worn skin";
    EXPECT_EQ(refs->transform()->localPosition(), eng::Vec3(0));
    // A skin without a helicopter attacker is skipped. Where the copy has one, it must be hidden
    // and not spinning.
    if (RotationalAttacker* heli = refs->HelicopterAttacker()) {
      EXPECT_FALSE(heli->gameObject()->activeSelf());
      EXPECT_FALSE(heli->shouldRotate);
    }
  }
  // These are the bodies of the real characters, not of the figures: showing the podium also has
  // to switch off their gravity.
  for (PlayerState* p : {a, b, c}) {
    ASSERT_NE(p->Body(), nullptr);
    EXPECT_FALSE(p->Body()->useGravity());
  }
  // The checks fall at 1.9 s, 2.3 s and 2.8 s after SetPedestal: before the growth, during it and
  // once it has finished. Changing the delay or the length of the growth means moving these times
  // too.
  Seconds(1.9);
  EXPECT_FLOAT_EQ(figures[0]->transform()->localScale().x, start) << "nothing changes for 2 s";
  Seconds(0.4);  // 2.3 s: part way
  const float mid = figures[0]->transform()->localScale().x;
  EXPECT_GT(mid, start);
  EXPECT_LT(mid, 1.4f);
  Seconds(0.5);
  EXPECT_FLOAT_EQ(figures[0]->transform()->localScale().x, 1.4f);
  EXPECT_FLOAT_EQ(figures[1]->transform()->localScale().x, ArenaPedestal::FigureScale(3, start));
  EXPECT_FLOAT_EQ(figures[2]->transform()->localScale().x, start);
  EXPECT_FLOAT_EQ(figures[1]->transform()->localScale().y, figures[1]->transform()->localScale().x) << "uniform";
}

// The podium's step blocks are made once per process: the next match view's podium draws the same meshes, each
// step keeps a block of its own height, and a block is the rounded box of that size.
TEST_F(ArenaPedestalTest, TheNextViewsPodiumSharesTheStepBlocks) {
  ASSERT_NE(pedestal, nullptr);
  // The first view is still alive here, so equal pointers mean a shared mesh and cannot come from
  // a freed address being used again.
  eng::GameObject* next = BuildMatchView(canvas->transform());
  ArenaPedestal* again = next->GetComponent<MatchView>()->arenaPanel.arenaPedestalAnimCtrl.get();
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again, pedestal);
  // Returns null when the step object or its renderer is missing, so the assertion below reports
  // it instead of the test crashing.
  auto block = [](ArenaPedestal* p, int step) -> std::shared_ptr<eng::Mesh> {
    eng::Transform* t = p->transform()->Find("Step" + std::to_string(step));
    auto* r = t ? t->gameObject()->GetComponent<eng::MeshRenderer>() : nullptr;
    return r ? r->mesh : nullptr;
  };
  const float heights[3] = {1.2f, 0.8f, 0.5f};
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    const auto mine = block(pedestal, step);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(block(again, step), mine);
    // Catches a cache that ignores the height and hands the same block to every step.
    for (int other = 1; other <= 3; ++other) {
      if (other == step) continue;
      EXPECT_NE(block(pedestal, other), mine);
    }
    // Built anew and compared by content, since pointer equality alone would also pass for a
    // shared block of the wrong size. Step 1 is the tallest at 1.2, step 3 the lowest at 0.5.
    const auto fresh = eng::meshes::RoundedBox(eng::Vec3(1.5f, heights[step - 1], 1.5f), 0.12f);
    EXPECT_EQ(mine->positions, fresh->positions);
    EXPECT_EQ(mine->indices, fresh->indices);
  }
}

// The kill counter's skull is painted once per process: the next match view shows the same picture.
TEST_F(ArenaPedestalTest, TheNextViewsKillCounterSharesTheSkull) {
  auto skull = [](MatchView* v) -> std::shared_ptr<eng::Texture> {
    eng::Animator* anim = v->killsIconAnim.get();
    auto* img = anim ? anim->gameObject()->GetComponent<eng::Image>() : nullptr;
    return img && img->sprite ? img->sprite->texture : nullptr;
  };
  const auto mine = skull(view);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->width(), 128);
  const auto& px = mine->pixels();
  // Four bytes per pixel, 65536 in all. This is asserted so that the indexing below stays within
  // the buffer.
  ASSERT_EQ(px.size(), 128u * 128u * 4u);
  // Row 64, column 64 is pixel 64 * 128 + 64 = 8256. Its bytes start at 33024, and adding 3
  // reaches alpha at 33027.
  EXPECT_EQ(px[(64 * 128 + 64) * 4 + 3], 255) << "the middle of the head is opaque";
  EXPECT_EQ(px[3], 0) << "a corner is clear";
  eng::GameObject* next = BuildMatchView(canvas->transform());
  EXPECT_EQ(skull(next->GetComponent<MatchView>()), mine);
}

TEST_F(ArenaPedestalTest, ArenaPanelShowsNamesAndFlags) {
  PlayerState* a = Spawn(true, eng::Vec3(0, 1, 0), PlumboType::Plumbo, "A");
  PlayerState* b = Spawn(true, eng::Vec3(3, 1, 0), PlumboType::Plumbo, "B");
  PlayerState* c = Spawn(true, eng::Vec3(6, 1, 0), PlumboType::Plumbo, "C");
  Frames(1);
  const std::string names[3] = {"Rosie", "Blu", "Minty"};
  PlayerState* all[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    if (eng::TextMesh* label = all[i]->playerName.get()) label->text = names[i];
    // Each flag gets a sprite object of its own, so the pointer comparison below would notice two
    // flags being swapped.
    if (eng::SpriteRenderer* flag = all[i]->playerFlag.get()) flag->sprite = std::make_shared<eng::Sprite>();
  }
  view->SetUpArenaWinPanel(a, b, c);
  for (int i = 0; i < 3; ++i) {
    if (all[i]->playerName) {
      EXPECT_EQ(view->arenaPanel.winningPlayerNames[i]->text, names[i]);
    }
    if (all[i]->playerFlag) {
      EXPECT_EQ(view->arenaPanel.winningFlags[i]->sprite, all[i]->playerFlag->sprite);
    }
  }
  // One call to SetUpArenaWinPanel fills the labels and flags and also puts the figures on the
  // podium.
  EXPECT_TRUE(pedestal->gameObject()->activeSelf());
  EXPECT_NE(pedestal->thirdPlacePlayer.get(), nullptr);
}

// A podium name always stays on one line inside its spot: a short one at the podium size, a long one (a bot's
// name with its number, a long skin name) smaller until it fits.
TEST_F(ArenaPedestalTest, PodiumNamesFitOnOneLine) {
  PlayerState* a = Spawn(true, eng::Vec3(0, 1, 0), PlumboType::Plumbo, "A");
  PlayerState* b = Spawn(true, eng::Vec3(3, 1, 0), PlumboType::Plumbo, "B");
  PlayerState* c = Spawn(true, eng::Vec3(6, 1, 0), PlumboType::Plumbo, "C");
  Frames(1);
  const std::string names[3] = {"Blu", "Popcorn#5868", "Sir Squish the Third#2822"};
  PlayerState* all[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(all[i]->playerName.get(), nullptr);
    all[i]->playerName->text = names[i];
  }
  view->SetUpArenaWinPanel(a, b, c);
  float sizes[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    eng::Text* name = view->arenaPanel.winningPlayerNames[i].get();
    EXPECT_EQ(name->text, names[i]);
    EXPECT_FALSE(name->wrap) << names[i];
    // With wrapping off the text cannot break into a second line, so its preferred width at the
    // chosen font size has to fit the label's own width.
    EXPECT_LE(name->preferredWidth(), name->rectTransform()->rect().width) << names[i];
    EXPECT_LE(name->fontSize, kPodiumNameFontSize) << names[i];
    sizes[i] = name->fontSize;
  }
  EXPECT_FLOAT_EQ(sizes[0], kPodiumNameFontSize) << "a short name keeps the podium size";
  EXPECT_LT(sizes[2], sizes[1]) << "the longer the name, the smaller";
  EXPECT_LT(sizes[2], kPodiumNameFontSize);
  // The panel shown again with a short name in the first spot brings it back to the podium size.
  a->playerName->text = "Sir Squish the Third#2822";
  // The long name shrinks the first label, then the short one must restore it. This fails if
  // fitting starts from the label's current size instead of from kPodiumNameFontSize.
  view->SetUpArenaWinPanel(a, b, c);
  a->playerName->text = "Blu";
  view->SetUpArenaWinPanel(a, b, c);
  EXPECT_FLOAT_EQ(view->arenaPanel.winningPlayerNames[0]->fontSize, kPodiumNameFontSize);
}

// A null third place must be accepted by both the panel and the podium: no figure, an empty name
// and a hidden flag.
TEST_F(ArenaPedestalTest, FewerThanThreeCharactersLeaveTheSpotEmpty) {
  PlayerState* a = Spawn(true, eng::Vec3(0, 1, 0), PlumboType::Plumbo, "A");
  PlayerState* b = Spawn(true, eng::Vec3(3, 1, 0), PlumboType::Plumbo, "B");
  Frames(1);
  view->SetUpArenaWinPanel(a, b, nullptr);
  EXPECT_NE(pedestal->secondPlacePlayer.get(), nullptr);
  EXPECT_EQ(pedestal->thirdPlacePlayer.get(), nullptr);
  EXPECT_EQ(view->arenaPanel.winningPlayerNames[2]->text, "");
  EXPECT_FALSE(view->arenaPanel.winningFlags[2]->gameObject()->activeSelf());
}

TEST_F(ArenaPedestalTest, PodiumCameraRendersIntoAScreenSizedTexture) {
  auto* cam = pedestal->gameObject()->GetComponentInChildren<ArenaPedestalCamera>(true);
  ASSERT_NE(cam, nullptr);
  ASSERT_NE(cam->texture, nullptr);
  EXPECT_EQ(cam->texture->width(), 720);
  EXPECT_EQ(cam->texture->height(), 1280);
  ASSERT_NE(cam->rt, nullptr);
  // The material has to show the very texture the camera renders into, otherwise the podium would
  // be drawn but never seen through it.
  EXPECT_EQ(cam->rt->GetTexture("_MainTex").get(), cam->texture.get());
  auto* camera = cam->gameObject()->GetComponent<eng::Camera>();
  ASSERT_NE(camera, nullptr);
  // Compared for equality, so a mask with any additional layer fails as well.
  EXPECT_EQ(camera->cullingMask, 1u << ArenaPedestal::kPodiumLayer);
  EXPECT_EQ(camera->targetTexture, cam->texture);
}

TEST_F(ArenaPedestalTest, InitMakesAnIconPerRegisteredCharacter) {
  PlayerState* a = Spawn(true, eng::Vec3(0, 1, 0), PlumboType::Plumbo, "A");
  Spawn(true, eng::Vec3(3, 1, 0), PlumboType::Plumbo, "B");
  Spawn(true, eng::Vec3(6, 1, 0), PlumboType::Plumbo, "C");
  Frames(1);
  // Set before Init, which has to carry it into the icon. The expected list true, false, false
  // also fixes the icon order to the order of spawning.
  a->isDisabled = true;
  ASSERT_EQ(GameLogic::currentPlayers.Count(), 3u);
  viewObj->SetActive(true);
  view->Init();
  std::vector<bool> dead;
  for (PlumboMatchView* icon : view->playersPanel->GetComponentsInChildren<PlumboMatchView>(true))
    dead.push_back(icon->currentValue);
  EXPECT_EQ(dead, (std::vector<bool>{true, false, false}));
  // The panel is switched on and given a frame so that the layout has run before the positions are
  // read.
  view->playersPanel->SetActive(true);
  Frames(1);
  // The row lays the icons out side by side.
  std::vector<float> xs;
  for (eng::Transform* t : view->playersPanel->transform()->children())
    xs.push_back(t->gameObject()->GetComponent<eng::RectTransform>()->anchoredPosition.x);
  ASSERT_EQ(xs.size(), 3u);
  EXPECT_LT(xs[0], xs[1]);
  EXPECT_LT(xs[1], xs[2]);
  // In a centred row the outer icons mirror each other, for example -100 and 100, so their sum is
  // zero whatever the spacing.
  EXPECT_NEAR(xs[0] + xs[2], 0.0f, 1e-3f) << "centred";
}

TEST_F(ArenaPedestalTest, KillIconPlaysBounce) {
  eng::Animator* anim = view->killsIconAnim.get();
  ASSERT_NE(anim, nullptr);
  viewObj->SetActive(true);
  anim->gameObject()->transform()->parent()->gameObject()->SetActive(true);
  Frames(2);
  anim->Play("Bounce");
  // Keeps the largest scale seen over ten frames, so the test does not depend on which frame holds
  // the top of the bounce.
  float peak = 1.0f;
  for (int i = 0; i < 10; ++i) {
    Frames(1);
    peak = std::max(peak, anim->transform()->localScale().x);
  }
  EXPECT_GT(peak, 1.2f);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("Bounce"));
  Frames(30);
  EXPECT_FLOAT_EQ(anim->transform()->localScale().x, 1.0f) << "back to rest";
}

}  // namespace
