// The match manager's own camera work run headless with real characters: the last-kill slow motion and the
// camera's return when the victim survives, and the win and loss camera sequences.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "game/camera/CameraController.h"
#include "game/core/GameEvents.h"
#include "game/match/GManager.h"
#include "tests/game/characters/CharacterTestSupport.h"

namespace {

using eng::Vec3;

class EndCamerasTest : public char_test::CharacterTest {
 protected:
  void SetUp() override {
    char_test::CharacterTest::SetUp();
    GManager::Instance = nullptr;
    GManager::Player = nullptr;
    GManager::InitStaticEvents();
    Floor(false);
    camObj = BuildCameraRig();
    cam = camObj->GetComponent<CameraController>();
    gm = eng::GameObject::Create("GameManager")->AddComponent<GManager>();
    gm->mainCamera = camObj->GetComponent<eng::Camera>();
    gm->followCam = cam;
    Frames(1);  // the rig and the manager's first frame
    player = Spawn(false, Vec3(0, 0, 0), PlumboType::Plumbo, "Player");
    gm->SetLocalPlayer(player);
    GManager::Player = player;
    victim = Spawn(true, Vec3(12, 0, 6), PlumboType::Plumbo, "Victim");
    cam->target = player->transform();
    cam->StartFollow();
    Frames(30);
    didntHappenSub = GameEvents::Receive<GameEvents::LastKillDidntHappen>().Subscribe(
        [this](const GameEvents::LastKillDidntHappen&) {
          ++didntHappen;
          poseAtReturn = CamT()->position();
          rotAtReturn = CamT()->rotation();
        });
  }
  void TearDown() override {
    didntHappenSub.Dispose();
    eng::Time::SetTimeScale(1.0f);
    GameLogic::gameRunning = false;
    GManager::Instance = nullptr;
    GManager::Player = nullptr;
    char_test::CharacterTest::TearDown();
  }
  eng::Camera* Camera() const { return camObj->GetComponent<eng::Camera>(); }
  eng::Transform* CamT() const { return camObj->transform(); }
  float Angle(const eng::Quat& a, const eng::Quat& b) const { return eng::AngleBetween(a, b); }
  /// Whether the middle of `p`'s body is in front of the camera and inside the middle 80 % of the view.
  bool InView(const PlayerState* p) const {
    const Vec3 v = Camera()->WorldToViewportPoint(p->transform()->position() + Vec3(0, 0.75f, 0));
    return v.z > 0 && v.x > 0.1f && v.x < 0.9f && v.y > 0.1f && v.y < 0.9f;
  }
  /// The angle between the camera's view and the direction to `p`.
  float OffAxis(const PlayerState* p) const {
    return eng::Angle(CamT()->forward(), p->transform()->position() - CamT()->position());
  }

