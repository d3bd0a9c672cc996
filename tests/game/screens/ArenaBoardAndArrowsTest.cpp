// The arena's live board (places, names, the crown, ties and short lists) and the bots' guiding arrows (hidden
// on screen, stuck to the nearest edge off screen and behind the camera, shrinking with distance).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/Canvas.h"
#include "game/characters/PlumboRefs.h"
#include "game/screens/TopPlayersView.h"
#include "game/screens/UIGuidingArrow.h"
#include "game/stages/StageBuilder.h"
#include "tests/game/characters/CharacterTestSupport.h"

namespace {

// A character with no rig or no crown icon counts as uncrowned, so a false result alone does not
// show that a crown was taken off; the tests pair it with a true result for the new leader.
// activeSelf reads the icon's own flag and ignores hidden parents.
bool Crowned(PlayerState* p) {
  PlumboRefs* rig = p->Plumbo();
  return rig && rig->CrownIcon() && rig->CrownIcon()->activeSelf();
}

// The fixture holds a board on a 720x1280 canvas and five characters. The tests pick characters by
// index in all, so the spawn order matters: the player is 0 and the bots follow in the order of
// names, which makes all[2] Mochi.
class TopPlayersViewTest : public char_test::CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    eng::Screen::SetSize(720, 1280);
    canvas = eng::GameObject::Create("Canvas");
    canvas->AddComponent<eng::RectTransform>();
    canvas->AddComponent<eng::Canvas>();
    board = BuildTopPlayersView(canvas->transform())->GetComponent<TopPlayersView>();
    const char* names[] = {"Pickle", "Mochi", "Tofu", "Noodle"};
    player = Spawn(false, eng::Vec3(0), PlumboType::Plumbo, "Player");
    all.push_back(player);
    for (const char* n : names) {
      PlayerState* bot = Spawn(true, eng::Vec3(0), PlumboType::Plumbo, n);
      // The board takes a bot's name from this label and shows it in upper case, "Mochi" as
      // "MOCHI". The player's label is left alone because its line is expected to read "YOU".
      bot->playerName->text = n;
      all.push_back(bot);
    }
    Frames(1);
  }
  /// The names on the board from the top.
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    // The container's children run from the top of the board downwards, the reverse of
    // board->entries, so this list can be compared directly with the places 1, 2, 3. Hidden cards
    // are skipped, which is how a short ranking gives fewer lines although three cards exist.
    for (eng::Transform* c : board->cointainer->children()) {
      auto* card = c->gameObject()->GetComponent<TopPlayerCardView>();
      if (card && c->gameObject()->activeSelf()) out.push_back(card->placement->text + " " + card->playerName->text);
    }
    return out;
  }
  eng::GameObject* canvas = nullptr;
  TopPlayersView* board = nullptr;
  PlayerState* player = nullptr;
  std::vector<PlayerState*> all;  // player, Pickle, Mochi, Tofu, Noodle
};

TEST_F(TopPlayersViewTest, ReadsOneTwoThreeFromTheTopWithTheCrownOnTheFirst) {
  // A tie for first between the player and Mochi: the order given decides, as the ranking's order does.
  board->InitView({all[2], player, all[1], all[3]});
  EXPECT_TRUE(board->gameObject()->activeSelf());
  // Four characters were passed in and three lines come out: Tofu, in fourth position, gets no
  // card.
  ASSERT_EQ(board->entries.size(), 3u);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"1 MOCHI", "2 YOU", "3 PICKLE"}));
  EXPECT_EQ(board->entries[0]->playerName->text, "PICKLE") << "entries[0] is the third place";
  EXPECT_EQ(board->entries[1]->playerName->color, TopPlayersView::PlayerNameColour()) << "the player in yellow";
  EXPECT_EQ(board->entries[2]->playerName->color, eng::Color(1, 1, 1, 1));
  // The crown is on the character's own rig rather than on the board, so the board has to switch
  // it on for the leader and off for the one who lost the lead.
  EXPECT_TRUE(Crowned(all[2]));
  EXPECT_FALSE(Crowned(player));

  // The other order of the same tie, after a death: the crown moves, the places stay 1, 2, 3.
  board->RefreshView({player, all[2], all[4]});
  EXPECT_EQ(Lines(), (std::vector<std::string>{"1 YOU", "2 MOCHI", "3 NOODLE"}));
  EXPECT_TRUE(Crowned(player));
  EXPECT_FALSE(Crowned(all[2]));
  EXPECT_EQ(board->topPlayer.get(), player);

  board->DeactivateView();
  // Deactivating has two effects to check: the board is hidden and the leader loses the crown.
  // Hiding the board alone would leave the player crowned, as the icon belongs to the character.
  EXPECT_FALSE(board->gameObject()->activeSelf());
  EXPECT_FALSE(Crowned(player));
}

