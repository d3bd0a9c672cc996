/*
 * Keeps a static list of enabled lights in the order they were enabled; main() returns the front
 * one, so when that light is disabled the next oldest takes over.
 */
#include "engine/render/Light.h"

#include <algorithm>

#include "engine/core/Transform.h"

namespace eng {
namespace {
std::vector<Light*>& LightRegistry() {
  static std::vector<Light*> lights;
  return lights;
}
}  // namespace

Light* Light::main() { return LightRegistry().empty() ? nullptr : LightRegistry().front(); }

void Light::OnEnable() {
  // A repeated enable must not add a second entry.
  if (std::find(LightRegistry().begin(), LightRegistry().end(), this) == LightRegistry().end())
    LightRegistry().push_back(this);
}

void Light::OnDisable() {
  LightRegistry().erase(std::remove(LightRegistry().begin(), LightRegistry().end(), this), LightRegistry().end());
}

Vec3 Light::towardsLight() const { return -SafeNormalize(transform()->forward()); }

}  // namespace eng
