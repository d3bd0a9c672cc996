#pragma once
/// Vector, quaternion and angle helpers on GLM, with the engine's world convention:
/// x right, y up, z forward; Euler angles in degrees applied z, then x, then y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>
#include <algorithm>
#include <cmath>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

namespace vec3 {
inline const Vec3 zero{0, 0, 0};
inline const Vec3 one{1, 1, 1};
inline const Vec3 up{0, 1, 0};
inline const Vec3 down{0, -1, 0};
inline const Vec3 forward{0, 0, 1};
inline const Vec3 back{0, 0, -1};
inline const Vec3 right{1, 0, 0};
inline const Vec3 left{-1, 0, 0};
}  // namespace vec3

inline Quat Identity() { return Quat(1, 0, 0, 0); }

/// Rotation from Euler angles in degrees: z first, then x, then y.
Quat Euler(const Vec3& degrees);
inline Quat Euler(float x, float y, float z) { return Euler(Vec3(x, y, z)); }
/// Euler angles in degrees (each in [0, 360)) of a rotation, inverse of Euler().
Vec3 EulerAngles(const Quat& q);
/// Rotation of `degrees` about `axis`.
Quat AngleAxis(float degrees, const Vec3& axis);
/// Rotation whose forward (+z) points along `forward` with `up` kept as close as possible.
Quat LookRotation(const Vec3& forward, const Vec3& up = vec3::up);
/// Rotation that turns direction `from` onto direction `to`.
Quat FromToRotation(const Vec3& from, const Vec3& to);
/// Spherical interpolation of rotations, t clamped to [0, 1].
Quat Slerp(const Quat& a, const Quat& b, float t);
/// Angle in degrees between two rotations.
float AngleBetween(const Quat& a, const Quat& b);
/// Turns `from` towards `to` by at most `maxDegrees`.
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);

inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
inline Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * Clamp01(t); }
/// Spherical interpolation of directions (lengths interpolated linearly).
Vec3 Slerp(const Vec3& a, const Vec3& b, float t);
inline float MoveTowards(float cur, float target, float maxDelta) {
  if (std::fabs(target - cur) <= maxDelta) return target;
  return cur + (target > cur ? maxDelta : -maxDelta);
}
Vec3 MoveTowards(const Vec3& cur, const Vec3& target, float maxDelta);
/// Angle in degrees between two directions (0 for a zero vector).
float Angle(const Vec3& a, const Vec3& b);
/// Signed angle in degrees from `a` to `b` about `axis`.
float SignedAngle(const Vec3& a, const Vec3& b, const Vec3& axis);
inline float Distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }
inline float SqrMagnitude(const Vec3& v) { return glm::dot(v, v); }
inline float Magnitude(const Vec3& v) { return glm::length(v); }
/// Unit vector, or zero for a (near) zero vector — never NaN.
Vec3 SafeNormalize(const Vec3& v);
Vec3 ClampMagnitude(const Vec3& v, float maxLength);
Vec3 ProjectOnPlane(const Vec3& v, const Vec3& normal);
inline bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool IsFinite(const Quat& q) {
  return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

/// Linear RGBA colour with components in [0, 1].
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  static Color FromHex(unsigned rgb, float a = 1.0f) {
    return Color(((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a);
  }
  Vec4 ToVec4() const { return Vec4(r, g, b, a); }
  bool operator==(const Color&) const = default;
  static Color Lerp(const Color& x, const Color& y, float t) {
    t = Clamp01(t);
    return Color(x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t);
  }
};

}  // namespace eng