  eng::GameObject* camObj = nullptr;
  CameraController* cam = nullptr;
  GManager* gm = nullptr;
  PlayerState* player = nullptr;
  PlayerState* victim = nullptr;
  eng::Subscription didntHappenSub;
  int didntHappen = 0;
  Vec3 poseAtReturn{0};
  eng::Quat rotAtReturn{1, 0, 0, 0};
};

// travelTime 2: the time scale eases from 1 to 0.2 over 1.5 s of scaled time (more than 1.5 s of real time),
// stays there, and is 1 again once 2 s of scaled time have passed; the camera turns to the victim meanwhile.
TEST_F(EndCamerasTest, SlowMotionReachesAFifthAtThreeQuartersOfTheTravelTimeAndIsRestored) {
  const eng::Quat before = CamT()->rotation();
  gm->OnLastKillAboutToHappen(GameEvents::LastKillAboutToHappen{victim, 2.0f});
  EXPECT_EQ(gm->lastCamRot, before);
  EXPECT_EQ(gm->lastGameFOV, Camera()->fieldOfView);

  struct Sample {
    double scaled, real;
    float scale;
  };
  std::vector<Sample> samples;
  const double s0 = engine.time().time, r0 = engine.time().unscaledTime;
  while (engine.time().time - s0 < 2.5) {
    Frames(1);
    samples.push_back({engine.time().time - s0, engine.time().unscaledTime - r0, eng::Time::timeScale()});
  }
  double realAtFifth = -1, scaledAtFifth = -1;
  for (const Sample& s : samples)
    if (realAtFifth < 0 && std::fabs(s.scale - 0.2f) < 1e-4f) {
      realAtFifth = s.real;
      scaledAtFifth = s.scaled;
    }
  ASSERT_GT(scaledAtFifth, 0.0);
  EXPECT_NEAR(scaledAtFifth, 1.5, 0.05);
  EXPECT_GT(realAtFifth, 2.0) << "slow motion stretches the real time";
  for (const Sample& s : samples) {
    if (s.scaled > 0.2 && s.scaled < 1.4) {
      // A straight line from 1 to 0.2 over 1.5 s of scaled time (give or take the frame the step ran in).
      EXPECT_NEAR(s.scale, 1.0f - 0.8f * static_cast<float>(s.scaled / 1.5), 0.03f) << "at " << s.scaled;
    }
    if (s.scaled > 1.55 && s.scaled < 1.95) {
      EXPECT_NEAR(s.scale, 0.2f, 1e-4f) << "at " << s.scaled;
    }
  }
  EXPECT_EQ(eng::Time::timeScale(), 1.0f);
  EXPECT_LT(OffAxis(victim), 12.0f) << "the camera watched the victim";
  EXPECT_GT(Angle(CamT()->rotation(), before), 5.0f);
  EXPECT_TRUE(gm->resetCamRoutine.running());
}

TEST_F(EndCamerasTest, SurvivingVictimGivesTheCameraBackAfterASecondAndAQuarter) {
  const Vec3 savedPos = CamT()->position();
  const eng::Quat savedRot = CamT()->rotation();
  const float savedFov = Camera()->fieldOfView;
  gm->OnLastKillAboutToHappen(GameEvents::LastKillAboutToHappen{victim, 1.0f});
  Seconds(1.02);  // the slow motion's scaled second (plus real stretch) is not over yet
  while (eng::Time::timeScale() != 1.0f) Frames(1);
  ASSERT_TRUE(gm->resetCamRoutine.running());
  Camera()->fieldOfView = savedFov + 10.0f;  // moved meanwhile, e.g. by a growth
  Seconds(1.0);
  EXPECT_EQ(didntHappen, 0);
  Seconds(0.35);
  EXPECT_EQ(didntHappen, 1);
  // Eased back to the pose saved at the prediction before the joystick came back.
  EXPECT_LT(eng::Distance(poseAtReturn, savedPos), 0.05f);
  EXPECT_LT(Angle(rotAtReturn, savedRot), 0.5f);
  EXPECT_FALSE(gm->resetCamRoutine.running());
  EXPECT_EQ(cam->target.get(), player->transform());
  EXPECT_FLOAT_EQ(Camera()->fieldOfView, savedFov);
  // Handed back through ResetCam: the rig's start pose, then following the player again.
  EXPECT_EQ(CamT()->localPosition(), Vec3(0));
  Frames(30);
  EXPECT_LT(eng::Distance(cam->pivot->transform()->position(), player->transform()->position()), 0.01f);
}

TEST_F(EndCamerasTest, VictimDyingEndsTheSlowMotionAtOnceAndKeepsTheCamera) {
  gm->OnLastKillAboutToHappen(GameEvents::LastKillAboutToHappen{victim, 3.0f});
  Seconds(0.5);
  ASSERT_LT(eng::Time::timeScale(), 1.0f);
  victim->DisablePlayer(DeathCause::Trap, TrapTypes::Smash);
  Frames(1);
  EXPECT_EQ(eng::Time::timeScale(), 1.0f);
  Seconds(3);
  EXPECT_EQ(didntHappen, 0);
  EXPECT_FALSE(gm->resetCamRoutine.running());
}

TEST_F(EndCamerasTest, SlowMotionRestoresTheTimeScaleItFound) {
  eng::Time::SetTimeScale(0.5f);
  gm->StartRoutine(gm->PreKillSlowdown(victim, 1.0f));
  Seconds(4);
  EXPECT_EQ(eng::Time::timeScale(), 0.5f);
}

TEST_F(EndCamerasTest, WinAfterATrapKillTurnsToTheVictimWithoutSlidingThenFramesTheWinner) {
  GameLogic::gameRunning = true;
  eng::GameObject* overlay = eng::GameObject::Create("FinalKill");
  overlay->SetActive(false);
  gm->finalKill = overlay;
  gm->lastCamRot = CamT()->rotation();
  const Vec3 start = CamT()->position();
  const eng::Quat startRot = gm->lastCamRot;
  player->SetUniformScale(2.0f);
  victim->DisablePlayer(DeathCause::Trap, TrapTypes::Smash);
  gm->StartRoutine(gm->WinCameraEndSequence(victim, DeathCause::Trap));
  EXPECT_TRUE(overlay->activeSelf());
  EXPECT_TRUE(gm->doFollow);
  Seconds(0.5);
  EXPECT_LT(eng::Distance(CamT()->position(), start), 0.5f) << "no slide after a trap death";
  Seconds(0.35);
  EXPECT_NEAR(Camera()->fieldOfView, 30.0f, 1e-3f);
  EXPECT_LT(OffAxis(victim), 10.0f);
  Seconds(2.0);
  EXPECT_FALSE(gm->doFollow);
  EXPECT_FALSE(overlay->activeSelf());
  EXPECT_FLOAT_EQ(Camera()->fieldOfView, 45.0f);
  EXPECT_FALSE(GameLogic::gameRunning) << "the match ended as won";
  EXPECT_LT(Angle(CamT()->rotation(), startRot), 0.5f);
  Seconds(1.1);
  const Vec3 upper = cam->upperArm->transform()->localPosition();
  EXPECT_NEAR(upper.y, 2.0f, 1e-3f);
  EXPECT_NEAR(upper.z, -14.0f, 1e-3f);
  EXPECT_TRUE(InView(player)) << "the close-up shows the winner";
}

TEST_F(EndCamerasTest, WinWithoutAPredictedLastKillStillFramesTheWinner) {
  // No slow motion happened in this match, so no camera rotation was saved: the close-up starts from the
  // follow camera's rotation instead of looking at the horizon.
  GameLogic::gameRunning = true;
  ASSERT_TRUE(InView(player)) << "the follow camera shows the player";
  victim->DisablePlayer(DeathCause::Trap, TrapTypes::Smash);
  gm->StartRoutine(gm->WinCameraEndSequence(victim, DeathCause::Trap));
  // The winner's last steps: the rig's pivot glides after it while the end sequence runs.
  player->transform()->SetPosition(Vec3(3, 0, 2));
  Seconds(2.9);
  EXPECT_FALSE(GameLogic::gameRunning) << "the match ended as won";
  for (int i = 0; i < 6; ++i) {
    Seconds(0.25);
    EXPECT_TRUE(InView(player)) << "at " << 0.25 * (i + 1) << " s of the close-up";
  }
  // Once the arms are in place the winner is in the middle of the picture.
  const Vec3 v = Camera()->WorldToViewportPoint(player->transform()->position() + Vec3(0, 0.75f, 0));
  EXPECT_NEAR(v.x, 0.5f, 0.15f);
  EXPECT_NEAR(v.y, 0.5f, 0.2f);
}

// The winner still knocked back by a blow when the last rival falls (a body in its hit state keeps its speed)
// stops where it is for the whole win sequence and the close-up after it instead of sliding on; once the match
// is no longer won its body moves freely again.
TEST_F(EndCamerasTest, WinnerStopsWhereTheWinFoundItThroughTheCloseUp) {
  GameLogic::gameRunning = true;
  gm->_win = true;
  eng::RigidBody* body = player->Body();
  ASSERT_NE(body, nullptr);
  player->isHit = true;
  body->SetVelocity(Vec3(6, 0, -4));
  victim->DisablePlayer(DeathCause::Trap, TrapTypes::Smash);
  gm->StartRoutine(gm->WinCameraEndSequence(victim, DeathCause::Trap));
  Frames(2);
  const Vec3 stop = player->transform()->position();
  for (int i = 0; i < 8; ++i) {
    Seconds(0.5);
    const Vec3 p = player->transform()->position();
    EXPECT_LT(eng::Distance(Vec3(p.x, 0, p.z), Vec3(stop.x, 0, stop.z)), 0.05f) << "at " << 0.5 * (i + 1) << " s";
  }
  EXPECT_FALSE(GameLogic::gameRunning) << "the match ended as won";
  gm->_win = false;
  GameLogic::gameRunning = true;
  Frames(1);
  const Vec3 freed = player->transform()->position();
  body->SetVelocity(Vec3(6, 0, 0));
  Frames(5);
  EXPECT_GT(eng::Distance(player->transform()->position(), freed), 0.2f) << "the hold ends with the won match";
}

TEST_F(EndCamerasTest, WinAfterAFallSlidesOverTheBodyAtTheCamerasHeight) {
  const Vec3 start = CamT()->position();
  victim->transform()->SetPosition(Vec3(20, -3, 4));
  gm->StartRoutine(gm->WinCameraEndSequence(victim, DeathCause::Fall));
  Seconds(0.52);
  const Vec3 p = CamT()->position();
  EXPECT_NEAR(p.y, start.y, 0.5f);
  EXPECT_NEAR(p.x, 20.0f, 0.5f);
  EXPECT_NEAR(p.z, 4.0f, 0.5f);
}

TEST_F(EndCamerasTest, LossRollsAndZoomsOnTheFollowCameraSoAResetStopsTheZoom) {
  const float deathZoom = GameLogic::Data().DebugFloatSettings()["DeathZoom"];
  Camera()->fieldOfView = 60.0f;
  gm->StartRoutine(gm->LoseCameraSequence(DeathCause::Trap));
  EXPECT_TRUE(gm->doFollow);
  Seconds(0.72);  // 0.5 s watching, 0.2 s wait: the roll and the zoom start
  Seconds(0.05);
  cam->ResetCam();  // a revive hands the camera back mid-zoom
  const float fovAtReset = Camera()->fieldOfView;
  EXPECT_LT(fovAtReset, 60.0f);
  EXPECT_GT(fovAtReset, deathZoom);
  Seconds(0.5);
  EXPECT_FLOAT_EQ(Camera()->fieldOfView, fovAtReset);
}

TEST_F(EndCamerasTest, LossZoomEndsOnDeathZoomAndDoFollowEndsASecondAfterTheRoll) {
  const float deathZoom = GameLogic::Data().DebugFloatSettings()["DeathZoom"];
  gm->StartRoutine(gm->LoseCameraSequence(DeathCause::Trap));
  const Vec3 upBefore = CamT()->up();
  Seconds(1.0);
  EXPECT_FLOAT_EQ(Camera()->fieldOfView, deathZoom);
  EXPECT_TRUE(gm->doFollow);
  // The roll stays while the camera keeps watching the body.
  const float roll = eng::Angle(eng::ProjectOnPlane(CamT()->up(), CamT()->forward()),
                                eng::ProjectOnPlane(upBefore, CamT()->forward()));
  EXPECT_NEAR(roll, 15.0f, 2.0f);
  Seconds(1.0);
  EXPECT_FALSE(gm->doFollow);
}

TEST_F(EndCamerasTest, RotateCamInZRollsByTheGivenAngle) {
  gm->doFollow = true;
  const eng::Vec3 from = CamT()->localEulerAngles();
  gm->StartRoutine(gm->RotateCamInZ(0.5f, 15.0f));
  Seconds(0.6);
  const float z = CamT()->localEulerAngles().z;
  const float rolled = std::fmod(z - from.z + 360.0f, 360.0f);
  EXPECT_NEAR(rolled, 15.0f, 1.0f);
  EXPECT_TRUE(gm->doFollow);
  Seconds(1.0);
  EXPECT_FALSE(gm->doFollow);
}

}  // namespace
