// The follow camera run headless: the rig, the follow loops, the glide between targets, the reset, the arm
// moves, the skin-menu view with its occlusion step, and the win close-up.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "game/characters/PlayerState.h"
#include "tests/game/camera/CameraTestSupport.h"

namespace camera_test {
namespace {

using eng::Vec3;

// Drives the camera rig frame by frame and compares its transforms with values worked out by hand.
// The rig is a chain of pivot, lower arm, upper arm and camera: following and gliding move the
// pivot, while the menu, win and offset moves act on the arms or the field of view. Follow and
// glide take their first step inside the call that starts them, so expected values count that
// step. A frame lasts 0.02 s, and checks of a finished or stopped move wait longer than the move's
// duration. The occlusion tests place boxes on the camera's ray.
TEST_F(CameraTest, FirstFrameBuildsTheRigAroundTheCamera) {
  ASSERT_TRUE(cam->pivot && cam->lowerArm && cam->upperArm);
  EXPECT_EQ(cam->pivot->name(), "CameraPivot");
  EXPECT_EQ(cam->lowerArm->name(), "CameraLowerArm");
  EXPECT_EQ(cam->upperArm->name(), "CameraUpperArm");
  // The camera hangs at the end of this chain with a zero local position, so its view is changed
  // by moving the joints above it.
  EXPECT_EQ(Pivot()->parent(), nullptr);
  EXPECT_EQ(Lower()->parent(), Pivot());
  EXPECT_EQ(Upper()->parent(), Lower());
  EXPECT_EQ(camObj->transform()->parent(), Upper());
  ExpectNear(Pivot()->position(), Vec3(0));
  ExpectNear(Lower()->localPosition(), cam->initCamOffset);
  EXPECT_LT(eng::AngleBetween(Lower()->rotation(), eng::Euler(cam->initCamRot)), 0.01f);
  ExpectNear(Upper()->localPosition(), Vec3(0, 0.5f, -0.5f));
  ExpectNear(camObj->transform()->localPosition(), Vec3(0));
  EXPECT_FLOAT_EQ(Camera()->fieldOfView, LobbyFov());
  EXPECT_TRUE(camObj->CompareTag("MainCamera"));
}

// loops is the number of StartFollow calls, each of which adds a loop of its own; lerpAmount is
// the share of the remaining distance one loop closes per frame.
struct FollowCase {
  std::string name;
  int loops;
  float lerpAmount;
};
void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }

class FollowLoopsTest : public CameraTest, public ::testing::WithParamInterface<FollowCase> {};

// With n loops at lerpAmount a, a still target's remaining distance shrinks by (1 - a)^n every frame.
TEST_P(FollowLoopsTest, EachLoopClosesItsShareOfTheRemainingDistance) {
  const FollowCase& c = GetParam();
  cam->lerpAmount = c.lerpAmount;
  const Vec3 goal(40, 0, 20);
  eng::Transform* t = Marker(goal);
  cam->target = t;
  // Every call takes a step at once: from about 44.7 m, three halvings leave 5.6 m before the
  // first frame, still above the 1 m asserted below.
  for (int i = 0; i < c.loops; ++i) cam->StartFollow();
  // Two loops at 0.5 leave 0.5 × 0.5 = 0.25 of the distance per frame, three leave 0.125, and one
  // at 0.25 leaves 0.75.
  const float perFrame = std::pow(1.0f - c.lerpAmount, static_cast<float>(c.loops));
  float before = eng::Distance(Pivot()->position(), goal);
  ASSERT_GT(before, 1.0f);
  for (int f = 0; f < 4; ++f) {
    Frame();
    const float after = eng::Distance(Pivot()->position(), goal);
    EXPECT_NEAR(after, before * perFrame, 1e-3f) << "frame " << f;
    before = after;
  }
  ExpectNear(cam->lastPivotPos, Pivot()->position());
  // The lower arm keeps looking at the target.
  EXPECT_LT(eng::Angle(Lower()->forward(), goal - Lower()->position()), 0.05f);
}

// The names become part of the test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Loops, FollowLoopsTest,
                         ::testing::Values(FollowCase{"OneLoopHalves", 1, 0.5f},
                                           FollowCase{"TwoLoopsCloseThreeQuarters", 2, 0.5f},
                                           FollowCase{"ThreeLoops", 3, 0.5f},
                                           FollowCase{"OneLoopAtAQuarter", 1, 0.25f}),
                         [](const ::testing::TestParamInfo<FollowCase>& i) { return i.param.name; });

