#pragma once
/// Blades, hammers, lasers and the like: a trigger volume that kills the characters entering it (or, when the trap
/// is not deadly, only the characters being knocked back into it), crediting the attacker that knocked them in.
/// Also the rules every hazard shares: which character a collider belongs to and which characters are claimed.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "game/core/Enums.h"
#include "game/core/Tags.h"

namespace eng {
class Collider;
}
class PlayerState;

/// The character an entering collider belongs to (the collider's parent object, or its own object when it has
/// no parent, looked up in GameLogic::currentPlayers); nullptr when it is not a character, or when the collider
/// is tagged "TrapCheck" (a character's reach area: it reaches past the body, and only bodies get caught).
PlayerState* FindHazardVictim(const eng::Collider* other);
/// Disabled, already caught by a hazard (isRagdoll) or invincible: every hazard leaves such a character alone.
bool IsClaimedByHazard(const PlayerState& state);
/// The death cause a trap of `trapType` reports: Burned for Burn, Lasered for Laser, Trap otherwise.
DeathCause TrapDeathCause(TrapTypes trapType);
/// The trap kill shared by Trap: claim, credit the attacker, blood unless "NoBlood", the trap death.
void KillByTrap(PlayerState& victim, TrapTypes trapType);

class Trap : public eng::Component {
 public:
  /// Kind of trap; chooses the death cause and the death effect.
  TrapTypes trapType = TrapTypes::CatSlice;
  /// The deadly volume (a trigger).
  eng::Ref<eng::Collider> col;
  /// If false, the trap only kills characters that are being knocked back.
  bool isDeadly = true;

  void Start() override;
  void OnDestroy() override;

  /// A collider entered `col`.
  void OnColliderEnter(eng::Collider* other);

 private:
  eng::Subscription enterSub_;
};
