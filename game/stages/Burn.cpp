/*
 * Animates a fire and kills players who enter it. FireLoop changes the scale of `fire`, and Update
 * switches the collider on or off from that same scale, so the danger follows the visible flame
 * without a separate flag. An entry into the volume reaches OnColliderEnter, which resolves the
 * victim and disables it.
 */
#include "game/stages/Burn.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/SphereCollider.h"
#include "game/characters/PlayerState.h"
#include "game/stages/Trap.h"

namespace {
constexpr float kScaleEpsilon = 0.00001f;
}

void Burn::Start() {
  if (col) enterSub_ = col->triggerEnter().Subscribe([this](eng::Collider* other) { OnColliderEnter(other); });
  StartRoutine(FireLoop());
}

void Burn::OnDestroy() { enterSub_ = eng::Subscription(); }

// A missing fire counts as out, so Update then keeps the collider disabled.
bool Burn::FireOut() const { return !fire || eng::Magnitude(fire->transform()->localScale()) <= kScaleEpsilon; }

void Burn::Update() {
  // The fire kills while it grows, burns or shrinks, and not while it is out.
  if (col) col->SetEnabled(!FireOut());
}

eng::Routine Burn::FireLoop() {
  bool on = true;
  co_await eng::WaitForSeconds{firstActivation};
  while (true) {
    if (!fire) co_return;
    const eng::Vec3 goal = on ? eng::vec3::one : eng::vec3::zero;
    const eng::Vec3 start = fire->transform()->localScale();
    float elapsed = 0.0f;
    // A fire that already has the goal scale skips this loop and goes straight to the hold, for
    // instance one authored at scale one before its first growth.
    while (fire && eng::Distance(fire->transform()->localScale(), goal) > kScaleEpsilon) {
      elapsed += eng::Time::deltaTime();
      // One second per growth or shrink; the last step lands on the goal itself.
      fire->transform()->SetLocalScale(elapsed >= 1.0f ? goal : eng::Lerp(start, goal, elapsed));
      co_await eng::NextFrame{};
    }
    on = !on;
    // With the default of 3 seconds a full cycle takes about 8: 1 growing, 3 burning, 1 shrinking
    // and 3 out.
    co_await eng::WaitForSeconds{activationTime};
  }
}

void Burn::OnColliderEnter(eng::Collider* other) {
  PlayerState* victim = FindHazardVictim(other);
  if (!victim || IsClaimedByHazard(*victim)) return;
  victim->isRagdoll = true;
  eng::log::Debug("Player");
  victim->DisablePlayer(DeathCause::Burned, TrapTypes::Burn);
}
