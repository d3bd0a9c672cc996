/*
 * Turns a body entering the attack capsule into a hit. Start subscribes PlayerEnter to the
 * collider's trigger event; PlayerEnter finds the victim among the current players, works out side
 * and power, triggers the victim's animation, raises hitLanded and last hands the force to the
 * victim's BotBrain or Movement. The rotating variant resolves hits the same way and adds the spin
 * and its switch.
 */
#include "game/characters/Attack.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/CapsuleCollider.h"
#include "game/audio/Vibrations.h"
#include "game/characters/BotBrain.h"
#include "game/characters/Movement.h"
#include "game/characters/PlayerState.h"
#include "game/core/GameLogic.h"
#include "game/core/MatchTrace.h"

void Attack::SetState(PlayerState* s) { state_.Reset(s); }

void Attack::Awake() {
  if (!col) col.Reset(gameObject()->GetComponent<eng::CapsuleCollider>());
}

void Attack::Start() {
  if (!col) col.Reset(gameObject()->GetComponent<eng::CapsuleCollider>());
  if (eng::CapsuleCollider* c = col.get()) {
    if (GameLogic::gameData) c->SetRadius(GameLogic::Data().DebugFloatSettings()["AttackRadius"]);
  }
  Subscribe();
}

// Does nothing when already subscribed, so one touch is not resolved twice, or when there is no
// collider. The callback checks its Ref before use, in case this component is gone.
void Attack::Subscribe() {
  if (enterSub_.active() || !col) return;
  enterSub_ = col->triggerEnter().Subscribe([w = eng::Ref<Attack>(this)](eng::Collider* other) {
    if (Attack* self = w.get()) self->PlayerEnter(other);
  });
}

// The sign of the dot product decides: a victim at the origin facing +z and touched from z = -1
// gives -1, a BackHit. Exactly sideways gives 0, a FrontHit.
const char* Attack::SideOf(const eng::Vec3& victimForward, const eng::Vec3& victimPos, const eng::Vec3& volumePos) {
  return glm::dot(victimForward, volumePos - victimPos) < 0 ? "BackHit" : "FrontHit";
}

// Doubled before the cap: power 6 with a maximum of 10 becomes 12, then 10.
float Attack::PowerOf(const PlayerState& attacker, float hitPowerMax) {
  float p = attacker.hitPower;
  if (attacker.powerUpState.isHelicopter) p *= 2.0f;
  return std::min(p, hitPowerMax);
}

void Attack::PlayerEnter(eng::Collider* other) {
  // Only bodies are hit: the attack areas of other characters are trigger volumes hanging under their roots too.
  if (!other || other->isTrigger()) return;
  PlayerState* victim = GameLogic::currentPlayers.FindByCollider(other->gameObject());
  if (!victim) return;
  if (!state_) state_.Reset(gameObject()->GetComponentInParent<PlayerState>());
  PlayerState* owner = state_.get();
  if (victim == owner) return;
  if (victim->isDisabled || !victim->canBeHit) return;
  if (!owner) return;

  HitInfo info;
  info.side = SideOf(victim->transform()->forward(), victim->transform()->position(), transform()->position());
  const eng::Vec3 dir = eng::SafeNormalize(owner->transform()->forward());
  info.power = PowerOf(*owner, GameLogic::Data().DebugFloatSettings()["HitPowerMax"]);

  if (victim->isBot) {
    if (!owner->isBot) Vibrations::LightVibration();
    if (eng::Animator* a = victim->Anim()) a->SetTrigger(info.side);
    // The 1.5 for a bot attacker comes after the cap, so this force can exceed HitPowerMax;
    // info.power stays without it.
    info.force = dir * (owner->isBot ? info.power * 1.5f : info.power);
    hitLanded.Raise(owner, victim, info);
    MatchTrace::Emit("hit", {{"attacker", owner->gameObject()->name()},
                             {"victim", victim->gameObject()->name()},
                             {"side", info.side},
                             {"force", glm::length(info.force)}});
    if (BotBrain* ai = victim->Brain()) ai->GetHit(info.force, owner);
  } else {
    if (eng::Animator* a = victim->Anim()) a->SetTrigger(info.side);
    Vibrations::LightVibration();
    // Flattened after normalizing, so a tilted attacker pushes with less than info.power.
    info.force = eng::Vec3(dir.x, 0.0f, dir.z) * info.power;
    hitLanded.Raise(owner, victim, info);
    MatchTrace::Emit("hit", {{"attacker", owner->gameObject()->name()},
                             {"victim", victim->gameObject()->name()},
                             {"side", info.side},
                             {"force", glm::length(info.force)}});
    if (Movement* m = victim->move.get()) m->GetHit(info.force, owner);
  }
}

void RotationalAttacker::ToggleAttacker(bool toggle) {
  shouldRotate = toggle;
  gameObject()->SetActive(toggle);
}

void RotationalAttacker::Update() {
  if (!shouldRotate) return;
  // One turn per minute is 6 degrees per second: 120 gives 720, or 14.4 degrees in a 0.02 s frame.
  transform()->Rotate(eng::Vec3(0, rotationsPerMinute * 6.0f * eng::Time::deltaTime(), 0));
}