// The leader's crown reads as a crown, not a disc: a band with five points standing on its rim, evenly round
// it, each point tipped with a jewel above the band.
TEST_F(TopPlayersViewTest, TheLeadersCrownIsABandWithFivePoints) {
  PlumboRefs* rig = player->Plumbo();
  ASSERT_NE(rig, nullptr);
  ASSERT_NE(rig->CrownIcon(), nullptr);
  eng::Transform* crown = rig->CrownIcon()->transform();
  std::vector<eng::Vec3> points, tips;
  int bands = 0;
  // The parts are recognised by object name, and both lists follow child order. The loop below
  // pairs points[i] with tips[i] and treats consecutive points as neighbours on the rim, so the
  // parts must be built in order round the band.
  for (eng::Transform* c : crown->children()) {
    const std::string& n = c->gameObject()->name();
    if (n == "Crown") ++bands;
    if (n == "CrownPoint") points.push_back(c->localPosition());
    if (n == "CrownTip") tips.push_back(c->localPosition());
  }
  EXPECT_EQ(bands, 1);
  ASSERT_EQ(points.size(), 5u);
  ASSERT_EQ(tips.size(), 5u);
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_GT(points[i].y, 0.05f) << "point " << i << " stands above the band's middle";
    EXPECT_GT(tips[i].y, points[i].y) << "tip " << i << " sits on its point";
    // The band lies flat in the x-z plane, so the distance from its axis leaves height out.
    const float r = std::hypot(points[i].x, points[i].z);
    EXPECT_GT(r, 0.1f) << "point " << i << " stands on the rim";
    // The modulo closes the ring: after point 4 comes point 0, so the last gap is checked as well.
    const eng::Vec3& next = points[(i + 1) % points.size()];
    // Neighbours among five even points on a circle are one pentagon side apart, 2 r sin(pi/5). A
    // radius of 0.2 would give about 0.235. The distance is taken in three dimensions, so points
    // at differing heights would miss it too.
    EXPECT_NEAR(eng::Distance(points[i], next), 2.0f * r * std::sin(3.14159265f / 5.0f), 1e-3f)
        << "the points are evenly spaced";
  }
}

TEST_F(TopPlayersViewTest, FewerThanThreeCharactersLeaveTheLowerLinesEmpty) {
  board->InitView({all[1], all[3]});
  // Places are numbered by position in the list given, so Tofu is second here and becomes first
  // once Pickle drops out of the next refresh.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"1 PICKLE", "2 TOFU"}));
  ASSERT_EQ(board->entries.size(), 3u) << "the three lines exist for later refreshes";
  board->RefreshView({all[3]});
  EXPECT_EQ(Lines(), (std::vector<std::string>{"1 TOFU"}));
  EXPECT_TRUE(Crowned(all[3]));
  EXPECT_FALSE(Crowned(all[1]));
  // The board grows again from one visible line to three, using the cards made at InitView; the
  // fourth character, Noodle, is left out.
  board->RefreshView({all[1], all[2], all[3], all[4]});
  EXPECT_EQ(Lines(), (std::vector<std::string>{"1 PICKLE", "2 MOCHI", "3 TOFU"}));
  board->RefreshView({});
  EXPECT_TRUE(Lines().empty());
  // With nobody ranked the remembered leader must be cleared too, or the board would go on holding
  // a character that is no longer listed.
  EXPECT_EQ(board->topPlayer.get(), nullptr);
}

