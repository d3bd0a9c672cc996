#pragma once
/// A sea tentacle that strikes the deck every `triggerTime` seconds while a match runs; its volume kills whoever
/// enters it, striking or not (the strike animation moves the volume).
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace eng {
class Animator;
class Collider;
}  // namespace eng

class Tentacle : public eng::Component {
 public:
  /// Gets the trigger "Attack".
  eng::Ref<eng::Animator> tentacleAnim;
  /// Seconds since the last strike (counted only while a match runs).
  float timeSinceLastActivated = 0.0f;
  /// Seconds between strikes.
  float triggerTime = 10.0f;

  void Update() override;
  /// The volume on the tentacle's own object.
  void OnTriggerEnter(eng::Collider& other) override;

  /// Strikes started since the tentacle was created.
  int strikes() const { return strikes_; }

 private:
  int strikes_ = 0;
};
