/*
 * Keeps the list of enabled cameras and converts points between world, viewport and screen. A
 * world point goes into camera space by the inverse pose, is divided by its depth and the
 * half-angle tangent to reach the viewport, and is then mapped to pixels by pixelRect; the
 * opposite conversions undo these steps. The inverse pose and the tangent are cached and checked
 * against their inputs on every read, so changing the transform or the field of view needs no
 * notification. Const methods write those caches, so one camera must not be used from several
 * threads at once.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace eng {
namespace {
// Holds plain pointers without owning them; a camera has to leave through OnDisable before it is
// destroyed.
std::vector<Camera*>& CameraRegistry() {
  static std::vector<Camera*> cams;
  return cams;
}
}  // namespace

Camera* Camera::main() {
  static const std::string kMainCameraTag = "MainCamera";  // made once, not on every call
  for (Camera* c : CameraRegistry())
    if (c->CompareTag(kMainCameraTag)) return c;
  return CameraRegistry().empty() ? nullptr : CameraRegistry().front();
}

const std::vector<Camera*>& Camera::allCameras() { return CameraRegistry(); }

void Camera::OnEnable() {
  auto& r = CameraRegistry();
  // A camera that is enabled again goes to the back, which can change the one main() falls back
  // to.
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}

void Camera::OnDisable() {
  auto& r = CameraRegistry();
  // allCameras() returns this same vector, so a loop over it must not enable or disable cameras.
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

Rect Camera::pixelRect() const {
  const float w = targetTexture ? float(targetTexture->width()) : float(Screen::width());
  const float h = targetTexture ? float(targetTexture->height()) : float(Screen::height());
  // Edges are clamped, not the size: x 0.75 with width 0.5 on a 1000 pixel target gives x 750 and
  // width 250. The one pixel minimum keeps aspect() and the screen conversions from dividing by
  // zero.
  const float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
  const float x1 = std::clamp(rect.x + rect.width, 0.0f, 1.0f), y1 = std::clamp(rect.y + rect.height, 0.0f, 1.0f);
  return Rect{x0 * w, y0 * h, std::max((x1 - x0) * w, 1.0f), std::max((y1 - y0) * h, 1.0f)};
}

float Camera::aspect() const {
  const Rect r = pixelRect();
  return r.width / r.height;
}

Mat4 Camera::worldToCameraMatrix() const {
  const Transform* t = transform();
  const Vec3 p = t->position();
  const Quat q = t->rotation();
  // Compared bit for bit, so a pose that differs in any way (even -0 against 0) is inverted again.
  if (inverseValid_ && std::memcmp(&p, &inversePosition_, sizeof p) == 0 &&
      std::memcmp(&q, &inverseRotation_, sizeof q) == 0)
    return inverse_;
  const Mat4 camToWorld = glm::translate(Mat4(1.0f), p) * glm::mat4_cast(q);
  inverse_ = glm::inverse(camToWorld);
  inversePosition_ = p;
  inverseRotation_ = q;
  inverseValid_ = true;
  return inverse_;
}

Mat4 Camera::viewMatrix() const { return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * worldToCameraMatrix(); }

Mat4 Camera::projectionMatrix() const {
  // The projection divides by the tangent and by far minus near, so the clamps keep both away from
  // zero.
  const float fov = std::clamp(fieldOfView, 0.01f, 179.0f) * kDeg2Rad;
  const float n = std::max(nearClipPlane, 1e-4f);
  const float f = std::max(farClipPlane, n + 1e-3f);
  return glm::perspective(fov, aspect(), n, f);
}

float Camera::TanHalfFov() const {
  // Compared bit for bit: the tangent reads nothing but the field of view.
  if (tanValid_ && std::memcmp(&tanFov_, &fieldOfView, sizeof fieldOfView) == 0) return tanHalf_;
  tanHalf_ = std::tan(std::clamp(fieldOfView, 0.01f, 179.0f) * kDeg2Rad * 0.5f);
  tanFov_ = fieldOfView;
  // Without this flag a field of view of 0 would match the initial tanFov_ and return a tangent of
  // 0, which ViewportPointAt divides by.
  tanValid_ = true;
  return tanHalf_;
}

Vec3 Camera::ViewportPointAt(const Vec3& world, float aspectRatio) const {
  const Vec3 c = Vec3(worldToCameraMatrix() * Vec4(world, 1.0f));
  const float tanHalf = TanHalfFov();
  // A point on the camera plane has no projection; keep it finite far off to the side.
  const float z = std::fabs(c.z) < 1e-6f ? (c.z < 0 ? -1e-6f : 1e-6f) : c.z;
  // With a 90 degree field of view (tangent 1) and aspect 2, camera-space (4, 0, 4) gives nx 0.5
  // and viewport x 0.75. Behind the camera z is negative, which mirrors x and y, so callers must
  // look at the returned z.
  const float nx = c.x / (z * tanHalf * aspectRatio);
  const float ny = c.y / (z * tanHalf);
  return Vec3(nx * 0.5f + 0.5f, ny * 0.5f + 0.5f, c.z);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const { return ViewportPointAt(world, aspect()); }

// Here v.z is the depth along the forward axis; at depth 0 every viewport point gives the camera's
// own position.
Vec3 Camera::ViewportToWorldPoint(const Vec3& v) const {
  const float tanHalf = TanHalfFov();
  const Vec3 c((v.x * 2 - 1) * v.z * tanHalf * aspect(), (v.y * 2 - 1) * v.z * tanHalf, v.z);
  const Transform* t = transform();
  return t->position() + t->rotation() * c;
}

Vec3 Camera::ViewportToScreenPoint(const Vec3& v) const {
  const Rect r = pixelRect();
  return Vec3(r.x + v.x * r.width, r.y + v.y * r.height, v.z);
}

Vec3 Camera::ScreenToViewportPoint(const Vec3& s) const {
  const Rect r = pixelRect();
  return Vec3((s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z);
}

Vec3 Camera::WorldToScreenPoint(const Vec3& w) const {
  // ViewportToScreenPoint(WorldToViewportPoint(w)), with the pixel rectangle read once for the aspect and the
  // mapping.
  const Rect r = pixelRect();
  const Vec3 v = ViewportPointAt(w, r.width / r.height);
  return Vec3(r.x + v.x * r.width, r.y + v.y * r.height, v.z);
}
Vec3 Camera::ScreenToWorldPoint(const Vec3& s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

Ray Camera::ViewportPointToRay(const Vec2& v) const {
  // The depth must be above zero, or the point would coincide with the camera and leave no
  // direction.
  const Vec3 onNear = ViewportToWorldPoint(Vec3(v, std::max(nearClipPlane, 1e-4f)));
  return Ray{onNear, SafeNormalize(onNear - transform()->position())};
}

Ray Camera::ScreenPointToRay(const Vec2& s) const {
  const Vec3 v = ScreenToViewportPoint(Vec3(s, 0));
  return ViewportPointToRay(Vec2(v));
}

}  // namespace eng
