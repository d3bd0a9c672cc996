#pragma once
/// A conveyor belt: every physics step, whatever stays in its trigger volume (characters and props alike) is
/// carried towards `endPoint` at `speed`.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace eng {
class Collider;
}

class ConveyorBelt : public eng::Component {
 public:
  /// Where the belt carries things to.
  eng::Ref<eng::Transform> endPoint;
  /// Carrying speed, units per second.
  float speed = 2.0f;

  void OnTriggerStay(eng::Collider& other) override;

 private:
  double stepTime_ = -1.0;
  std::vector<eng::Ref<eng::Transform>> movedThisStep_;
};