// The fixture instantiates one arrow under a canvas and gives it a camera with a known view. Tests
// either call Place directly for a pure result, or call Init and run frames to see what the arrow
// does with its images.
class GuidingArrowTest : public char_test::CharacterTest {
 protected:
  static constexpr float kW = 720, kH = 1280;
  void SetUp() override {
    CharacterTest::SetUp();
    eng::Screen::SetSize(static_cast<int>(kW), static_cast<int>(kH));
    eng::GameObject* camObj = eng::GameObject::Create("Main Camera");
    cam = camObj->AddComponent<eng::Camera>();
    // Twelve up and twelve back gives a view 45 degrees downwards whose axis passes through the
    // world origin, so something standing at the origin appears at the screen's centre, (360,
    // 640).
    camObj->transform()->SetPosition(eng::Vec3(0, 12, -12));
    camObj->transform()->LookAt(eng::Vec3(0, 0, 0));
    canvas = eng::GameObject::Create("Canvas");
    canvas->AddComponent<eng::RectTransform>();
    canvas->AddComponent<eng::Canvas>();
    eng::GameObject* g = engine.Instantiate(GuidingArrowTemplate(), canvas->transform());
    arrow = g->GetComponent<UIGuidingArrow>();
  }
  /// The world point at screen (x, y), `depth` units in front of the camera.
  eng::Vec3 AtScreen(float x, float y, float depth = 15) const {
    return cam->ScreenToWorldPoint(eng::Vec3(x, y, depth));
  }

  eng::Camera* cam = nullptr;
  eng::GameObject* canvas = nullptr;
  UIGuidingArrow* arrow = nullptr;
};

struct EdgeCase {
  std::string name;
  eng::Vec2 at;  // where the target is on (or off) the screen
  eng::Vec2 expected;
};
// GoogleTest finds this overload by argument lookup and prints the case's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class ArrowEdgeTest : public GuidingArrowTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(ArrowEdgeTest, OffScreenTheArrowSticksToTheNearestEdge) {
  const EdgeCase& c = GetParam();
  // Place needs neither Init nor a frame: the sample point, target, camera and screen size are all
  // passed in. The sample point has no part in this check, which reads the position and the
  // off-screen flag.
  const auto pl = arrow->Place(eng::Vec3(0), AtScreen(c.at.x, c.at.y), *cam, kW, kH);
  EXPECT_TRUE(pl.offScreen);
  // Half a pixel of tolerance absorbs the rounding of going from screen to world and back again.
  EXPECT_NEAR(pl.screen.x, c.expected.x, 0.5f);
  EXPECT_NEAR(pl.screen.y, c.expected.y, 0.5f);
}

// The margin is 30 pixels on each side, so 900 stops at 720 - 30 = 690 and 1500 at 1280 - 30 =
// 1250. "Left" at x = 10 is still inside the picture but within the margin, and so counts as off
// screen. "Corner" is clamped on both axes at once.
INSTANTIATE_TEST_SUITE_P(Edges, ArrowEdgeTest,
                         ::testing::Values(EdgeCase{"Left", {10, 600}, {30, 600}},
                                           EdgeCase{"Right", {900, 400}, {690, 400}},
                                           EdgeCase{"Top", {360, 1500}, {360, 1250}},
                                           EdgeCase{"Bottom", {200, -300}, {200, 30}},
                                           EdgeCase{"Corner", {-100, 1400}, {30, 1250}}),
                         [](const auto& info) { return info.param.name; });

