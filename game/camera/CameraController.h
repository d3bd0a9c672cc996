#pragma once
/// The follow camera of the game scene: a rig (pivot, lower arm, upper arm) that carries the main camera, trails
/// the followed character, glides between characters, moves into the lobby's skin-menu view and the winner's
/// close-up, and hides a prop standing between the camera and the character while the skin menu is open.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"

namespace eng {
class Camera;
}

class CameraController : public eng::Component {
 public:
  /// Local position of the upper arm on the lower arm in the start pose.
  static inline const eng::Vec3 kUpperArmRestPos{0.0f, 0.5f, -0.5f};
  /// Field of view of the skin-menu view.
  static constexpr float kSkinMenuFOV = 55.0f;
  /// Tag of the characters: a ray hitting one never hides it.
  static inline const std::string kCharacterTag = "Plumbo";

  /// What the pivot follows; empty when nothing is followed.
  eng::Ref<eng::Transform> target;
  /// Depth offset of the upper arm (local z), changed by LerpOffsets; 0 after a reset.
  float zOffset = 0.0f;
  /// Fraction of the remaining distance the pivot closes per frame and follow loop.
  float lerpAmount = 0.5f;
  /// Local position of the lower arm on the pivot.
  eng::Vec3 initCamOffset{0.0f, 100.0f, -60.0f};
  /// World rotation (Euler degrees) of the lower arm at start and after a reset.
  eng::Vec3 initCamRot{59.0f, 0.0f, 0.0f};
  /// Lower-arm position for the skin menu and the win close-up.
  eng::Vec3 skinSelLowerCamOffset{0.0f, 12.0f, -9.0f};
  /// Upper-arm position for the skin menu.
  eng::Vec3 skinSelUpperCamOffset{0.0f, 0.5f, -0.5f};
  /// The rig, created on the first frame.
  eng::Ref<eng::GameObject> pivot;
  eng::Ref<eng::GameObject> lowerArm;
  eng::Ref<eng::GameObject> upperArm;
  /// Pivot position after the last follow step; starts at the origin and survives resets.
  eng::Vec3 lastPivotPos{0.0f, 0.0f, 0.0f};
  /// The three routines of the skin-menu move (lower arm, upper arm, field of view).
  eng::RoutineHandle skinLowPos;
  eng::RoutineHandle skinUpPos;
  eng::RoutineHandle skinFOV;
  /// The object last hidden (or chosen for hiding) by the occlusion step.
  eng::Ref<eng::GameObject> _hiddenObj;

  /// Builds the rig (first frame of the scene).
  void Start() override;
  /// Builds the rig now if it does not exist yet; called by Start and by every operation that needs the rig.
  void BuildRig();
  /// The camera on this object.
  eng::Camera* camera() const;

  /// Starts one more follow loop once `target` is set (each call adds a loop).
  void StartFollow();
  /// Glides the pivot to `newTarget` (time-scale dependent, 0.5 s at scale 1), then follows it.
  void SwitchTarget(eng::Transform* newTarget);
  /// Sets `target`.
  void TargetToFollow(eng::Transform* newTarget);
  /// Stops every routine of the controller (field-of-view tweens included) and rebuilds the start pose;
  /// keeps `lastPivotPos`.
  void ResetCam();
  /// Moves into (`value` true) or out of the skin-menu view over `time` seconds.
  void SkinMenuCam(bool value, float time);
  /// Stops the three skin-menu routines.
  void StopSkinCoroutines();
  /// Starts the occlusion step: after `time`, hides (`occlusionToggle` false) or shows what stands in front of
  /// the camera.
  eng::RoutineHandle OccludeObjectsInFrontOfCamera(float time, bool occlusionToggle);
  /// The winner close-up: lower arm to `skinSelLowerCamOffset`, upper arm to (0, value, -7 value) over `time`.
  void WinCam(float time, float value);
  /// Moves the lower arm to `newPos` (spherical interpolation of the position vector) over `time`; with `withY`
  /// false the arm keeps its local height.
  eng::Routine LerpCameraLowerArmPos(eng::Vec3 newPos, float time, bool withY);
  /// Moves the upper arm to `newPos` (linear interpolation) over `time`; with `withY` false it keeps its height.
  eng::Routine LerpUpperArmPos(eng::Vec3 newPos, float time, bool withY);
  /// Turns the upper arm towards the local rotation `newEulerRot` over `time`.
  eng::Routine SlerpCameraUpperArmRot(eng::Vec3 newEulerRot, float time);
  /// Moves the upper arm's depth offset to `newOffZ` over about a second while `target` is set.
  eng::Routine LerpOffsets(float newOffZ);
  /// Starts LerpOffsets towards `zOffset` + z.
  void AddToOffset(float z);
  /// Starts LerpOffsets towards `zOffset` - 20.
  void AddSetOffset();

  /// The routine bodies behind StartFollow and SwitchTarget.
  eng::Routine FollowRoutine();
  eng::Routine SwitchTargetRoutine(eng::Ref<eng::Transform> newTarget);
  eng::Routine OcclusionRoutine(float time, bool occlusionToggle);
  /// One occlusion test at once (the body of the occlusion step after its wait).
  void OcclusionStep(bool occlusionToggle);

 private:
  bool rigBuilt_ = false;
  void PlaceStartPose();
};

/// Builds the game scene's main camera (tagged "MainCamera", with its CameraController) under `parent`.
eng::GameObject* BuildCameraRig(eng::Transform* parent = nullptr);