// The distance left goes 16, 8, 4, 2: a single loop at the default amount closes half of it per
// step.
TEST_F(CameraTest, StillTargetLeavesHalfQuarterEighth) {
  eng::Transform* t = Marker(Vec3(0, 0, 16));
  cam->target = t;
  cam->StartFollow();  // the first step runs at once
  EXPECT_NEAR(Pivot()->position().z, 8.0f, 1e-4f);
  Frame();
  EXPECT_NEAR(Pivot()->position().z, 12.0f, 1e-4f);
  Frame();
  EXPECT_NEAR(Pivot()->position().z, 14.0f, 1e-4f);
}

TEST_F(CameraTest, ClearingTheTargetEndsTheLoopAndALaterFollowWaitsForANewOne) {
  eng::Transform* a = Marker(Vec3(10, 0, 0));
  cam->target = a;
  cam->StartFollow();
  Frame(3);
  cam->target = nullptr;
  // The loop notices the missing target on its next step, so the resting position is read after
  // this frame.
  Frame();
  const Vec3 stopped = Pivot()->position();
  a->SetPosition(Vec3(50, 0, 0));
  Frame(3);
  ExpectNear(Pivot()->position(), stopped);

  cam->StartFollow();
  Frame(3);
  ExpectNear(Pivot()->position(), stopped);  // waiting: nothing to follow

  eng::Transform* b = Marker(Vec3(0, 0, -30));
  cam->TargetToFollow(b);
  Frame(30);
  ExpectNear(Pivot()->position(), Vec3(0, 0, -30), 1e-3f);
  // Only one loop runs (the first one ended): a fresh distance halves per frame.
  b->SetPosition(Vec3(0, 0, -14));
  // From -30 to -14 is 16 m; one loop covers 8 and lands on -22, while a second loop would bring
  // it to -18.
  Frame();
  EXPECT_NEAR(Pivot()->position().z, -22.0f, 1e-3f);
}

TEST_F(CameraTest, DestroyedTargetEndsTheLoop) {
  eng::Transform* a = Marker(Vec3(10, 0, 0));
  cam->target = a;
  cam->StartFollow();
  Frame();
  eng::Destroy(a->gameObject());
  // Destroying the object empties the camera's reference to it, and the loop then ends as it does
  // for a cleared target.
  Frame(2);
  EXPECT_FALSE(cam->target);
  const Vec3 p = Pivot()->position();
  Frame(2);
  ExpectNear(Pivot()->position(), p);
}

struct GlideCase {
  std::string name;
  float timeScale;
  float gameSeconds;  // expected length in scaled time
};
void PrintTo(const GlideCase& c, std::ostream* os) { *os << c.name; }

class GlideTest : public CameraTest, public ::testing::WithParamInterface<GlideCase> {};

