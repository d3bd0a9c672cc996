#pragma once
/// The directional light: it shines along its transform's forward axis with a colour and an intensity.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class Light : public Component {
 public:
  Color color = Color(1.0f, 0.96f, 0.88f);
  float intensity = 1.0f;

  /// The first enabled light, or nullptr.
  static Light* main();
  void OnEnable() override;
  void OnDisable() override;
  /// Unit direction from surfaces towards the light.
  Vec3 towardsLight() const;
};

}  // namespace eng
