#include "game/match/MatchEndCameras.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "game/camera/CameraController.h"
#include "game/characters/PlayerState.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/core/MatchTrace.h"
#include "game/match/GManager.h"

namespace {

/// The slowest the last-kill slow motion goes.
constexpr float kSlowMotionScale = 0.2f;
/// Fraction of the predicted travel time by which the slow motion reaches its slowest.
constexpr float kSlowMotionRamp = 0.75f;

/// The manager's main camera, or the scene's main camera when the manager was given none.
eng::Camera* EndCamera(const GManager& gm) {
  if (eng::Camera* cam = gm.MainCamera()) return cam;
  return eng::Camera::main();
}

/// The rotation that looks from `from` to `to`; `fallback` when the two points coincide.
eng::Quat LookFromTo(const eng::Vec3& from, const eng::Vec3& to, const eng::Quat& fallback) {
  const eng::Vec3 dir = to - from;
  if (eng::SqrMagnitude(dir) < 1e-12f) return fallback;
  return eng::LookRotation(dir, eng::vec3::up);
}

void SetTimeScale(float value) {
  if (eng::Time::timeScale() == value) return;
  eng::Time::SetTimeScale(value);
}

}  // namespace

MatchEndCameras::MatchEndCameras(GManager& gm) : gm_(gm) {}

void MatchEndCameras::OnLastKillAboutToHappen(GameEvents::LastKillAboutToHappen evnt) {
  eng::Camera* cam = EndCamera(gm_);
  if (!cam) return;
  gm_.lastCamPos = cam->transform()->position();
  gm_.lastCamRot = cam->transform()->rotation();
  gm_.lastCamRotSaved = true;
  gm_.lastCamLocalPos = cam->transform()->localPosition();
  gm_.lastCamLocalRot = cam->transform()->localRotation();
  gm_.lastGameFOV = cam->fieldOfView;
  gm_.StartRoutine(PreKillSlowdown(evnt.possibleVictim, evnt.travelTime));
}

eng::Routine MatchEndCameras::PreKillSlowdown(eng::Ref<PlayerState> target, float travelTime) {
  gm_.StopRoutine(gm_.resetCamRoutine);
  const float start = eng::Time::timeScale();
  float elapsed = 0.0f;
  MatchTrace::Emit("time_scale", {{"value", kSlowMotionScale}});
  while (elapsed < travelTime && target && !target->isDisabled) {
    // Scaled time: the slower the game runs, the longer the slow motion lasts in real time.
    elapsed += eng::Time::deltaTime();
    SetTimeScale(eng::Lerp(start, kSlowMotionScale, eng::Clamp01(elapsed / (kSlowMotionRamp * travelTime))));
    if (eng::Camera* cam = EndCamera(gm_)) {
      eng::Transform* ct = cam->transform();
      const eng::Quat look = LookFromTo(ct->position(), target->transform()->position(), ct->rotation());
      ct->SetRotation(eng::Slerp(gm_.lastCamRot, look, eng::Clamp01(elapsed / travelTime)));
    }
    co_await eng::NextFrame{};
  }
  SetTimeScale(start);
  MatchTrace::Emit("time_scale", {{"value", start}});
  if (target && !target->isDisabled) gm_.resetCamRoutine = gm_.StartRoutine(ResetCamPos());
}