// The glide advances by scaled frame time × 2 × time scale: half a second at scale 1, a second of game time
// (two of real time) at scale 0.5.
TEST_P(GlideTest, GlideLengthDependsOnTheTimeScale) {
  const GlideCase& c = GetParam();
  eng::Time::SetTimeScale(c.timeScale);
  Frame();  // the frame time of the first step is the scaled one
  eng::Transform* boss = Marker(Vec3(20, 0, 0), "Boss");
  const Vec3 start = Pivot()->position();
  const double t0 = eng::Engine::Get().time().time;
  const double r0 = eng::Engine::Get().time().unscaledTime;
  cam->SwitchTarget(boss);
  // The step inside the call already counts one frame of progress.
  double stepped = kDt * c.timeScale;
  // At scale 1 a step adds 0.02 × 2 = 0.04, so 25 steps finish the glide; at scale 0.5 it adds
  // 0.01 × 2 × 0.5 = 0.01, so 100 steps of 0.01 s make 1 s.
  float expectedT = kDt * c.timeScale * 2.0f * c.timeScale;
  ExpectNear(Pivot()->position(), start + (boss->position() - start) * expectedT, 1e-3f);
  int frames = 0;
  // The target changes to the boss when the glide ends, which serves as the end signal. The cap of
  // 1000 frames lets a glide that does not end fail at the assertion below instead of hanging the
  // run.
  while (cam->target.get() != boss && frames < 1000) {
    Frame();
    ++frames;
    if (cam->target.get() != boss) stepped += kDt * c.timeScale;
  }
  ASSERT_EQ(cam->target.get(), boss);
  EXPECT_NEAR(stepped, c.gameSeconds, kDt * c.timeScale + 1e-4);
  // t0 was read before the call, whose own step moved the glide without moving the clock, so one
  // frame is added to the elapsed time.
  EXPECT_NEAR(eng::Engine::Get().time().time - t0 + kDt * c.timeScale, c.gameSeconds, kDt * c.timeScale + 1e-3);
  EXPECT_NEAR(eng::Engine::Get().time().unscaledTime - r0 + kDt, c.gameSeconds / c.timeScale, kDt + 1e-3);
  ExpectNear(Pivot()->position(), boss->position(), 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(TimeScale, GlideTest,
                         ::testing::Values(GlideCase{"NormalSpeed", 1.0f, 0.5f}, GlideCase{"HalfSpeed", 0.5f, 1.0f}),
                         [](const ::testing::TestParamInfo<GlideCase>& i) { return i.param.name; });

TEST_F(CameraTest, RunningFollowLoopKeepsChasingTheOldTargetUntilTheGlideEnds) {
  eng::Transform* player = Marker(Vec3(-10, 0, 0), "Player");
  eng::Transform* boss = Marker(Vec3(30, 0, 0), "Boss");
  cam->target = player;
  cam->StartFollow();
  Frame(40);
  cam->SwitchTarget(boss);
  EXPECT_EQ(cam->target.get(), player);
  // This is 0.8 s, longer than the 0.5 s glide; the rest lets the follow loop settle on the boss.
  Frame(40);
  EXPECT_EQ(cam->target.get(), boss);
  // After the glide the loop follows the boss.
  ExpectNear(Pivot()->position(), boss->position(), 1e-2f);
  // The boss moves without another StartFollow call here, so a loop must still be running for the
  // pivot to come along.
  boss->SetPosition(Vec3(30, 0, 8));
  Frame(30);
  ExpectNear(Pivot()->position(), boss->position(), 1e-2f);
}

TEST_F(CameraTest, ResetCamStopsFieldOfViewTweensAndKeepsLastPivotPos) {
  eng::Transform* t = Marker(Vec3(12, 0, 6));
  cam->target = t;
  cam->StartFollow();
  cam->StartFollow();
  Frame(5);
  cam->zOffset = 4.0f;
  Upper()->SetLocalPosition(Vec3(1, 2, 3));
  cam->StartRoutine(GameLogic::LerpFieldOfView(50.0f, 80.0f, 1.0f));
  Frame(10);
  const float midFov = Camera()->fieldOfView;
  ASSERT_GT(midFov, 50.0f);
  ASSERT_LT(midFov, 80.0f);
  const Vec3 last = cam->lastPivotPos;

  cam->ResetCam();
  EXPECT_FALSE(cam->target);
  EXPECT_EQ(cam->zOffset, 0.0f);
  // This is 1.2 s, longer than the tween: had it survived, the field of view would have reached
  // 80. The reset leaves the value where the tween stopped and does not restore an earlier one.
  Frame(60);
  EXPECT_FLOAT_EQ(Camera()->fieldOfView, midFov);  // the tween was stopped
  ExpectNear(cam->lastPivotPos, last);
  ExpectNear(Pivot()->position(), Vec3(0));
  ExpectNear(Lower()->localPosition(), cam->initCamOffset);
  EXPECT_LT(eng::AngleBetween(Lower()->rotation(), eng::Euler(cam->initCamRot)), 0.01f);
  ExpectNear(Upper()->localPosition(), CameraController::kUpperArmRestPos);
  EXPECT_LT(eng::AngleBetween(Upper()->localRotation(), eng::Identity()), 0.01f);
  ExpectNear(camObj->transform()->localPosition(), Vec3(0));

  // The first follow step after the reset starts from where the pivot was before it.
  t->SetPosition(last + Vec3(0, 0, 10));
  cam->target = t;
  cam->StartFollow();
  // The pivot stood at zero after the reset, but the step starts from lastPivotPos: half of the 10
  // m ahead of it gives last + 5.
  ExpectNear(Pivot()->position(), last + Vec3(0, 0, 5), 1e-3f);
}

TEST_F(CameraTest, ResetCamDuringASkinMenuMoveStopsIt) {
  cam->SkinMenuCam(true, 1.0f);
  Frame(10);
  ASSERT_TRUE(cam->skinLowPos.running());
  cam->ResetCam();
  EXPECT_FALSE(cam->skinLowPos.running());
  EXPECT_FALSE(cam->skinUpPos.running());
  EXPECT_FALSE(cam->skinFOV.running());
  const float fov = Camera()->fieldOfView;
  Frame(60);
  ExpectNear(Lower()->localPosition(), cam->initCamOffset);
  ExpectNear(Upper()->localPosition(), CameraController::kUpperArmRestPos);
  EXPECT_FLOAT_EQ(Camera()->fieldOfView, fov);
}

TEST_F(CameraTest, SkinMenuMovesArmsAndFieldOfViewAndBack) {
  cam->skinSelLowerCamOffset = Vec3(0, 10, -8);
  cam->skinSelUpperCamOffset = Vec3(0, 1, -2);
  cam->SkinMenuCam(true, 0.5f);
  Frame(40);
  ExpectNear(Lower()->localPosition(), cam->skinSelLowerCamOffset);
  ExpectNear(Upper()->localPosition(), cam->skinSelUpperCamOffset);
  EXPECT_FLOAT_EQ(Camera()->fieldOfView, CameraController::kSkinMenuFOV);
  cam->SkinMenuCam(false, 0.5f);
  Frame(40);
  ExpectNear(Lower()->localPosition(), cam->initCamOffset);
  ExpectNear(Upper()->localPosition(), CameraController::kUpperArmRestPos);
  EXPECT_FLOAT_EQ(Camera()->fieldOfView, LobbyFov());
}

TEST_F(CameraTest, StopSkinCoroutinesFreezesTheMove) {
  cam->SkinMenuCam(true, 1.0f);
  Frame(10);
  // Unlike ResetCam, this stops the moves without putting the arms back, so they stay part way.
  cam->StopSkinCoroutines();
  const Vec3 low = Lower()->localPosition();
  const float fov = Camera()->fieldOfView;
  Frame(60);
  ExpectNear(Lower()->localPosition(), low);
  EXPECT_FLOAT_EQ(Camera()->fieldOfView, fov);
}

TEST_F(CameraTest, LowerArmMovesSphericallyUpperArmLinearly) {
  const Vec3 lowGoal(60, 20, 0);
  const Vec3 lowStart = Lower()->localPosition();
  const Vec3 upStart = Upper()->localPosition();
  const Vec3 upGoal(4, 0.5f, 6);
  cam->StartRoutine(cam->LerpCameraLowerArmPos(lowGoal, 1.0f, true));
  cam->StartRoutine(cam->LerpUpperArmPos(upGoal, 1.0f, true));
  Frame(25);  // elapsed is 0.5 s at the step of this frame
  ExpectNear(Lower()->localPosition(), eng::Slerp(lowStart, lowGoal, 0.5f), 1e-2f);
  // Spherical: the length is the mean of both lengths, not the length of the chord's midpoint.
  EXPECT_NEAR(eng::Magnitude(Lower()->localPosition()), (eng::Magnitude(lowStart) + eng::Magnitude(lowGoal)) / 2.0f,
              0.1f);
  // The two offsets lie at a wide angle to each other, so halfway along, the arc is more than 5 m
  // from the straight line between them.
  EXPECT_GT(eng::Distance(Lower()->localPosition(), (lowStart + lowGoal) * 0.5f), 5.0f);
  ExpectNear(Upper()->localPosition(), (upStart + upGoal) * 0.5f, 1e-3f);
  Frame(30);
  ExpectNear(Lower()->localPosition(), lowGoal);
  ExpectNear(Upper()->localPosition(), upGoal);
}

TEST_F(CameraTest, ArmMoveWithoutYKeepsTheHeight) {
  const float y = Lower()->localPosition().y;
  // With the last argument false the goal's y of 3 is ignored, and only x and z are moved.
  cam->StartRoutine(cam->LerpCameraLowerArmPos(Vec3(0, 3, -80), 0.2f, false));
  Frame(20);
  ExpectNear(Lower()->localPosition(), Vec3(0, y, -80), 1e-3f);
}

TEST_F(CameraTest, ArmMoveToWhereTheArmIsEndsAtOnce) {
  // With no distance to cover the routine finishes inside the starting call, so its handle is
  // already idle; the second one has a real goal and keeps running.
  eng::RoutineHandle h = cam->StartRoutine(cam->LerpUpperArmPos(Upper()->localPosition(), 1.0f, true));
  EXPECT_FALSE(h.running());
  eng::RoutineHandle h2 = cam->StartRoutine(cam->LerpUpperArmPos(Vec3(0, 2, 2), 1.0f, true));
  EXPECT_TRUE(h2.running());
}

TEST_F(CameraTest, WinCamBringsTheUpperArmToScaleTimesSevenBehindInOneSecond) {
  // The depth goal is the second argument times 7, negated: 2 × 7 gives -14.
  cam->WinCam(1.0f, 2.0f);
  Frame(50);
  EXPECT_NE(Upper()->localPosition().z, -14.0f);
  Frame(1);  // the step at elapsed 1 s lands on the goal
  ExpectNear(Upper()->localPosition(), Vec3(0, 2, -14));
  ExpectNear(Lower()->localPosition(), cam->skinSelLowerCamOffset);
}

TEST_F(CameraTest, OffsetOperationsMoveTheUpperArmDepthWhileATargetIsSet) {
  cam->target = Marker(Vec3(0));
  cam->AddToOffset(6.0f);
  Frame(60);
  EXPECT_NEAR(cam->zOffset, 6.0f, 1e-4f);
  // At rest the depth is -0.5; reading 6.0 and not 5.5 shows that the offset replaces the depth
  // and is not added to it.
  EXPECT_NEAR(Upper()->localPosition().z, 6.0f, 1e-4f);
  cam->AddSetOffset();
  Frame(60);
  EXPECT_NEAR(cam->zOffset, -14.0f, 1e-4f);
  // Without a target the offset does not move.
  cam->target = nullptr;
  cam->AddToOffset(100.0f);
  Frame(60);
  EXPECT_NEAR(cam->zOffset, -14.0f, 1e-4f);
}

TEST_F(CameraTest, UpperArmTurnStopsJustShortOfTheGoal) {
  cam->StartRoutine(cam->SlerpCameraUpperArmRot(Vec3(0, 90, 0), 0.5f));
  Frame(40);
  // The turn has run out after 0.8 s but leaves a remainder of under 5 degrees, so code that
  // follows it must not expect the exact goal angle.
  const float left = eng::AngleBetween(Upper()->localRotation(), eng::Euler(0, 90, 0));
  EXPECT_GT(left, 0.0f);
  EXPECT_LT(left, 5.0f);
}

/// A skin menu whose view is the lobby's own pose, so that the ray is the same going in and out.
class OcclusionTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    cam->skinSelLowerCamOffset = cam->initCamOffset;
    cam->skinSelUpperCamOffset = CameraController::kUpperArmRestPos;
    // Read once here: the menu and lobby poses are the same, so boxes placed by distance stay on
    // the ray in both.
    origin = camObj->transform()->position();
    forward = camObj->transform()->forward();
  }
  // Puts a 4 m cube on the camera's ray, centred at the given distance; a smaller distance places
  // it in front of the others, and the tag can mark it as a character.
  eng::GameObject* BoxAt(float distance, const char* name, const char* tag = "Untagged") {
    eng::GameObject* g = eng::GameObject::Create(name);
    g->SetTag(tag);
    g->transform()->SetPosition(origin + forward * distance);
    g->AddComponent<eng::BoxCollider>()->SetSize(Vec3(4, 4, 4));
    return g;
  }
  Vec3 origin, forward;
};

