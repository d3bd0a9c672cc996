#pragma once
/// Scene-wide look: ambient light, linear fog, rim light, and how blob shadows find the ground.
#include <functional>
#include <optional>

#include "engine/core/Math.h"

namespace eng {

struct RenderSettings {
  Color ambientLight = Color(0.55f, 0.58f, 0.68f);
  float ambientIntensity = 1.0f;
  bool fog = false;
  Color fogColor = Color(0.5f, 0.6f, 0.8f);
  float fogStartDistance = 20.0f;
  float fogEndDistance = 80.0f;
  Color rimColor = Color(1.0f, 1.0f, 1.0f);
  float rimStrength = 0.35f;
  /// Height of the ground under a point, for blob shadows; empty means no ground (no shadow).
  /// The default is the plane y = 0; a game can answer with a physics ray cast.
  std::function<std::optional<float>(const Vec3&)> groundHeight;

  /// The settings the renderer uses.
  static RenderSettings& current();
  /// Ground height under `p` through groundHeight, or 0 when no probe is set.
  std::optional<float> GroundUnder(const Vec3& p) const;
};

}  // namespace eng
