#pragma once
/// What a character needs of the controller that drives it as a bot: its animator, its navigation agent, its
/// attack area and the knockback of a hit. The bot controller implements it, so a character never includes the
/// bots.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {
class Animator;
class BoxCollider;
class NavMeshAgent;
}  // namespace eng

class PlayerState;

class BotBrain : public eng::Component {
 public:
  /// The rig's animator; set by PlayerState::Init.
  virtual eng::Animator* Anim() const = 0;
  virtual void SetAnim(eng::Animator* animator) = 0;
  virtual eng::NavMeshAgent* Agent() const = 0;
  virtual eng::BoxCollider* AttackCollider() const = 0;
  /// A knockback of `direction` (the hit's force) from `player`.
  virtual void GetHit(eng::Vec3 direction, PlayerState* player) = 0;
};