TEST_F(OcclusionTest, PropBetweenCameraAndCharacterIsHiddenInTheMenuAndShownAfter) {
  eng::GameObject* character = BoxAt(60, "Character", "Plumbo");
  eng::GameObject* prop = BoxAt(30, "Prop");
  Frame();
  cam->SkinMenuCam(true, 0.5f);
  // These 20 frames are 0.4 s of the 0.5 s move; hiding waits for its end, so the ten frames
  // further down are needed.
  Frame(20);
  EXPECT_TRUE(prop->activeSelf()) << "hidden before the transition ended";
  Frame(10);
  EXPECT_FALSE(prop->activeSelf());
  EXPECT_EQ(cam->_hiddenObj.get(), prop);
  cam->SkinMenuCam(false, 0.5f);
  Frame(30);
  EXPECT_TRUE(prop->activeSelf());
  EXPECT_EQ(cam->_hiddenObj.get(), prop);  // the ray met the character: the prop stays remembered
  EXPECT_TRUE(character->activeSelf());
}

TEST_F(OcclusionTest, CharacterInFrontIsNeverHidden) {
  // The box stands where the prop stood in the test before, so the tag is what keeps it visible.
  eng::GameObject* character = BoxAt(30, "Character", "Plumbo");
  Frame();
  cam->SkinMenuCam(true, 0.2f);
  Frame(20);
  EXPECT_TRUE(character->activeSelf());
  EXPECT_FALSE(cam->_hiddenObj);
}

