#pragma once
/// Culls the arena crowd: a spectator is shown only while its body is on screen (with margins), re-checked only
/// after the camera has moved far enough, and every spectator is shown when the arena match is over.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class Camera;
}

class CrowdController;

class CrowdOcclusion : public eng::Component {
 public:
  /// Margins in pixels beyond the screen edges within which a spectator still counts as in view.
  static constexpr float kLeftMargin = 30.0f;
  static constexpr float kBottomMargin = 20.0f;
  static constexpr float kRightMargin = 40.0f;
  static constexpr float kTopMargin = 60.0f;

  /// The spectators to cull.
  std::vector<eng::Ref<CrowdController>> crowdPlumbos;
  /// The camera the crowd is culled for (the match manager's main camera).
  eng::Ref<eng::Camera> mainCamera;
  /// How far the camera must move before the crowd is re-checked.
  float cameraMoveThreshold = 1.0f;
  /// Camera position at the last check.
  eng::Vec3 cameraStartPos{0.0f, 0.0f, 0.0f};

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// Whether a point projected to the screen (pixels, origin bottom-left, z = depth) counts as in view on a
  /// screen of `width` × `height` pixels.
  static bool InView(const eng::Vec3& screenPoint, float width, float height);
  /// Shows each spectator exactly when it is in view of mainCamera.
  void RefreshCrowd();
  /// The arena match is over: every spectator is shown.
  void OnArenaGameOver();

 private:
  eng::Subscription gameOverSub_;
};
