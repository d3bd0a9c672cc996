#pragma once
/// The end cameras of a match: the slow motion before a predicted last kill, the return of the camera when the
/// victim survives, and the first steps of the win and loss sequences. Time scale, field of view, rotation and
/// position of the main camera are written directly; the follow camera is used only to hand the camera back.
/// A part of the match manager: its routines run on the manager (they stop with it), and the saved camera pose
/// lives in the manager's documented fields (lastCamRot, lastGameFOV, doFollow, resetCamRoutine, ...).
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/core/Enums.h"
#include "game/core/GameEvents.h"

class GManager;
class PlayerState;

class MatchEndCameras {
 public:
  explicit MatchEndCameras(GManager& gm);

  /// Saves the camera pose, starts PreKillSlowdown.
  void OnLastKillAboutToHappen(GameEvents::LastKillAboutToHappen evnt);
  /// Slows the game to 0.2 over three quarters of `travelTime` while the camera turns to `target`.
  eng::Routine PreKillSlowdown(eng::Ref<PlayerState> target, float travelTime);
  /// The predicted victim survived: the camera eases back to the saved pose, then follows the player again.
  eng::Routine ResetCamPos();
  /// Keeps the main camera turning towards `player.GetTarget()` while doFollow.
  eng::Routine CameraFollow(eng::Ref<PlayerState> player);
  /// Rolls the main camera by `z` degrees over `time`, waits 1 s, ends doFollow.
  eng::Routine RotateCamInZ(float time, float z);
  /// The win camera: watch the last victim fall, zoom in, then frame the winner and end the match.
  eng::Routine WinCameraEndSequence(eng::Ref<PlayerState> player, DeathCause deathCause);
  /// The camera part of the loss sequence: watch the body, roll and zoom in.
  eng::Routine LoseCameraSequence(DeathCause deathCause);
  /// Keeps the winner standing where the win found it: its body loses its sliding and turning speed on the
  /// first frame and on every frame after while the match stays won (a fall keeps its vertical speed).
  eng::Routine HoldWinnerStill(eng::Ref<PlayerState> winner);

 private:
  GManager& gm_;
};
