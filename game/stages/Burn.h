#pragma once
/// A fire jet (stove burner, torch): out for `firstActivation`, then forever grows for a second, burns for
/// `activationTime`, shrinks for a second and stays out for `activationTime`. It kills whoever enters it while
/// the fire is not fully out, and never credits an attacker.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace eng {
class Collider;
class SphereCollider;
}  // namespace eng

class Burn : public eng::Component {
 public:
  /// The fire effect; its scale is animated between 0 and 1.
  eng::Ref<eng::GameObject> fire;
  /// The deadly volume (a sphere trigger).
  eng::Ref<eng::SphereCollider> col;
  /// Delay before the first growth, seconds.
  float firstActivation = 0.0f;
  /// Hold time after each growth or shrink, seconds.
  float activationTime = 3.0f;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// The fire's grow / hold / shrink / hold cycle.
  eng::Routine FireLoop();
  /// A collider entered `col`.
  void OnColliderEnter(eng::Collider* other);
  /// Whether the fire is out (its scale zero within 0.00001).
  bool FireOut() const;

 private:
  eng::Subscription enterSub_;
};
