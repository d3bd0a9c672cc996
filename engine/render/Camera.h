#pragma once
/// A perspective camera component: what part of the world is drawn where, and the conversions between world,
/// viewport (0..1, origin bottom-left) and screen pixels (origin bottom-left). Returned z is the distance along
/// the camera's forward axis, negative for points behind it.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"

namespace eng {

/// A half-line from `origin` along unit `direction`.
struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraClear { SolidColor, DepthOnly, Nothing };

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  Color backgroundColor = Color(0.19f, 0.3f, 0.47f);
  CameraClear clearFlags = CameraClear::SolidColor;
  /// Cameras draw in ascending depth.
  float depth = 0.0f;
  uint32_t cullingMask = 0xffffffffu;
  /// Draws into this texture instead of the screen when set.
  std::shared_ptr<RenderTexture> targetTexture;
  /// Normalised viewport rectangle on the target.
  Rect rect{0, 0, 1, 1};

  /// The enabled camera tagged "MainCamera", else the first enabled camera; nullptr when none.
  static Camera* main();
  /// Enabled cameras in creation order.
  static const std::vector<Camera*>& allCameras();

  void OnEnable() override;
  void OnDisable() override;

  /// Viewport in pixels of the target (texture or screen).
  Rect pixelRect() const;
  int pixelWidth() const { return static_cast<int>(pixelRect().width); }
  int pixelHeight() const { return static_cast<int>(pixelRect().height); }
  float aspect() const;

  /// World to the camera's own left-handed space (x right, y up, z forward); scale is ignored.
  Mat4 worldToCameraMatrix() const;
  /// GL view matrix: camera space with z flipped into GL's right-handed eye space.
  Mat4 viewMatrix() const;
  /// GL projection (clip z in -1..1).
  Mat4 projectionMatrix() const;

  Vec3 WorldToViewportPoint(const Vec3& world) const;
  Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  Vec3 ScreenToWorldPoint(const Vec3& screen) const;
  Vec3 ScreenToViewportPoint(const Vec3& screen) const;
  Vec3 ViewportToScreenPoint(const Vec3& viewport) const;
  /// Ray from the near plane through the viewport point, away from the camera.
  Ray ViewportPointToRay(const Vec2& viewport) const;
  Ray ScreenPointToRay(const Vec2& screen) const;

 private:
  /// WorldToViewportPoint for a known aspect (the screen conversions read the pixel rectangle once for both).
  Vec3 ViewportPointAt(const Vec3& world, float aspect) const;
  /// tan of half the clamped field of view, kept with the exact field of view it was taken from.
  float TanHalfFov() const;
  mutable float tanFov_ = 0.0f, tanHalf_ = 0.0f;
  mutable bool tanValid_ = false;
  // The last world-to-camera matrix and the exact pose it was made from: the interface projects many points a
  // frame from a camera that has not moved.
  mutable Vec3 inversePosition_{0};
  mutable Quat inverseRotation_{1, 0, 0, 0};
  mutable Mat4 inverse_{1.0f};
  mutable bool inverseValid_ = false;
};

}  // namespace eng
