#pragma once
/// A crab walking to and fro between two points; anything entering its sensing volume makes it slash, and its
/// knife kills during the slash.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class Animator;
class Collider;
}  // namespace eng

class Crab : public eng::Component {
 public:
  /// Gets the trigger "AttackL".
  eng::Ref<eng::Animator> crabAnim;
  /// The knife (a trigger).
  eng::Ref<eng::Collider> knifeCol;
  /// Length of an attack, seconds.
  float attackCooldownTime = 1.0f;
  /// Seconds per walking direction.
  float moveTime = 5.0f;
  /// The two ends of the walk (local positions).
  eng::Vec3 startPos{0.0f, 0.0f, 0.0f};
  eng::Vec3 endPos{0.0f, 0.0f, 0.0f};
  /// Seconds into the current attack.
  float attackCooldown = 0.0f;
  /// Seconds into the current walking direction.
  float moveTimer = 0.0f;
  /// An attack is running.
  bool isAttacking = false;
  /// Walking towards startPos.
  bool isReturning = false;

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  /// The sensing volume on the crab's own object: any collider starts an attack.
  void OnTriggerEnter(eng::Collider& other) override;

  /// A collider entered the knife.
  void OnKnifeEnter(eng::Collider* other);

 private:
  eng::Subscription knifeSub_;
};
