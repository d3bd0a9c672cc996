#include "game/camera/CameraController.h"

#include <algorithm>

#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "game/camera/OccluderFade.h"
#include "game/core/GameLogic.h"
#include "game/core/Layers.h"

namespace {

/// Arm goals count as reached within this distance.
constexpr float kArmReachedEpsilon = 0.00001f;

}  // namespace

void CameraController::Start() { BuildRig(); }

eng::Camera* CameraController::camera() const { return GetComponent<eng::Camera>(); }

void CameraController::BuildRig() {
  if (rigBuilt_ && pivot && lowerArm && upperArm) return;
  rigBuilt_ = true;
  if (eng::Camera* cam = camera()) cam->fieldOfView = GameLogic::Data().DebugFloatSettings()["LobbyCamFOV MK"];

  eng::GameObject* p = eng::GameObject::Create("CameraPivot");
  eng::GameObject* low = eng::GameObject::Create("CameraLowerArm", p->transform());
  eng::GameObject* up = eng::GameObject::Create("CameraUpperArm", low->transform());
  pivot = p;
  lowerArm = low;
  upperArm = up;
  PlaceStartPose();
}

void CameraController::PlaceStartPose() {
  eng::Transform* p = pivot->transform();
  eng::Transform* low = lowerArm->transform();
  eng::Transform* up = upperArm->transform();
  p->SetParent(nullptr, false);
  p->SetPosition(eng::vec3::zero);
  low->SetParent(p, false);
  low->SetLocalPosition(initCamOffset);
  low->SetRotation(eng::Euler(initCamRot));
  up->SetParent(low, false);
  up->SetLocalPosition(kUpperArmRestPos);
  up->SetLocalRotation(eng::Identity());
  // The camera's own local rotation is authored on the camera object and stays as it is.
  transform()->SetParent(up, false);
  transform()->SetLocalPosition(eng::vec3::zero);
}

void CameraController::StartFollow() { StartRoutine(FollowRoutine()); }

eng::Routine CameraController::FollowRoutine() {
  if (!target) co_await eng::WaitUntil{[this] { return static_cast<bool>(target); }};
  while (pivot && target) {
    const eng::Vec3 goal = target->position();
    const eng::Vec3 pos = lastPivotPos + (goal - lastPivotPos) * lerpAmount;
    pivot->transform()->SetPosition(pos);
    lastPivotPos = pos;
    if (lowerArm) lowerArm->transform()->LookAt(goal, eng::vec3::up);
    co_await eng::NextFrame{};
  }
}

void CameraController::SwitchTarget(eng::Transform* newTarget) {
  BuildRig();
  StartRoutine(SwitchTargetRoutine(eng::Ref<eng::Transform>(newTarget)));
}

eng::Routine CameraController::SwitchTargetRoutine(eng::Ref<eng::Transform> newTarget) {
  if (!pivot || !newTarget) co_return;
  const eng::Vec3 start = pivot->transform()->position();
  float t = 0.0f;
  while (t < 1.0f) {
    // A target destroyed during the glide leaves nothing to glide to.
    if (!newTarget || !pivot) co_return;
    // The frame time is already scaled, and is scaled once more: slow motion slows the glide twice over.
    t += eng::Time::deltaTime() * 2.0f * eng::Time::timeScale();
    pivot->transform()->SetPosition(start + (newTarget->position() - start) * std::min(t, 1.0f));
    if (t >= 1.0f) {
      target = newTarget;
      break;
    }
    co_await eng::NextFrame{};
  }
}

void CameraController::TargetToFollow(eng::Transform* newTarget) { target = newTarget; }

void CameraController::ResetCam() {
  target = nullptr;
  zOffset = 0.0f;
  StopAllRoutines();
  BuildRig();
  PlaceStartPose();
}

void CameraController::StopSkinCoroutines() {
  StopRoutine(skinLowPos);
  StopRoutine(skinUpPos);
  StopRoutine(skinFOV);
}

void CameraController::SkinMenuCam(bool value, float time) {
  BuildRig();
  StopSkinCoroutines();
  skinLowPos = StartRoutine(LerpCameraLowerArmPos(value ? skinSelLowerCamOffset : initCamOffset, time, true));
  skinUpPos = StartRoutine(LerpUpperArmPos(value ? skinSelUpperCamOffset : kUpperArmRestPos, time, true));
  const float fovGoal = value ? kSkinMenuFOV : GameLogic::Data().DebugFloatSettings()["LobbyCamFOV MK"];
  eng::Camera* cam = camera();
  skinFOV = StartRoutine(GameLogic::LerpFieldOfView(cam ? cam->fieldOfView : fovGoal, fovGoal, time));
  OccludeObjectsInFrontOfCamera(time, !value);
}

eng::RoutineHandle CameraController::OccludeObjectsInFrontOfCamera(float time, bool occlusionToggle) {
  return StartRoutine(OcclusionRoutine(time, occlusionToggle));
}

eng::Routine CameraController::OcclusionRoutine(float time, bool occlusionToggle) {
  co_await eng::WaitForSeconds{time};
  OcclusionStep(occlusionToggle);
}

