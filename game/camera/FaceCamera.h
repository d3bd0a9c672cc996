#pragma once
/// Keeps an in-world label turned to the main camera: a fixed rotation on the first frame and, when asked, the
/// label's canvas turned to the camera every frame.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class Camera;
}

class FaceCamera : public eng::Component {
 public:
  /// World rotation (Euler degrees) set on the first frame.
  eng::Vec3 initialRotation{-28.0f, 141.0f, 0.0f};
  /// The object turned to the camera every frame.
  eng::Ref<eng::GameObject> Canvas;
  /// Turn `Canvas` every frame.
  bool updateEveryFrame = false;
  /// The camera found on the first frame (the object tagged "MainCamera").
  eng::Ref<eng::Camera> playerCamera;

  void Start() override;
  void Update() override;
};
