#include "engine/render/Light.h"

#include <algorithm>

#include "engine/core/Transform.h"

namespace eng {
namespace {
std::vector<Light*>& Registry() {
  static std::vector<Light*> lights;
  return lights;
}
}  // namespace

Light* Light::main() { return Registry().empty() ? nullptr : Registry().front(); }

void Light::OnEnable() {
  if (std::find(Registry().begin(), Registry().end(), this) == Registry().end()) Registry().push_back(this);
}

void Light::OnDisable() { Registry().erase(std::remove(Registry().begin(), Registry().end(), this), Registry().end()); }

Vec3 Light::towardsLight() const { return -SafeNormalize(transform()->forward()); }

}  // namespace eng
