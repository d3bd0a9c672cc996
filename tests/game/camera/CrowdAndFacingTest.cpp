// The arena crowd's culling and cheering, and the two components that turn labels to the camera.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/platform/Content.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilders.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "game/camera/Billboard.h"
#include "game/camera/CrowdBuilder.h"
#include "game/camera/CrowdController.h"
#include "game/camera/CrowdOcclusion.h"
#include "game/camera/FaceCamera.h"
#include "game/core/GameLogic.h"
#include "game/match/GManager.h"
#include "tests/game/camera/CameraTestSupport.h"
#include "tests/game/camera/TestAnimator.h"

namespace camera_test {
namespace {

using eng::Vec3;

// The same size is set on eng::Screen in CrowdTest::SetUp and passed to CrowdOcclusion::InView, so
// points written as offsets from these edges mean the same in the table below and in the scene
// tests.
constexpr float kW = 720.0f;
constexpr float kH = 1280.0f;

// One row of the margin table. `screen` holds pixels in x and y and the depth in front of the
// camera in z; `name` becomes the test's suffix, so it must be unique and made only of characters
// GoogleTest accepts in test names.
struct ViewCase {
  std::string name;
  Vec3 screen;
  bool inView;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in ViewCase's namespace;
// without it a failing case would be printed as raw bytes.
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class InViewTest : public ::testing::TestWithParam<ViewCase> {};

TEST_P(InViewTest, MarginsAroundTheScreen) {
  EXPECT_EQ(CrowdOcclusion::InView(GetParam().screen, kW, kH), GetParam().inView);
}

// Rows in pairs pin each limit from both sides: x = -30 is in and -31 out, y = 1340 is in and 1341
// out, y = 20 is in and 19 out, and the right limit lies between 760 and 770. The left, right and
// top margins reach beyond the screen, while the bottom one cuts into it. Depth 0 still counts as
// in view.
INSTANTIATE_TEST_SUITE_P(Margins, InViewTest,
                         ::testing::Values(ViewCase{"Centre", Vec3(360, 640, 10), true},
                                           ViewCase{"BehindTheCamera", Vec3(360, 640, -0.1f), false},
                                           ViewCase{"OnTheCameraPlane", Vec3(360, 640, 0), true},
                                           ViewCase{"TwentyFiveBelowTheBottom", Vec3(360, -25, 10), false},
                                           ViewCase{"JustAboveTheBottomMargin", Vec3(360, 20, 10), true},
                                           ViewCase{"JustInsideTheBottomEdge", Vec3(360, 19, 10), false},
                                           ViewCase{"FiftyBeyondTheRight", Vec3(kW + 50, 640, 10), false},
                                           ViewCase{"ThirtyBeyondTheRight", Vec3(kW + 30, 640, 10), true},
                                           ViewCase{"FortyBeyondTheRight", Vec3(kW + 40, 640, 10), true},
                                           ViewCase{"ThirtyLeftOfTheLeft", Vec3(-30, 640, 10), true},
                                           ViewCase{"ThirtyOneLeftOfTheLeft", Vec3(-31, 640, 10), false},
                                           ViewCase{"SixtyAboveTheTop", Vec3(360, kH + 60, 10), true},
                                           ViewCase{"SixtyOneAboveTheTop", Vec3(360, kH + 61, 10), false}),
                         [](const ::testing::TestParamInfo<ViewCase>& i) { return i.param.name; });

class CrowdTest : public CameraTest {
 protected:
  // The screen size comes first because the base set-up builds the camera and runs a frame.
  // OnArenaGameOver is static and outlives a test, so a handler left from an earlier one would
  // upset the exact subscriber counts checked below.
  void SetUp() override {
    eng::Screen::SetSize(static_cast<int>(kW), static_cast<int>(kH));
    GManager::OnArenaGameOver.Clear();
    CameraTest::SetUp();
  }
  void TearDown() override {
    GManager::OnArenaGameOver.Clear();
    CameraTest::TearDown();
  }
  /// A spectator whose renderer's bounds centre projects to the screen point `px` at depth 50.
  CrowdController* Spectator(const eng::Vec2& px) {
    eng::GameObject* g = eng::GameObject::Create("Spectator");
    auto* mr = g->AddComponent<eng::MeshRenderer>();
    // The mesh's centre sits one unit above the object's origin; the projection must use it.
    auto mesh = eng::meshes::Box(Vec3(1, 2, 1));
    // Box vertices are centred on the origin, so raising each by 1 puts the bounds centre at y =
    // 1.
    for (auto& p : mesh->positions) p.y += 1.0f;
    mesh->MarkChanged();
    mr->mesh = mesh;
    auto* cc = g->AddComponent<CrowdController>();
    cc->crowdRenderer = mr;
    // Projects back through the camera's present pose, so spectators have to be created before a
    // test moves the camera. Taking 1 off y then puts the raised bounds centre, not the origin, on
    // the chosen pixel.
    const Vec3 world = Camera()->ScreenToWorldPoint(Vec3(px.x, px.y, 50.0f));
    g->transform()->SetPosition(world - Vec3(0, 1, 0));
    return cc;
  }
  // The list is filled after the component is added, and the tests run a frame before they expect
  // anything of the culler.
  CrowdOcclusion* Occlusion(std::initializer_list<CrowdController*> crowd) {
    eng::GameObject* g = eng::GameObject::Create("Crowd");
    auto* occ = g->AddComponent<CrowdOcclusion>();
    for (auto* c : crowd) occ->crowdPlumbos.push_back(c);
    return occ;
  }
  /// Moves the camera (through its rig) by `delta`.
  void MoveCamera(const Vec3& delta) { Pivot()->SetPosition(Pivot()->position() + delta); }
};

TEST_F(CrowdTest, CrowdIsReCheckedOnlyAfterTheCameraMovedBeyondTheThreshold) {
  CrowdController* inside = Spectator({360, 640});
  CrowdController* below = Spectator({360, -25});
  CrowdController* right50 = Spectator({kW + 50, 640});
  CrowdController* right30 = Spectator({kW + 30, 640});
  CrowdOcclusion* occ = Occlusion({inside, below, right50, right30});
  // Runs with no match on, so the culler picks up the main camera before the checks start.
  Frame();
  EXPECT_EQ(occ->mainCamera.get(), Camera());
  GameLogic::gameRunning = true;
  Frame(3);
  // The camera has not moved: nothing is culled yet.
  EXPECT_TRUE(below->gameObject()->activeSelf());

  // A move of the rig by less than the threshold does not re-check either.
  const Vec3 step(0, 0, 0.001f);
  // Kept in a variable so that the next move can subtract it: 0.001 now and 1.499 later leave the
  // rig exactly 1.5 from where it began.
  MoveCamera(step);
  Frame();
  EXPECT_TRUE(below->gameObject()->activeSelf());

  // Beyond the threshold: re-checked for the new pose, which moves the screen points by a hair only.
  MoveCamera(Vec3(0, 0, 1.5f) - step);
  Frame();
  const Vec3 camPos = Camera()->transform()->position();
  // The stored position has to equal the new one exactly, because it is the reference the next
  // move is measured from.
  EXPECT_EQ(occ->cameraStartPos, camPos);
  EXPECT_TRUE(inside->gameObject()->activeSelf());
  EXPECT_FALSE(below->gameObject()->activeSelf());
  EXPECT_FALSE(right50->gameObject()->activeSelf());
  // At kW + 30 the point is at least 10 pixels inside the right limit, enough to absorb the small
  // shift caused by the move.
  EXPECT_TRUE(right30->gameObject()->activeSelf());
}

TEST_F(CrowdTest, NothingIsCulledWhileNoMatchRuns) {
  CrowdController* below = Spectator({360, -200});
  Occlusion({below});
  Frame();
  // Five units is well past the 1.5 that triggers a re-check in the test above, so only the
  // missing match can keep this spectator shown.
  MoveCamera(Vec3(5, 0, 0));
  Frame(2);
  EXPECT_TRUE(below->gameObject()->activeSelf());
}

TEST_F(CrowdTest, ArenaGameOverShowsEverySpectator) {
  CrowdController* below = Spectator({360, -200});
  CrowdController* inside = Spectator({360, 640});
  Occlusion({below, inside});
  Frame();
  GameLogic::gameRunning = true;
  MoveCamera(Vec3(0, 0, 2));
  Frame();
  // Has to hold first, otherwise the spectator being active after the event would prove nothing.
  ASSERT_FALSE(below->gameObject()->activeSelf());
  // No frame runs between the raise and the checks, so the handler itself must reactivate the
  // spectators.
  GManager::OnArenaGameOver.Raise();
  EXPECT_TRUE(below->gameObject()->activeSelf());
  EXPECT_TRUE(inside->gameObject()->activeSelf());
}

TEST_F(CrowdTest, DestroyedCullerLeavesTheGameOverNotification) {
  CrowdController* below = Spectator({360, -200});
  CrowdOcclusion* occ = Occlusion({below});
  Frame();
  EXPECT_EQ(GManager::OnArenaGameOver.count(), 1u);
  eng::Destroy(occ->gameObject());
  // The count is read only after a frame, which gives the destruction time to complete.
  Frame();
  EXPECT_EQ(GManager::OnArenaGameOver.count(), 0u);
  GManager::OnArenaGameOver.Raise();  // must not reach the destroyed culler
}

TEST_F(CrowdTest, SpectatorPicksACrowdColourAndCheersWithOneOrTwo) {
  auto red = std::make_shared<eng::Material>();
  auto blue = std::make_shared<eng::Material>();
  auto controller = StillController({{"CheerIndex", eng::AnimatorParameter::Int}});
  std::set<int> cheers;
  std::set<eng::Material*> picked;
  // Repetition makes both outcomes show up: 40 spectators give 40 colour picks and 120 cheer
  // readings. With even odds, the chance of one colour never appearing is 2 × 0.5^40.
  for (int i = 0; i < 40; ++i) {
    eng::GameObject* g = eng::GameObject::Create("Spectator");
    // Inactive while it is assembled, so the controller first becomes active with its animator,
    // renderer and colours already assigned.
    g->SetActive(false);
    auto* anim = g->AddComponent<eng::Animator>();
    anim->SetRuntimeAnimatorController(controller);
    auto* mr = g->AddComponent<eng::MeshRenderer>();
    auto* cc = g->AddComponent<CrowdController>();
    cc->crowdAnim = anim;
    cc->crowdRenderer = mr;
    cc->crowdColors = {red, blue};
    for (int k = 0; k < 3; ++k) {
      g->SetActive(true);
      // Read straight after activation with no frame between, so the cheer must be chosen by the
      // activation itself.
      cheers.insert(anim->GetInteger("CheerIndex"));
      g->SetActive(false);
    }
    g->SetActive(true);
    Frame();
    // Compared by pointer: the renderer has to share one of the listed materials, not hold a copy.
    picked.insert(mr->sharedMaterial().get());
  }
  EXPECT_EQ(cheers, (std::set<int>{1, 2}));
  EXPECT_EQ(picked, (std::set<eng::Material*>{red.get(), blue.get()}));
}

TEST_F(CrowdTest, BuiltCrowdCheersAndIsCulledAroundTheCamera) {
  eng::ContentFile file =
      eng::Content::Parse("arena.json", R"({"type": "Crowd", "radius": 12, "count": 10, "rows": 2})");
  eng::GameObject* crowd = BuildArenaCrowd(file.root(), nullptr);
  auto* occ = crowd->GetComponent<CrowdOcclusion>();
  ASSERT_NE(occ, nullptr);
  // 10 per row times 2 rows.
  ASSERT_EQ(occ->crowdPlumbos.size(), 20u);
  for (auto& fan : occ->crowdPlumbos) {
    const int cheer = fan->crowdAnim->GetInteger("CheerIndex");
    EXPECT_TRUE(cheer == 1 || cheer == 2) << cheer;
  }
  Frame(2);
  GameLogic::gameRunning = true;
  // The crowd is watched during an arena match, at the arena's field of view (the rig starts at the lobby's).
  Camera()->fieldOfView = GameLogic::Data().DebugArenaSettings()["MatchCamFOV"];
  // Comes after the field of view is set, because the move is what triggers the re-check, which
  // must already see the arena's view.
  MoveCamera(Vec3(0, 0, 2));
  Frame();
  int shown = 0;
  for (auto& fan : occ->crowdPlumbos) {
    // Projects the bounds centre after the frame, with the pose and field of view the culler used,
    // so both sides of the comparison rest on the same point.
    const Vec3 screen = Camera()->WorldToScreenPoint(fan->BoundsCenter());
    EXPECT_EQ(fan->gameObject()->activeSelf(), CrowdOcclusion::InView(screen, kW, kH));
    shown += fan->gameObject()->activeSelf() ? 1 : 0;
  }
  // Together these two bounds keep the loop from passing with everybody shown or everybody hidden.
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, 20) << "the spectators behind or beside the view are hidden";
}

TEST_F(CameraTest, FaceCameraSetsItsRotationAndTurnsTheCanvasEveryFrame) {
  eng::GameObject* label = eng::GameObject::Create("Label");
  eng::GameObject* canvas = eng::GameObject::Create("Canvas", label->transform());
  // Three units to the side, so the direction to the camera differs between label and canvas and
  // aiming from the wrong one would show.
  canvas->transform()->SetLocalPosition(Vec3(3, 0, 0));
  auto* fc = label->AddComponent<FaceCamera>();
  fc->Canvas = canvas;
  fc->updateEveryFrame = true;
  Frame();
  EXPECT_EQ(fc->playerCamera.get(), Camera());
  // The label's own rotation is the authored one; only the canvas turns.
  EXPECT_LT(eng::AngleBetween(label->transform()->rotation(), eng::Euler(-28, 141, 0)), 0.01f);
  const Vec3 toCam = Camera()->transform()->position() - canvas->transform()->position();
  EXPECT_LT(eng::Angle(canvas->transform()->forward(), toCam), 0.05f);

  fc->updateEveryFrame = false;
  const eng::Quat frozen = canvas->transform()->rotation();
  // With updating off, a large camera move must leave the canvas as it was.
  Pivot()->SetPosition(Vec3(40, 0, 0));
  Frame();
  // Compared component by component: the angle between two equal rotations comes out of an arc cosine near 1,
  // which in floats alone reads as a few hundredths of a degree.
  const eng::Quat now = canvas->transform()->rotation();
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(now[i], frozen[i], 1e-5f) << "component " << i;
}

TEST_F(CameraTest, BillboardLooksAtThePlayerAfterEveryUpdate) {
  eng::GameObject* player = eng::GameObject::Create("Player");
  eng::GameObject* sign = eng::GameObject::Create("Sign");
  sign->transform()->SetPosition(Vec3(0, 2, 0));
  sign->AddComponent<Billboard>()->player = player;
  for (const Vec3& p : {Vec3(5, 0, 5), Vec3(-3, 1, 8), Vec3(0, 0, -9)}) {
    player->transform()->SetPosition(p);
    Frame();
    // The sign stands at height 2, so the expected direction includes pitch: for (5, 0, 5) it is
    // (5, -2, 5), which a turn about the vertical axis alone would miss.
    EXPECT_LT(eng::Angle(sign->transform()->forward(), p - Vec3(0, 2, 0)), 0.05f);
  }
}

}  // namespace
}  // namespace camera_test