eng::Routine MatchEndCameras::ResetCamPos() {
  co_await eng::WaitForSeconds{1.0f};
  float e = 0.0f;
  while (e <= 0.25f) {
    e += eng::Time::deltaTime();
    if (eng::Camera* cam = EndCamera(gm_)) {
      eng::Transform* ct = cam->transform();
      const float k = eng::Clamp01(e / 0.25f);
      ct->SetRotation(eng::Slerp(ct->rotation(), gm_.lastCamRot, k));
      ct->SetPosition(eng::Lerp(ct->position(), gm_.lastCamPos, k));
      // The field of view moves by e itself, so it covers only part of the way here; the hand-back below
      // finishes it.
      cam->fieldOfView = eng::Lerp(cam->fieldOfView, gm_.lastGameFOV, eng::Clamp01(e));
    }
    co_await eng::NextFrame{};
  }
  co_await eng::NextFrame{};
  GameEvents::Publish(GameEvents::LastKillDidntHappen{});
  if (CameraController* cc = gm_.Cam()) {
    cc->ResetCam();
    PlayerState* local = gm_.LocalPlayer() ? gm_.LocalPlayer() : gm_.Player.get();
    cc->target = local ? local->transform() : nullptr;
    cc->StartFollow();
  }
  if (eng::Camera* cam = EndCamera(gm_)) cam->fieldOfView = gm_.lastGameFOV;
}

eng::Routine MatchEndCameras::CameraFollow(eng::Ref<PlayerState> player) {
  while (gm_.doFollow) {
    eng::Camera* cam = EndCamera(gm_);
    if (!cam || !player) co_return;
    eng::Transform* ct = cam->transform();
    eng::Transform* watched = player->GetTarget();
    // Turning keeps the camera's own roll: the loss rolls the camera by 15 degrees and the roll stays while the
    // camera keeps watching (turning about the world's up would undo it on the frame after the roll).
    const eng::Quat current = ct->rotation();
    const eng::Vec3 dir = watched ? watched->position() - ct->position() : eng::Vec3(0);
    const eng::Quat desired = eng::SqrMagnitude(dir) > 1e-12f ? eng::LookRotation(dir, ct->up()) : current;
    ct->SetRotation(eng::Slerp(current, desired, eng::Time::deltaTime() * 10.0f));
    co_await eng::NextFrame{};
  }
}

eng::Routine MatchEndCameras::RotateCamInZ(float time, float z) {
  eng::Camera* cam = EndCamera(gm_);
  if (cam) {
    eng::Ref<eng::Transform> ct(cam->transform());
    const eng::Vec3 from = ct->localEulerAngles();
    const eng::Vec3 to = from + eng::Vec3(0.0f, 0.0f, z);
    float elapsed = 0.0f;
    while (elapsed < time && ct) {
      ct->SetLocalEulerAngles(eng::Slerp(from, to, elapsed / time));
      elapsed += eng::Time::deltaTime();
      co_await eng::NextFrame{};
    }
  }
  co_await eng::WaitForSeconds{1.0f};
  gm_.doFollow = false;
}