TEST_F(GuidingArrowTest, OnScreenTheTargetIsNotPointedAt) {
  const auto pl = arrow->Place(eng::Vec3(0), AtScreen(360, 640), *cam, kW, kH);
  EXPECT_FALSE(pl.offScreen);
  // Inside the margins the projected point comes back unclamped.
  EXPECT_NEAR(pl.screen.x, 360, 0.5f);
  EXPECT_NEAR(pl.screen.y, 640, 0.5f);
}

TEST_F(GuidingArrowTest, BehindTheCameraOnItsLeftPointsFromTheLeftEdge) {
  const eng::Transform* ct = cam->transform();
  // Six units behind the camera and eight to its left. Projecting such a point directly would
  // mirror it to the right side, so InFrontOfCamera has to move it across the camera's plane
  // first; the dot product starts at -6 and must end above zero.
  const eng::Vec3 behindLeft = ct->position() - ct->forward() * 6.0f - ct->right() * 8.0f;
  const eng::Vec3 moved = UIGuidingArrow::InFrontOfCamera(behindLeft, ct->position(), ct->forward());
  EXPECT_GT(glm::dot(moved - ct->position(), ct->forward()), 0.0f) << "moved in front of the camera's plane";
  const auto pl = arrow->Place(eng::Vec3(0), behindLeft, *cam, kW, kH);
  EXPECT_TRUE(pl.offScreen);
  EXPECT_NEAR(pl.screen.x, 30, 0.5f) << "the left edge, not a mirrored right one";
  const eng::Vec3 behindRight = ct->position() - ct->forward() * 6.0f + ct->right() * 8.0f;
  EXPECT_NEAR(arrow->Place(eng::Vec3(0), behindRight, *cam, kW, kH).screen.x, kW - 30, 0.5f);
}

TEST_F(GuidingArrowTest, ShrinksWithDistanceAndKeepsTheTallScreenTopMargin) {
  arrow->minPointerSize = 0.4f;
  arrow->maxPointerSize = 1.2f;
  arrow->maxResizeDistance = 40.0f;
  const eng::Vec3 off = AtScreen(-50, 640);
  // The same point serves as sample and target, so the distance is zero and the scale is
  // maxPointerSize.
  EXPECT_NEAR(arrow->Place(off, off, *cam, kW, kH).scale, 1.2f, 1e-4f) << "at the sample point: largest";
  // The target is pushed outwards along its line from the origin, which puts it more than 100
  // units from the sample point used next. That is well past maxResizeDistance of 40, so the scale
  // must stop at minPointerSize instead of shrinking further.
  const eng::Vec3 far = off + glm::normalize(off) * 100.0f;
  EXPECT_NEAR(arrow->Place(eng::Vec3(0), far, *cam, kW, kH).scale, 0.4f, 1e-4f) << "beyond the distance: smallest";

  arrow->isIphoneX = true;
  // The tall-screen flag widens the top margin to 100, so a target at y = 1300 puts the arrow at
  // 1280 - 100 = 1180 rather than 1250.
  EXPECT_NEAR(arrow->Place(eng::Vec3(0), AtScreen(360, 1300), *cam, kW, kH).screen.y, kH - 100, 0.5f);
  // The target is at y = 1220, above the tall screen's stop of 1180 but below the ordinary limit
  // of 1250. Whether a target is off screen is thus decided by the ordinary margin, and the larger
  // one affects just where the arrow stops.
  const auto between = arrow->Place(eng::Vec3(0), AtScreen(360, kH - 60), *cam, kW, kH);
  EXPECT_FALSE(between.offScreen) << "between the two margins counts as on screen";
}

