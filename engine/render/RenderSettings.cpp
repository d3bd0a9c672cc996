/*
 * Holds the one shared settings object and answers ground height queries through its optional
 * probe.
 */
#include "engine/render/RenderSettings.h"

namespace eng {

RenderSettings& RenderSettings::current() {
  static RenderSettings settings;
  return settings;
}

std::optional<float> RenderSettings::GroundUnder(const Vec3& p) const {
  if (groundHeight) return groundHeight(p);
  return 0.0f;
}

}  // namespace eng