TEST_F(OcclusionTest, RegisteredCharacterWithAnUntaggedColliderIsNeverHidden) {
  // A character whose body collider sits on an untagged child, as the character builder makes them.
  eng::GameObject* root = eng::GameObject::Create("Bot");
  root->transform()->SetPosition(origin + forward * 30.0f);
  // With gravity on, the body would fall off the ray before the menu move ends.
  root->AddComponent<eng::RigidBody>()->SetUseGravity(false);
  auto* state = root->AddComponent<PlayerState>();
  // With no tag to go by, this registration under the root is what marks the object as a
  // character; the collider that the ray meets sits on the child.
  ASSERT_EQ(GameLogic::currentPlayers.Find(root), state);
  eng::GameObject* body = eng::GameObject::Create("BodyCollider", root->transform());
  body->AddComponent<eng::BoxCollider>()->SetSize(Vec3(4, 4, 4));
  Frame();
  cam->SkinMenuCam(true, 0.2f);
  Frame(20);
  EXPECT_TRUE(body->activeSelf());
  EXPECT_FALSE(cam->_hiddenObj);
}

TEST_F(OcclusionTest, AnotherObjectMetWhenLeavingBecomesTheRememberedOne) {
  BoxAt(60, "Character", "Plumbo");
  eng::GameObject* prop = BoxAt(30, "Prop");
  Frame();
  cam->SkinMenuCam(true, 0.2f);
  Frame(20);
  ASSERT_FALSE(prop->activeSelf());
  // The hidden prop no longer blocks the ray, so the box at 45 is met before the character at 60.
  // The camera remembers a single object, so the newcomer takes the prop's place and the prop is
  // not shown again.
  eng::GameObject* other = BoxAt(45, "Other");
  Frame();
  cam->SkinMenuCam(false, 0.2f);
  Frame(20);
  EXPECT_EQ(cam->_hiddenObj.get(), other);
  EXPECT_TRUE(other->activeSelf());
  EXPECT_FALSE(prop->activeSelf());  // left hidden
}

}  // namespace
}  // namespace camera_test
