#pragma once
/// The attack volume every skin rig carries: switched on by a swing (or the helicopter power-up), it resolves
/// each character that enters it into a hit with side, direction and force.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class CapsuleCollider;
class Collider;
}  // namespace eng

class PlayerState;

/// One hit as the attack volume resolved it (kept for the trace and for tests).
struct HitInfo {
  /// "FrontHit" or "BackHit".
  const char* side = "FrontHit";
  /// The force handed to the victim's knockback.
  eng::Vec3 force{0};
  /// The power before direction was applied (hit power, doubled by the helicopter, capped).
  float power = 0.0f;
};

class Attack : public eng::Component {
 public:
  /// The character that owns the volume; set by PlayerState::Init, else found among the volume's parents.
  PlayerState* State() const { return state_.get(); }
  void SetState(PlayerState* s);
  /// The capsule trigger volume; taken from the same object when not authored.
  eng::CapsuleCollider* Col() const { return col.get(); }

  eng::Ref<eng::CapsuleCollider> col;
  /// Authored; no behaviour reads it.
  bool isHelicopter = false;

  /// Resolves a touch of `other` into a hit (ignored for non-characters, the owner, dead or unhittable ones).
  void PlayerEnter(eng::Collider* other);

  /// The side trigger for a victim facing `victimForward` at `victimPos` touched by a volume at `volumePos`.
  static const char* SideOf(const eng::Vec3& victimForward, const eng::Vec3& victimPos, const eng::Vec3& volumePos);
  /// The power of a hit by `attacker` (doubled by the helicopter power-up, capped at `hitPowerMax`).
  static float PowerOf(const PlayerState& attacker, float hitPowerMax);

  /// Raised for every resolved hit: (attacker, victim, info).
  eng::Event<PlayerState*, PlayerState*, const HitInfo&> hitLanded;

  void Awake() override;
  void Start() override;

 private:
  void Subscribe();
  eng::Ref<PlayerState> state_;
  eng::Subscription enterSub_;
};

/// The spinning attack volume of the helicopter power-up.
class RotationalAttacker : public Attack {
 public:
  bool shouldRotate = false;
  float rotationsPerMinute = 120.0f;
  /// Switches the spinning volume on or off.
  void ToggleAttacker(bool toggle);
  void Update() override;
};
