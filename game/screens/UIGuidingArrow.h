#pragma once
/// The pointer of one bot on the match display: hidden while the bot is on screen; when it is off screen (or
/// behind the camera) it sticks to the nearest screen edge, turns towards the bot, wears its colour and shrinks
/// with distance.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace eng {
class Camera;
}
class PlayerState;

class UIGuidingArrow : public eng::Component {
 public:
  eng::Ref<eng::Camera> uiCamera;
  eng::Ref<eng::Camera> mainCamera;
  eng::Ref<eng::Transform> target;
  eng::Ref<eng::RectTransform> pointerRectTransform;
  /// A child of the pointer kept upright.
  eng::Ref<eng::RectTransform> Icon;
  /// Tinted with the bot's colour; its picture turns with the pointer.
  eng::Ref<eng::Image> arrowImg;
  float minPointerSize = 0.55f;
  float maxPointerSize = 1.0f;
  float maxResizeDistance = 40.0f;
  float borderSize = 30.0f;
  float iPhoneXTopBorderSize = 100.0f;
  bool isIphoneX = false;
  std::vector<eng::Ref<eng::Image>> pointerImages;

  /// Layer of the surfaces the camera looks at (the stage floors' sampling copies).
  static constexpr int kSampleLayer = 15;
  /// Farthest the sample ray reaches.
  static constexpr float kSampleDistance = 600.0f;

  /// Follows `tar` in colour `col`. (The match manager, which owns the RefreshGuidingArrows notification, hands
  /// RefreshGuidingArrow to it when it makes the pointer.)
  void Init(eng::Transform* tar, const eng::Color& col, eng::Camera* uiCam, eng::Camera* mainCam);
  eng::Transform* Target() const { return target.get(); }
  /// Shows the pointer only when its target is among the first three of `sortedPlayers`.
  void RefreshGuidingArrow(std::vector<PlayerState*> sortedPlayers);

  /// The placement of one frame, by itself (screen size in pixels): whether the target counts as off screen,
  /// where the pointer goes, its turn in degrees about the screen's depth and its scale.
  struct Placement {
    bool offScreen = false;
    eng::Vec2 screen{0, 0};
    float depth = 0.0f;
    float angle = 0.0f;
    float scale = 1.0f;
  };
  Placement Place(const eng::Vec3& samplePoint, const eng::Vec3& targetPos, const eng::Camera& cam, float width,
                  float height) const;
  /// The target point moved just in front of the camera's plane when it lies behind it (same side of the view
  /// axis).
  static eng::Vec3 InFrontOfCamera(const eng::Vec3& targetPos, const eng::Vec3& camPos, const eng::Vec3& camForward);

  /// Whether the pointer's pictures are shown.
  bool ImagesShown() const;
  /// The turn applied to the pointer last frame, in degrees.
  float Angle() const { return angle_; }

  void LateUpdate() override;

 private:
  void SetImages(bool on);
  float angle_ = 0.0f;
};

/// The pointer template: an arrow picture in a pointer rectangle, with an upright icon.
eng::Prefab GuidingArrowTemplate();