TEST_F(GuidingArrowTest, EachFrameTheImagesShowOnlyWhileTheBotIsOffScreen) {
  PlayerState* bot = Spawn(true, eng::Vec3(0), PlumboType::Plumbo, "Gnocchi");
  arrow->Init(bot->transform(), eng::Color(0.2f, 0.8f, 0.3f, 1), cam, cam);
  // Init leaves this name on the object until a ranking refresh that shows the arrow replaces it
  // with the bot's name, as the last line of the test checks.
  EXPECT_EQ(arrow->gameObject()->name(), "inactive");
  EXPECT_EQ(arrow->arrowImg->color, eng::Color(0.2f, 0.8f, 0.3f, 1));
  EXPECT_FALSE(arrow->ImagesShown());
  Frames(2);
  EXPECT_FALSE(arrow->ImagesShown()) << "the bot stands in the middle of the picture";
  bot->transform()->SetPosition(eng::Vec3(-60, 0, 0));
  Frames(2);
  EXPECT_TRUE(arrow->ImagesShown());
  EXPECT_EQ(arrow->pointerImages.size(), 1u);

  // The ranking notification: shown only for the first three.
  PlayerState* other = Spawn(true, eng::Vec3(0), PlumboType::Plumbo, "Other");
  // The repeated character is filler; what counts is the bot's position in the list. Fourth
  // switches the whole arrow object off, while second in the next call switches it on again.
  arrow->RefreshGuidingArrow({other, other, other, bot});
  EXPECT_FALSE(arrow->gameObject()->activeSelf());
  arrow->RefreshGuidingArrow({other, bot});
  EXPECT_TRUE(arrow->gameObject()->activeSelf());
  EXPECT_EQ(arrow->gameObject()->name(), "Gnocchi");
}

TEST_F(GuidingArrowTest, TheSizeIsMeasuredFromWhereTheCameraLooksAtTheStageFloor) {
  arrow->minPointerSize = 0.4f;
  arrow->maxPointerSize = 1.2f;
  arrow->maxResizeDistance = 30.0f;
  // A stage floor (on the stage builder's floor layer) at height -20: the camera's view axis meets it at `seen`,
  // far from the world origin.
  eng::GameObject* floor = eng::GameObject::Create("Floor");
  floor->SetLayer(kStageFloorLayer);
  // The box is one unit thick, so a centre at -20.5 puts its upper face at -20, the height used to
  // work out `along`.
  floor->transform()->SetPosition(eng::Vec3(0, -20.5f, 0));
  floor->AddComponent<eng::BoxCollider>()->SetSize(eng::Vec3(200, 1, 200));
  const eng::Transform* ct = cam->transform();
  // The axis drops -forward.y for each unit travelled. From height 12 down to -20 is 32 units at
  // about 0.707 per unit, so the ray runs about 45.3 units and meets the floor near (0, -20, 20).
  const float along = (ct->position().y + 20.0f) / -ct->forward().y;
  const eng::Vec3 seen = ct->position() + ct->forward() * along;
  // A bot off the left of the screen, two thirds of the resize distance from that point.
  const eng::Vec3 bot = seen - ct->right() * 20.0f;
  PlayerState* target = Spawn(true, bot, PlumboType::Plumbo, "Far");
  arrow->Init(target->transform(), eng::Color(1, 0, 0, 1), cam, cam);
  Frames(2);
  ASSERT_TRUE(arrow->ImagesShown());
  const float measured = arrow->pointerRectTransform->transform()->localScale().x;
  const auto fromOrigin = arrow->Place(eng::Vec3(0), target->transform()->position(), *cam, kW, kH);
  const auto fromFloor = arrow->Place(seen, target->transform()->position(), *cam, kW, kH);
  EXPECT_NEAR(measured, fromFloor.scale, 1e-3f) << "the sample point is where the view axis meets the floor";
  // Without this check the test could pass even if the arrow measured from the origin, because
  // both sample points might give the same scale.
  EXPECT_GT(std::abs(fromFloor.scale - fromOrigin.scale), 0.05f) << "and that differs from the world origin";
}

}  // namespace
