#pragma once
/// Listens to every trigger relay and pushes the characters that a shock wave reaches away from its centre.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace eng {
class Collider;
class GameObject;
}  // namespace eng

class CollisionManager : public eng::Component {
 public:
  void Awake() override;
  void OnDestroy() override;

  /// A relay reported that `other` entered `reporter`.
  void OnTriggerEnterReported(eng::GameObject* reporter, eng::Collider* other);

  /// The push of the last character a wave reached (horizontal, of the wave's power), for tools and tests.
  eng::Vec3 lastPush{0.0f};
  /// Pushes applied since creation.
  int pushes = 0;

 private:
  eng::Subscription sub_;
};
