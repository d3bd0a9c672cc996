/*
 * Implements the rotation and vector helpers, taking and returning degrees while glm works in
 * radians. Degenerate input gets a defined result instead of NaN: SafeNormalize turns a direction
 * without usable length into exact zero, and the functions that build rotations test for that and
 * fall back to identity or a default axis.
 */
#include "engine/core/Math.h"

namespace eng {

Quat AngleAxis(float degrees, const Vec3& axis) {
  Vec3 n = SafeNormalize(axis);
  if (n == vec3::zero) return Identity();
  return glm::angleAxis(degrees * kDeg2Rad, n);
}

Quat Euler(const Vec3& d) {
  // Applied z, then x, then y: q = qy * qx * qz.
  return AngleAxis(d.y, vec3::up) * AngleAxis(d.x, vec3::right) * AngleAxis(d.z, vec3::forward);
}

static float Wrap360(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  // In float, -0.00001 + 360 rounds to 360, which lies outside [0, 360), so values this close to a
  // full turn become 0.
  if (a >= 360.0f - 1e-4f) a = 0.0f;
  return a;
}

Vec3 EulerAngles(const Quat& qIn) {
  Quat q = glm::normalize(qIn);
  glm::mat3 m = glm::mat3_cast(q);
  // m = Ry * Rx * Rz; m[col][row].
  float sx = -m[2][1];
  // Rounding can push the sine slightly past 1, where asin gives NaN.
  sx = std::clamp(sx, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::fabs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold the z rotation into y.
    y = std::atan2(-m[0][2], m[0][0]);
    // With x at 90 only y - z matters, at -90 only y + z: Euler(90, 50, 20) reads back as about
    // (90, 30, 0), the same rotation.
    z = 0.0f;
  }
  return Vec3(Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg));
}

Quat LookRotation(const Vec3& forward, const Vec3& upIn) {
  Vec3 z = SafeNormalize(forward);
  if (z == vec3::zero) return Identity();
  Vec3 up = SafeNormalize(upIn);
  if (up == vec3::zero) up = vec3::up;
  Vec3 x = glm::cross(up, z);
  if (SqrMagnitude(x) < 1e-10f) {
    // Forward parallel to up: pick any perpendicular axis.
    x = glm::cross(std::fabs(z.y) < 0.9f ? vec3::up : vec3::right, z);
  }
  x = glm::normalize(x);
  // z stays exactly on the requested direction; y is rebuilt from z and x, so it is the up
  // direction bent to be perpendicular.
  Vec3 y = glm::cross(z, x);
  glm::mat3 m(x, y, z);
  return glm::normalize(glm::quat_cast(m));
}

Quat FromToRotation(const Vec3& from, const Vec3& to) {
  Vec3 a = SafeNormalize(from), b = SafeNormalize(to);
  if (a == vec3::zero || b == vec3::zero) return Identity();
  return glm::rotation(a, b);
}

Quat Slerp(const Quat& a, const Quat& b, float t) { return glm::normalize(glm::slerp(a, b, Clamp01(t))); }

float AngleBetween(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, so the sign of the dot product is dropped and the result stays
  // within [0, 180].
  float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  d = std::min(d, 1.0f);
  return 2.0f * std::acos(d) * kRad2Deg;
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float angle = AngleBetween(from, to);
  if (angle <= 1e-5f) return to;
  // The step becomes a fraction of the arc: 30 degrees of a 90 degree gap gives t = 1/3.
  return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Vec3 Slerp(const Vec3& a, const Vec3& b, float t) {
  t = Clamp01(t);
  float la = glm::length(a), lb = glm::length(b);
  if (la < 1e-7f || lb < 1e-7f) return Lerp(a, b, t);
  Vec3 na = a / la, nb = b / lb;
  float d = std::clamp(glm::dot(na, nb), -1.0f, 1.0f);
  float theta = std::acos(d) * t;
  // The part of nb perpendicular to na; na and rel span the plane in which the direction turns by
  // theta.
  Vec3 rel = nb - na * d;
  if (SqrMagnitude(rel) < 1e-12f) {
    if (d > 0) return Lerp(a, b, t);
    // Opposite directions: rotate about any perpendicular axis.
    Vec3 axis = glm::cross(na, std::fabs(na.y) < 0.9f ? vec3::up : vec3::right);
    rel = glm::normalize(glm::cross(axis, na));
  } else {
    rel = glm::normalize(rel);
  }
  Vec3 dir = na * std::cos(theta) + rel * std::sin(theta);
  return dir * (la + (lb - la) * t);
}

Vec3 MoveTowards(const Vec3& cur, const Vec3& target, float maxDelta) {
  Vec3 d = target - cur;
  float len = glm::length(d);
  // Returning the target itself within reach prevents overshoot and avoids dividing by a zero
  // length.
  if (len <= maxDelta || len < 1e-9f) return target;
  return cur + d / len * maxDelta;
}

float Angle(const Vec3& a, const Vec3& b) {
  float den = std::sqrt(SqrMagnitude(a) * SqrMagnitude(b));
  if (den < 1e-15f) return 0.0f;
  return std::acos(std::clamp(glm::dot(a, b) / den, -1.0f, 1.0f)) * kRad2Deg;
}

float SignedAngle(const Vec3& a, const Vec3& b, const Vec3& axis) {
  float angle = Angle(a, b);
  // The cross product gives the turning sense: from forward to right about up is +90. Exactly
  // opposite vectors give s = 0 and so +180.
  float s = glm::dot(axis, glm::cross(a, b));
  return s < 0 ? -angle : angle;
}

Vec3 SafeNormalize(const Vec3& v) {
  float l = glm::length(v);
  // The negated comparison also catches a NaN length.
  if (!(l > 1e-6f) || !std::isfinite(l)) return vec3::zero;
  return v / l;
}

Vec3 ClampMagnitude(const Vec3& v, float maxLength) {
  float l = glm::length(v);
  if (l > maxLength && l > 0) return v / l * maxLength;
  return v;
}

Vec3 ProjectOnPlane(const Vec3& v, const Vec3& normal) {
  float n2 = SqrMagnitude(normal);
  if (n2 < 1e-12f) return v;
  // Dividing by the squared length lets the normal have any length: v (3, 4, 0) with normal (0, 2,
  // 0) gives (3, 0, 0).
  return v - normal * (glm::dot(v, normal) / n2);
}

}  // namespace eng
