/*
 * Looks the camera up once, in Start, and reuses it every frame; with updateEveryFrame off, or
 * Canvas or the camera missing, only the fixed starting rotation applies.
 */
#include "game/camera/FaceCamera.h"

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

void FaceCamera::Start() {
  if (eng::GameObject* camObj = eng::Engine::Get().FindWithTag("MainCamera"))
    playerCamera = camObj->GetComponent<eng::Camera>();
  transform()->SetRotation(eng::Euler(initialRotation));
}

void FaceCamera::Update() {
  if (!updateEveryFrame || !Canvas || !playerCamera) return;
  Canvas->transform()->LookAt(playerCamera->transform()->position(), eng::vec3::up);
}