eng::Routine MatchEndCameras::WinCameraEndSequence(eng::Ref<PlayerState> player, DeathCause deathCause) {
  eng::log::Info("<color=blue> 1</color>");
  eng::Camera* cam = EndCamera(gm_);
  if (gm_.resetCamRoutine.running()) {
    gm_.StopRoutine(gm_.resetCamRoutine);
  } else if (cam) {
    gm_.lastCamPos = cam->transform()->position();
  }
  eng::Ref<eng::Transform> target(player ? player->GetTarget() : nullptr);
  const eng::Vec3 start = gm_.lastCamPos;
  // Without a predicted last kill no rotation was saved in this scene: the close-up starts from the follow
  // camera's rotation (looking down at the stage), not from the identity, which looks at the horizon and leaves
  // the winner out of the picture.
  if (!gm_.lastCamRotSaved && cam) {
    gm_.lastCamRot = cam->transform()->rotation();
    gm_.lastCamRotSaved = true;
    gm_.lastCamLocalPos = cam->transform()->localPosition();
    gm_.lastCamLocalRot = cam->transform()->localRotation();
  }
  if (gm_.finalKill) gm_.finalKill->SetActive(true);
  PlayerState* winner = gm_.LocalPlayer() ? gm_.LocalPlayer() : gm_.Player.get();
  if (winner) gm_.StartRoutine(HoldWinnerStill(eng::Ref<PlayerState>(winner)));
  gm_.doFollow = true;
  gm_.StartRoutine(CameraFollow(player));
  eng::log::Info("<color=blue> 2</color>");

  float elapsed = 0.0f;
  while (elapsed < 0.5f) {
    elapsed += eng::Time::deltaTime();
    cam = EndCamera(gm_);
    if (deathCause == DeathCause::Fall && cam && target) {
      // The camera slides over the falling body at its own height.
      const eng::Vec3 over(target->position().x, start.y, target->position().z);
      cam->transform()->SetPosition(eng::Lerp(start, over, elapsed / 0.5f));
    }
    co_await eng::NextFrame{};
  }
  co_await eng::WaitForSeconds{0.1f};
  cam = EndCamera(gm_);
  co_await GameLogic::LerpFieldOfView(cam ? cam->fieldOfView : 30.0f, 30.0f, 0.5f / 3.0f);
  eng::log::Info("<color=blue> 3</color>");
  co_await eng::WaitForSeconds{2.0f};

  gm_.doFollow = false;
  cam = EndCamera(gm_);
  // The saved pose goes back on the camera relative to its rig: the rig's pivot has glided on after the player
  // since it was saved, and the same pose in world space would leave the camera off to one side of the arms
  // that the close-up moves (and the winner in a corner of the picture, or out of it).
  if (cam) {
    cam->transform()->SetLocalPosition(gm_.lastCamLocalPos);
    cam->transform()->SetLocalRotation(gm_.lastCamLocalRot);
  }
  PlayerState* local = gm_.LocalPlayer() ? gm_.LocalPlayer() : gm_.Player.get();
  if (CameraController* cc = gm_.Cam()) cc->WinCam(1.0f, local ? local->transform()->lossyScale().x : 1.0f);
  if (cam) cam->fieldOfView = 45.0f;
  if (gm_.finalKill) gm_.finalKill->SetActive(false);
  gm_.GameEnd(true);
  eng::log::Info("<color=blue> 4</color>");
}

eng::Routine MatchEndCameras::HoldWinnerStill(eng::Ref<PlayerState> winner) {
  while (winner && gm_._win) {
    if (eng::RigidBody* body = winner->Body(); body && !body->isKinematic()) {
      body->SetVelocity(eng::Vec3(0.0f, body->velocity().y, 0.0f));
      body->SetAngularVelocity(eng::vec3::zero);
    }
    co_await eng::NextFrame{};
  }
}

eng::Routine MatchEndCameras::LoseCameraSequence(DeathCause deathCause) {
  eng::Camera* cam = EndCamera(gm_);
  const eng::Vec3 start = cam ? cam->transform()->position() : eng::vec3::zero;
  eng::Ref<PlayerState> player(gm_.Player ? gm_.Player.get() : gm_.LocalPlayer());
  gm_.doFollow = true;
  gm_.StartRoutine(CameraFollow(player));

  float elapsed = 0.0f;
  while (elapsed < 0.5f) {
    elapsed += eng::Time::deltaTime();
    cam = EndCamera(gm_);
    if (deathCause == DeathCause::Fall && cam && player) {
      const eng::Vec3 p = player->transform()->position();
      cam->transform()->SetPosition(eng::Lerp(start, eng::Vec3(p.x, start.y, p.z), elapsed / 0.5f));
    }
    co_await eng::NextFrame{};
  }
  co_await eng::WaitForSeconds{0.2f};
  gm_.StartRoutine(RotateCamInZ(0.5f / 3.0f, 15.0f));
  cam = EndCamera(gm_);
  const float zoom = GameLogic::Data().DebugFloatSettings()["DeathZoom"];
  const float from = cam ? cam->fieldOfView : zoom;
  // Run on the follow camera, so that a later ResetCam (a revive) stops the zoom.
  if (CameraController* cc = gm_.Cam()) {
    cc->StartRoutine(GameLogic::LerpFieldOfView(from, zoom, 0.15f));
  } else {
    gm_.StartRoutine(GameLogic::LerpFieldOfView(from, zoom, 0.15f));
  }
}
