#pragma once
/// A single touch as world and viewport positions (the camera's plane at depth 10, flattened to z = 0), with its
/// start and its change since then, and touch, hold and release events. Its state is shared by the whole run.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class Camera;
}

class InputListener : public eng::Component {
 public:
  /// Screen depth at which touches meet the world.
  static constexpr float kDepth = 10.0f;

  static inline eng::Event<eng::Vec3> TouchScreen;
  static inline eng::Event<eng::Vec3> ReleaseScreen;
  static inline eng::Event<eng::Vec3> HoldScreen;
  static inline bool mouseDown = false;
  static inline eng::Vec3 InputWorldPosition{0, 0, 0};
  static inline eng::Vec3 InputViewportPosition{0, 0, 0};
  static inline eng::Vec3 InputWorldPositionChange{0, 0, 0};
  static inline eng::Vec3 InputViewportPositionChange{0, 0, 0};
  static inline eng::Vec3 InputWorldPositionStart{0, 0, 0};
  static inline eng::Vec3 InputViewportPositionStart{0, 0, 0};
  static inline eng::Ref<eng::Camera> cam;

  void Awake() override;
  void Update() override;
  /// Back to a new run's state (the events lose their listeners).
  static void ResetStatics();
};
