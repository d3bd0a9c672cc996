/*
 * Projects each spectator's body centre to the screen and switches the spectator on or off by the
 * result. Update repeats this only once the camera is farther than the threshold from where the
 * last check was made, and the end of the match switches everyone on.
 */
#include "game/camera/CrowdOcclusion.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "game/camera/CrowdController.h"
#include "game/core/GameLogic.h"
#include "game/core/MatchServices.h"

void CrowdOcclusion::Start() {
  if (MatchServices* gm = MatchServices::current.get()) mainCamera = gm->MainCamera();
  if (!mainCamera) mainCamera = eng::Camera::main();
  if (mainCamera) cameraStartPos = mainCamera->transform()->position();
  gameOverSub_ = MatchServices::OnArenaGameOver.Subscribe([this] { OnArenaGameOver(); });
}

void CrowdOcclusion::OnDestroy() { gameOverSub_ = eng::Subscription(); }

void CrowdOcclusion::Update() {
  if (!GameLogic::gameRunning || !mainCamera) return;
  const eng::Vec3 camPos = mainCamera->transform()->position();
  // Measured from the last check, not the last frame, so slow drift adds up: at 0.15 a frame and a
  // threshold of 1, the seventh frame triggers a check.
  if (eng::Distance(camPos, cameraStartPos) <= cameraMoveThreshold) return;
  cameraStartPos = camPos;
  RefreshCrowd();
}

bool CrowdOcclusion::InView(const eng::Vec3& p, float width, float height) {
  return p.z >= 0.0f && p.x >= -kLeftMargin && p.y >= kBottomMargin && p.x <= width + kRightMargin &&
         p.y <= height + kTopMargin;
}

void CrowdOcclusion::RefreshCrowd() {
  if (!mainCamera) return;
  const float w = static_cast<float>(eng::Screen::width());
  const float h = static_cast<float>(eng::Screen::height());
  for (auto& spectator : crowdPlumbos) {
    if (!spectator) continue;
    const eng::Vec3 screen = mainCamera->WorldToScreenPoint(spectator->BoundsCenter());
    // Switching a spectator back on runs its OnEnable, which picks a new cheer.
    spectator->gameObject()->SetActive(InView(screen, w, h));
  }
}

void CrowdOcclusion::OnArenaGameOver() {
  for (auto& spectator : crowdPlumbos)
    if (spectator) spectator->gameObject()->SetActive(true);
}
