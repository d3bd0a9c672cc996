#pragma once
/// The ears of the scene: 3D sources are heard from this object's position and orientation.
#include "engine/core/Component.h"

namespace eng {

class AudioListener : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace eng