void CameraController::OcclusionStep(bool occlusionToggle) {
  eng::Transform* cam = transform();
  if (auto hit = eng::Physics::Raycast(cam->position(), cam->forward(), 1e9f, eng::layers::kDefaultRaycast)) {
    eng::Transform* hitTransform = hit->collider->transform();
    // A character is never hidden: by its tag, and also when the collider belongs to a registered character
    // (characters whose collider objects are not tagged would otherwise lose a part of themselves).
    const bool character = hitTransform->CompareTag(kCharacterTag) ||
                           GameLogic::currentPlayers.FindByCollider(hitTransform->gameObject()) != nullptr;
    if (!character) _hiddenObj = hitTransform->gameObject();
  }
  if (_hiddenObj) _hiddenObj->SetActive(occlusionToggle);
}

void CameraController::WinCam(float time, float value) {
  BuildRig();
  StartRoutine(LerpCameraLowerArmPos(skinSelLowerCamOffset, time, true));
  StartRoutine(LerpUpperArmPos(eng::Vec3(0.0f, value, -7.0f * value), time, true));
}

namespace {

/// Shared body of the two arm moves; `spherical` picks the interpolation of the position vector.
eng::Routine MoveArm(eng::Ref<eng::GameObject> arm, eng::Vec3 newPos, float time, bool withY, bool spherical) {
  if (!arm) co_return;
  eng::Transform* tr = arm->transform();
  if (!withY) newPos.y = tr->localPosition().y;
  const eng::Vec3 start = tr->localPosition();
  float elapsed = 0.0f;
  while (arm) {
    if (eng::Distance(tr->localPosition(), newPos) <= kArmReachedEpsilon) co_return;
    // A duration of 0 jumps to the goal; the last step writes the goal itself so rounding cannot keep the
    // move alive.
    const float t = time > 0.0f ? eng::Clamp01(elapsed / time) : 1.0f;
    tr->SetLocalPosition(t >= 1.0f ? newPos : (spherical ? eng::Slerp(start, newPos, t) : eng::Lerp(start, newPos, t)));
    elapsed += eng::Time::deltaTime();
    co_await eng::NextFrame{};
  }
}

}  // namespace

eng::Routine CameraController::LerpCameraLowerArmPos(eng::Vec3 newPos, float time, bool withY) {
  co_await MoveArm(lowerArm, newPos, time, withY, true);
}

eng::Routine CameraController::LerpUpperArmPos(eng::Vec3 newPos, float time, bool withY) {
  co_await MoveArm(upperArm, newPos, time, withY, false);
}

eng::Routine CameraController::SlerpCameraUpperArmRot(eng::Vec3 newEulerRot, float time) {
  if (!upperArm) co_return;
  eng::Ref<eng::GameObject> arm = upperArm;
  const eng::Quat from = arm->transform()->localRotation();
  eng::Quat to = eng::Euler(newEulerRot);
  if (glm::dot(from, to) < 0.0f) to = -to;
  float elapsed = 0.0f;
  while (elapsed < time && arm) {
    const float t = elapsed / time;
    arm->transform()->SetLocalRotation(glm::normalize(from * (1.0f - t) + to * t));
    elapsed += eng::Time::deltaTime();
    co_await eng::NextFrame{};
  }
}

eng::Routine CameraController::LerpOffsets(float newOffZ) {
  float p = 0.0f;
  while (target) {
    p += eng::Time::deltaTime();
    zOffset = zOffset + (newOffZ - zOffset) * std::min(p, 1.0f);
    if (upperArm) {
      eng::Vec3 local = upperArm->transform()->localPosition();
      local.z = zOffset;
      upperArm->transform()->SetLocalPosition(local);
    }
    if (p >= 1.0f) break;
    co_await eng::NextFrame{};
  }
}

void CameraController::AddToOffset(float z) { StartRoutine(LerpOffsets(zOffset + z)); }

void CameraController::AddSetOffset() { StartRoutine(LerpOffsets(zOffset - 20.0f)); }

eng::GameObject* BuildCameraRig(eng::Transform* parent) {
  eng::GameObject* go = eng::GameObject::Create("Main Camera", parent);
  go->SetTag("MainCamera");
  auto* cam = go->AddComponent<eng::Camera>();
  cam->nearClipPlane = 1.0f;
  cam->farClipPlane = 600.0f;
  go->AddComponent<eng::AudioListener>();
  auto* cc = go->AddComponent<CameraController>();
  // The game scene's authored pose, sized to the characters and the stages (about 20 units across): about
  // 22.5 units from the pivot, looking down at 56 degrees, so at the match's field of view a character stands
  // 6 to 8 % of the screen's height in portrait and in landscape and the stage around it fills the view.
  cc->initCamOffset = eng::Vec3(0.0f, 18.65f, -12.58f);
  cc->initCamRot = eng::Vec3(56.0f, 0.0f, 0.0f);
  cc->skinSelLowerCamOffset = eng::Vec3(0.0f, 4.0f, -2.4f);
  cc->skinSelUpperCamOffset = eng::Vec3(0.0f, 0.3f, -1.0f);
  // Props of the stage (the obstacle layer) that hide the followed character are faded while they do.
  go->AddComponent<OccluderFade>()->layerMask = 1u << layer::kStage;
  return go;
}
