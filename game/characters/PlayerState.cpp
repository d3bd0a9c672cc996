/*
 * Carries one character, player or bot, through a match: its skin rig, growth by kills, respawn
 * blinking, power-ups and death. Awake registers it in GameLogic::currentPlayers, Init puts on the
 * rig and connects animator and attack volumes, Start sets mass and top speed, and StartGame turns
 * on gravity and markers. Anim, Agent and the speed accessors hide whether a bot's brain and agent
 * or the player's Movement does the work. Both DisablePlayer overloads end in FinishDeath, and
 * `isDisabled` makes a repeated death call return at once.
 */
#include "game/characters/PlayerState.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"
#include "game/audio/SFXConfig.h"
#include "game/audio/Vibrations.h"
#include "game/characters/Attack.h"
#include "game/characters/BotBrain.h"
#include "game/characters/Movement.h"
#include "game/characters/PlumboRefs.h"
#include "game/characters/PlumboSkins.h"
#include "game/characters/PowerUpBar.h"
#include "game/characters/PowerUps.h"
#include "game/core/DataHolder.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/core/MatchServices.h"
#include "game/core/MatchTrace.h"
#include "game/core/TutorialProgress.h"
#include "game/input/OnscreenJoyStick.h"

namespace {

/// Below this height a character has left every stage for good: kill zones sit a few units under the floor.
constexpr float kEndlessFallDepth = -30.0f;

// Looked up at each call and not cached, so a changed setting acts from its next use.
float FloatSetting(const char* key) { return GameLogic::Data().DebugFloatSettings()[key]; }
float ArenaSetting(const char* key) { return GameLogic::Data().DebugArenaSettings()[key]; }

void SetShown(eng::GameObject* obj, bool on) {
  if (obj) obj->SetActive(on);
}

// Does nothing without a source or a clip. A positive `maxDistance` stays on the source for later
// sounds too; the default leaves the source's range alone.
void PlayOn(eng::AudioSource* source, const std::shared_ptr<eng::AudioClip>& clip, float maxDistance = -1.0f) {
  if (!source || !clip) return;
  if (maxDistance > 0) source->maxDistance = maxDistance;
  source->clip = clip;
  source->Play();
}

}  // namespace

PlayerState::PlayerState() = default;

// ------------------------------------------------------------------ accessors

eng::SpriteRenderer* PlayerState::DirectionIndicator() const { return directionIndicator.get(); }
eng::SpriteRenderer* PlayerState::PlayerRing() const { return playerRing.get(); }

// Asks the current driver first, the brain of a bot or the Movement of a player, and falls back on
// the animator that Init took from the rig. It can still be null before Init.
eng::Animator* PlayerState::Anim() const {
  if (isBot) {
    if (BotBrain* ai = Brain())
      if (eng::Animator* a = ai->Anim()) return a;
  } else if (Movement* m = move.get()) {
    if (eng::Animator* a = m->Anim()) return a;
  }
  return anim_.get();
}

BotBrain* PlayerState::Brain() const {
  // The controller in aiMove sits on this character's own object; it is found there as the brain.
  if (!aiMove) return nullptr;
  // Looked up on first use and kept; an emptied reference is looked up again.
  BotBrain* b = brain_.get();
  if (!b) {
    b = gameObject()->GetComponent<BotBrain>();
    brain_.Reset(b);
  }
  return b;
}

eng::RigidBody* PlayerState::Body() const { return gameObject()->GetComponent<eng::RigidBody>(); }

// Prefers the agent the brain uses, then one on this object. May be null, so the callers check.
eng::NavMeshAgent* PlayerState::Agent() const {
  if (BotBrain* ai = Brain())
    if (eng::NavMeshAgent* a = ai->Agent()) return a;
  return gameObject()->GetComponent<eng::NavMeshAgent>();
}

// Needs both the Arena mode and a cleared tutorial. Until then kills grow a character by the
// ordinary settings, and Update leaves the power-up timers alone.
bool PlayerState::ArenaRulesApply() {
  DataHolder* holder = DataHolder::Instance.get();
  return holder && holder->gameMode == GameMode::Arena && TutorialProgress::Cleared();
}

bool PlayerState::IsLocalPlayer() const {
  if (MatchServices* gm = GameLogic::gameManager.get()) return gm->LocalPlayer() == this;
  // Without a match manager (a lone character in a tool or a test) the one character that is not a bot is the
  // local player.
  return !isBot;
}

// Reading x is enough because SetUniformScale writes the same value to all three axes.
float PlayerState::UniformScale() const { return transform()->localScale().x; }
void PlayerState::SetUniformScale(float s) { transform()->SetLocalScale(eng::Vec3(s)); }

// The speed is stored in the agent of a bot and in the MovementControls of a player. Without
// either this gives 0, and SetTopSpeed does nothing.
float PlayerState::TopSpeed() const {
  if (isBot) {
    if (eng::NavMeshAgent* a = Agent()) return a->speed;
    return 0.0f;
  }
  if (Movement* m = move.get()) return m->movementValues.maxSpeed;
  return 0.0f;
}

void PlayerState::SetTopSpeed(float s) {
  if (isBot) {
    if (eng::NavMeshAgent* a = Agent()) a->speed = s;
  } else if (Movement* m = move.get()) {
    m->movementValues.maxSpeed = s;
  }
}

// ------------------------------------------------------------------ creation and Init

void PlayerState::Awake() {
  if (!move) move.Reset(gameObject()->GetComponent<Movement>());
  // From here on FindByCollider and FindOwner can lead from a touched object back to this
  // character.
  GameLogic::currentPlayers.Add(gameObject(), eng::Ref<PlayerState>(this));
}

void PlayerState::Init(PlumboType type) {
  PlumboSkins* skins = nullptr;
  if (MatchServices* gm = GameLogic::gameManager.get()) skins = gm->Skins();
  // Declared outside the `if` because `skins` may point into it: it keeps the default set alive
  // until Init below has used the template.
  std::shared_ptr<PlumboSkins> fallback;
  if (!skins) skins = (fallback = PlumboSkins::Default()).get();
  Init(skins->TemplateOf(type));
}

// Dresses the character and then marks that rig as provisional, so the next Init removes it. The
// mark can only be set afterwards, since `plumbo` names the new rig once Init has run.
void PlayerState::InitFromBuilder(PlumboType type) {
  Init(type);
  if (PlumboRefs* rig = plumbo.get()) builderRig_.Reset(rig->gameObject());
}

void PlayerState::Init(const eng::Prefab& chosen) {
  if (eng::GameObject* old = builderRig_.get()) {
    // The builder's provisional rig gives way to the chosen skin.
    if (old->transform()->parent() == transform()) {
      // Switched off and detached before Destroy, so that searches through the children below
      // cannot meet the old rig beside the new one, even if the destruction comes later.
      old->SetActive(false);
      old->transform()->SetParent(nullptr, false);
      eng::Destroy(old);
    }
    builderRig_.Reset();
  }
  // Growth, size and, further down, hit power start over with each dressing. SetSizeAfterRespawn
  // must therefore run after Init, or its values are lost.
  timesGrown = 0;
  lightning = 0;
  SetUniformScale(FloatSetting("InitialSize"));

  eng::GameObject* rigObj = eng::Engine::Get().Instantiate(chosen, transform());
  // A template that builds nothing, or a rig without PlumboRefs, stops here with an exception,
  // because the rest of Init reads the rig without further tests.
  if (!rigObj) throw std::runtime_error("PlayerState::Init: the skin template built nothing");
  rigObj->transform()->SetLocalPosition(eng::Vec3(0));
  rigObj->transform()->SetLocalRotation(eng::Quat(1, 0, 0, 0));
  PlumboRefs* rig = rigObj->GetComponent<PlumboRefs>();
  if (!rig) throw std::runtime_error("PlayerState::Init: the skin template '" + rigObj->name() + "' has no PlumboRefs");
  // Taken from the rig that was built and not from a request, since this overload gets only a
  // template.
  chosenPlumbo = rig->type;
  plumbo.Reset(rig);

  hitPower = FloatSetting("HitPower");
  shadow = rig->shadow;
  anim_ = rig->anim;
  // The driver gets the new animator here, before Anim() is asked for "SpeedMult" further down;
  // otherwise that could read the old rig's animator.
  if (isBot) {
    if (BotBrain* ai = Brain()) ai->SetAnim(rig->Anim());
  } else if (Movement* m = move.get()) {
    m->SetAnim(rig->Anim());
  }
  attack = rig->attacker;
  SetShown(playerArrow.get(), false);

  if (isBot) {
    if (eng::TextMesh* label = playerName.get()) label->gameObject()->SetActive(false);
    // Only bots in the Plumbo skin draw a random texture. `pickedTex` is kept because the burnt
    // look and the slice effects at death wear it as well.
    if (chosenPlumbo == PlumboType::Plumbo && !plumboColors.empty()) {
      pickedTex = GameLogic::GetRandomValueFromIEnumerable(plumboColors);
      for (eng::Renderer* r : rigObj->GetComponentsInChildren<eng::Renderer>(true))
        if (r->sharedMaterial()) r->material()->SetMainTexture(pickedTex);
    }
  } else if (eng::SpriteRenderer* ring = playerRing.get()) {
    ring->color = playerColor_;
  }

  if (eng::SpriteRenderer* a = arrowIndicator.get()) a->color = playerColor_;
  if (eng::SpriteRenderer* d = directionIndicator.get())
    if (d->sharedMaterial()) d->material()->SetRenderQueue(4000);
  // The attack volumes learn their owner here; a new rig brings new volumes, so this is repeated
  // at each dressing.
  if (::Attack* a = attack.get()) a->SetState(this);
  if (rig->helicopterAttacker) {
    rig->helicopterAttacker->SetState(this);
    helicopterAttack = rig->helicopterAttacker;
  }
  // Takes over the animator's starting value, which LowerSpeedMult uses when the animator lacks
  // the parameter.
  if (eng::Animator* an = Anim())
    if (an->HasParameter("SpeedMult")) speedMult = an->GetFloat("SpeedMult");

  if (isBot) return;
  // Init can run more than once; without this the older subscriptions would stay alive beside the
  // new pair.
  lastKillSubs_.Dispose();
  // Hides the joystick when the last kill is about to happen; the second subscription brings it
  // back if the kill fails. The handlers hold a Ref, because the character may be gone when the
  // event arrives.
  lastKillSubs_.Add(GameEvents::Receive<GameEvents::LastKillAboutToHappen>().Subscribe(
      [w = eng::Ref<PlayerState>(this)](const GameEvents::LastKillAboutToHappen&) {
        if (PlayerState* self = w.get())
          if (Movement* m = self->move.get())
            if (OnscreenJoyStick* j = m->Joystick()) j->gameObject()->SetActive(false);
      }));
  lastKillSubs_.Add(GameEvents::Receive<GameEvents::LastKillDidntHappen>().Subscribe(
      [w = eng::Ref<PlayerState>(this)](const GameEvents::LastKillDidntHappen&) {
        if (PlayerState* self = w.get())
          if (Movement* m = self->move.get())
            if (OnscreenJoyStick* j = m->Joystick()) j->gameObject()->SetActive(true);
      }));
}

void PlayerState::Start() {
  // The attack volume rests switched off; a swing or the helicopter power-up turns it on.
  if (::Attack* a = attack.get()) a->gameObject()->SetActive(false);
  if (eng::RigidBody* rb = Body()) rb->SetMass(FloatSetting("BasePlumboMass"));
  SetTopSpeed(FloatSetting("MaxSpeed"));
}

void PlayerState::OnDestroy() { lastKillSubs_.Dispose(); }

// ------------------------------------------------------------------ match start and end

void PlayerState::StartGame() {
  // Bots show their name and hide the direction indicator; for the player the indicator's parent
  // is switched on, the same object that HideDirectionIndicatorParent switches off at death.
  if (eng::RigidBody* rb = Body()) rb->SetUseGravity(true);
  SetShown(playerArrow.get(), true);
  if (isBot) {
    if (eng::TextMesh* label = playerName.get()) label->gameObject()->SetActive(true);
    if (eng::SpriteRenderer* d = directionIndicator.get()) d->gameObject()->SetActive(false);
  } else if (eng::SpriteRenderer* d = directionIndicator.get()) {
    if (eng::Transform* p = d->transform()->parent()) p->gameObject()->SetActive(true);
  }
  if (eng::SpriteRenderer* a = arrowIndicator.get()) a->gameObject()->SetActive(true);
}

void PlayerState::BecomeInvincible() {
  isInvincible = true;
  // Inactive children are included, so an attack volume at rest loses its collider too. Gravity
  // has to go as well: a body without colliders would fall through the floor.
  for (eng::Collider* c : gameObject()->GetComponentsInChildren<eng::Collider>(true)) c->SetEnabled(false);
  if (eng::RigidBody* rb = Body()) rb->SetUseGravity(false);
}

// ------------------------------------------------------------------ growth

void PlayerState::LowerSpeedMult() {
  // Each growth takes 0.2 off, down to 0.3 at the lowest: from 1.0 it goes to 0.8, 0.6, 0.4 and
  // then 0.3.
  eng::Animator* an = Anim();
  const float current = an && an->HasParameter("SpeedMult") ? an->GetFloat("SpeedMult") : speedMult;
  speedMult = std::max(0.3f, current - 0.2f);
  if (an && an->HasParameter("SpeedMult")) an->SetFloat("SpeedMult", speedMult);
}

// The lower limit of 0.2 keeps a much grown character moving and the speed from turning negative.
void PlayerState::SlowDown() { SetTopSpeed(std::max(0.2f, TopSpeed() - 0.2f)); }

void PlayerState::AddMass(float amount) {
  if (eng::RigidBody* rb = Body()) rb->SetMass(rb->mass() + amount);
}

void PlayerState::PlayGrowSound() {
  if (sfx) PlayOn(vfxAS.get(), sfx->onGrow);
}

void PlayerState::StartSizeEasing(float target) {
  // Two easings would write the scale in turn every frame. The new one starts from the size
  // reached so far, so the change shows no jump.
  StopRoutine(growRoutine);
  growRoutine = StartRoutine(SizeEasing(target, 0.5f));
  MatchTrace::Emit(
      "grow",
      {{"name", gameObject()->name()}, {"times_grown", timesGrown}, {"scale_target", target}, {"hit_power", hitPower}});
}

// The killer inherits the victim's growth plus one step: a count of 2 that beats a count of 3
// becomes 6. The count also rises past the largest size, where the other changes no longer happen.
void PlayerState::Grow(PlayerState* victim) {
  if (isDisabled || !victim) return;
  if (ArenaRulesApply()) {
    GrowArena(victim);
    return;
  }
  timesGrown += victim->timesGrown + 1;
  const float max = FloatSetting("MaxGrowthSize MK");
  if (UniformScale() > max) return;
  LowerSpeedMult();
  // Derived from the total count and not from the current scale, so an easing cut short loses
  // nothing. With an initial size of 1.0, an increment of 0.1 and a count of 3 the target is 1.4,
  // unless the maximum is lower.
  const float target =
      std::min(max, FloatSetting("InitialSize") + FloatSetting("GrowthIncrement MK") * float(timesGrown + 1));
  hitPower += FloatSetting("HitPowerIncrement") * float(victim->timesGrown);
  StartSizeEasing(target);
  SlowDown();
  AddMass(FloatSetting("MassIncrement"));
  PlayGrowSound();
}

// Called on the victim. `killCredited` lets one death pay once, even when a trap has credited it
// before DisablePlayer comes to it. Without `withScore` the killer grows but scores nothing.
void PlayerState::CreditKill(PlayerState* killer, bool withScore) {
  if (!killer || killCredited) return;
  killCredited = true;
  if (withScore) killer->score = killer->score.Value() + 1;
  killer->Grow(this);
}

// The counterpart of Grow under the arena rules: the same count of steps, but with the arena's own
// sizes and mass, and a wider camera view for the player.
void PlayerState::GrowArena(PlayerState* victim) {
  timesGrown += victim->timesGrown + 1;
  const float max = ArenaSetting("MaxGrowthSize");
  if (UniformScale() >= max) return;
  LowerSpeedMult();
  const float target =
      std::min(max, FloatSetting("InitialSize") + ArenaSetting("GrowthIncrement") * float(timesGrown + 1));
  if (!isBot)
    if (eng::Camera* cam = eng::Camera::main()) {
      const float maxFov = ArenaSetting("MaxFOV");
      // The view widens with the player, whose body fills more and more of the picture; once
      // MaxFOV is reached it stays.
      if (maxFov > cam->fieldOfView) {
        const float from = cam->fieldOfView;
        GameLogic::Run(GameLogic::LerpFieldOfView(from, from + ArenaSetting("FOVIncrement"), 0.5f), nullptr);
      }
    }
  // A fixed step up to a limit, whatever the victim's size, whereas Grow multiplies its step by
  // the victim's growth.
  hitPower = std::min(FloatSetting("HitPowerMax"), hitPower + ArenaSetting("HitPowerIncrement"));
  StartSizeEasing(target);
  SlowDown();
  AddMass(ArenaSetting("MassIncrement"));
  PlayGrowSound();
}

// Grows without a victim and uses the arena settings in every mode. The size takes in all the
// steps at once, while speed, mass and hit power change by a single step per call.
void PlayerState::GrowOnDemand(int timesToGrow) {
  timesGrown += timesToGrow;
  const float max = ArenaSetting("MaxGrowthSize");
  if (UniformScale() > max) return;
  LowerSpeedMult();
  const float target =
      std::min(max, FloatSetting("InitialSize") + ArenaSetting("GrowthIncrement") * float(timesGrown + 1));
  hitPower = std::min(FloatSetting("HitPowerMax"), hitPower + ArenaSetting("HitPowerIncrement"));
  StartSizeEasing(target);
  SlowDown();
  AddMass(ArenaSetting("MassIncrement"));
  PlayGrowSound();
}

void PlayerState::SetSizeAfterRespawn(PlayerState* playerState) {
  if (!playerState) return;
  // Half the growth survives, rounded down: 5 becomes 2 and 1 becomes 0.
  timesGrown = playerState->timesGrown / 2;
  // Set at once and without easing. The count enters without the extra step of Grow, so a count of
  // 0 gives exactly the initial size.
  SetUniformScale(std::min(FloatSetting("MaxGrowthSize MK"),
                           FloatSetting("InitialSize") + FloatSetting("GrowthIncrement MK") * float(timesGrown)));
  hitPower = std::min(FloatSetting("HitPowerMax"),
                      FloatSetting("HitPower") + FloatSetting("HitPowerIncrement") * float(timesGrown));
  LowerSpeedMult();
}

eng::Routine PlayerState::SizeEasing(float target, float seconds) {
  const float from = UniformScale();
  if (from == target) co_return;
  float elapsed = 0.0f;
  while (true) {
    elapsed += eng::Time::deltaTime();
    // Held at 1, so the scale does not overshoot the target; a duration of zero or less jumps
    // there in the first step.
    const float t = seconds > 0 ? std::min(1.0f, elapsed / seconds) : 1.0f;
    SetUniformScale(from + (target - from) * t);
    co_await eng::NextFrame{};
  }
}

// ------------------------------------------------------------------ respawn invincibility

void PlayerState::StartRespawnInvincibility() {
  // This protection is separate from `isInvincible`, so DisablePlayer still works: a character
  // that falls off the stage while blinking dies.
  canBeHit = false;
  isFireProof = true;
  invincibilityTimer = 0.0f;
  // A blink still running would toggle the mesh against the new one; the timer starts again from
  // 0, so the protection lasts its full time from now.
  StopRoutine(invincibilityCoro);
  invincibilityCoro = StartRoutine(Blink());
}

eng::Routine PlayerState::Blink() {
  // A small tolerance so that twenty steps of 0.1 end a 2 s window even with float rounding.
  while (invincibilityTimer < respawnInvincibilityTime - 1e-4f) {
    co_await eng::WaitForSeconds{0.1f};
    // Only the mesh holder is toggled, so the character itself stays active and playable while it
    // blinks.
    if (PlumboRefs* rig = plumbo.get())
      if (eng::GameObject* holder = rig->MeshHodler.get()) holder->SetActive(!holder->activeSelf());
    invincibilityTimer += 0.1f;
  }
  StopRespawnInvincibility();
}

void PlayerState::StopRespawnInvincibility() {
  if (invincibilityCoro.running()) StopRoutine(invincibilityCoro);
  isFireProof = false;
  canBeHit = true;
  // Shown explicitly, since the blinking may stop in a hidden phase.
  if (PlumboRefs* rig = plumbo.get())
    if (eng::GameObject* holder = rig->MeshHodler.get()) holder->SetActive(true);
}

void PlayerState::ToggleCrownIcon(bool toggle) {
  if (PlumboRefs* rig = plumbo.get())
    if (eng::GameObject* crown = rig->crownIcon.get()) crown->SetActive(toggle);
}

// After a death by slicing, `camTarget` points into the effect that replaces the body; until
// something sets it, the character itself is the target.
eng::Transform* PlayerState::GetTarget() const { return camTarget ? camTarget.get() : transform(); }

// ------------------------------------------------------------------ deaths

void PlayerState::Ragdoll() {
  PlumboRefs* rig = plumbo.get();
  if (!rig) return;
  // Read before the ragdoll takes over, so the speed at the moment of death can be passed to the
  // bones.
  const eng::Vec3 carried = Body() ? Body()->velocity() : eng::Vec3(0);
  rig->ActivateRagdoll();
  // The body keeps the character's momentum, and the head tips backwards so that even a standing body folds.
  if (eng::GameObject* bones = rig->Root()) {
    auto bodies = bones->GetComponentsInChildren<eng::RigidBody>(true);
    for (eng::RigidBody* b : bodies) b->SetVelocity(b->velocity() + carried);
    // Takes the last body in child order for the head, so a rig with another order of bones would
    // tip over a different part.
    if (!bodies.empty()) bodies.back()->SetVelocity(bodies.back()->velocity() - transform()->forward() * 1.5f);
  }
}

void PlayerState::LightningOff() {
  if (PlumboRefs* rig = plumbo.get()) {
    for (auto& l : rig->lightningVFX) SetShown(l.get(), false);
    SetShown(rig->lightningGround.get(), false);
  }
}

void PlayerState::HideDirectionIndicatorParent() {
  if (eng::SpriteRenderer* d = directionIndicator.get())
    if (eng::Transform* p = d->transform()->parent()) p->gameObject()->SetActive(false);
}

void PlayerState::HideMarkersAtDeath() {
  HideDirectionIndicatorParent();
  if (eng::TextMesh* label = playerName.get()) label->gameObject()->SetActive(false);
  SetShown(shadow.get(), false);
}

// Without `agentToo` only the object of the attack collider goes off, as for a burning bot. With
// it the Attack component, the brain's attack area and the navigation agent stop as well.
void PlayerState::DisableBotAttack(bool agentToo) {
  if (::Attack* a = attack.get()) {
    if (eng::Collider* c = a->Col()) c->gameObject()->SetActive(false);
    if (agentToo) a->SetEnabled(false);
  }
  if (!agentToo) return;
  if (BotBrain* ai = Brain())
    if (eng::BoxCollider* c = ai->AttackCollider()) c->gameObject()->SetActive(false);
  if (eng::NavMeshAgent* agent = Agent()) agent->SetEnabled(false);
}

void PlayerState::PublishDeath(DeathCause cause) {
  // The killer is whoever `attacker` names at this moment. For the player EndKnockback clears it,
  // so a death long after a hit is published without one.
  eng::Ref<PlayerState> killer = attacker;
  GameEvents::Publish(GameEvents::PlayerDeath{eng::Ref<PlayerState>(this), cause, killer});
}

void PlayerState::MarkOneIconDead() {
  if (MatchServices* gm = GameLogic::gameManager.get()) gm->MarkOneIconDead();
}

// The common last step of both deaths. The object goes off at the very end, so work that needs the
// character active belongs before this call.
void PlayerState::FinishDeath() {
  SetShown(arrow_.get(), false);
  MarkOneIconDead();
  gameObject()->SetActive(false);
}

void PlayerState::DisablePlayer(DeathCause deathCause, eng::Collider* other, KillEffect effect,
                                eng::GameObject* waterHeight) {
  if (isDisabled || isInvincible) return;
  // Set before anything is published or credited, so a handler that leads back here cannot kill
  // the character a second time.
  isDisabled = true;
  LightningOff();
  PlumboRefs* rig = plumbo.get();

  if (deathCause == DeathCause::Drowned) {
    if (rig) {
      if (sfx) {
        PlayOn(rig->DeathAS(), sfx->onDrown);
        if (!sfx->onFalling.empty()) PlayOn(rig->VFXAS(), sfx->RandomFalling(), 55.0f);
      }
      // Detached in its place in the world, because FinishDeath switches the character off and the
      // drowning clip must go on playing on the rig.
      rig->transform()->SetParent(nullptr, true);
    }
    // Only `water` selects the water splash; any other effect value gives acid.
    const eng::Prefab& splash = effect == KillEffect::water ? waterVFX : acidVFX;
    if (splash) {
      // Place and height come from different objects: x and z from the collider that was hit, y
      // from the surface marker if there is one. A collider at (3, -2, 5) and a marker at -1.5 put
      // the splash at (3, -1.5, 5).
      const eng::Vec3 at = other ? other->transform()->position() : transform()->position();
      const float y = waterHeight ? waterHeight->transform()->position().y : at.y;
      eng::Instantiate(splash, eng::Vec3(at.x, y, at.z), eng::Quat(1, 0, 0, 0));
    }
    if (rig) {
      if (eng::Animator* an = rig->Anim()) {
        // Hit reactions still pending would compete with the drowning clip.
        an->ResetTrigger("BackHit");
        an->ResetTrigger("FrontHit");
        an->SetTrigger("Drown");
      }
      // Detached from its character, a bot's rig would stay in the scene, so it is removed after
      // the set time. The local player's rig is left.
      if (!IsLocalPlayer()) eng::Destroy(rig->gameObject(), FloatSetting("RagdollTimer"));
    }
  } else {
    Ragdoll();
  }

  HideMarkersAtDeath();
  if (isBot) {
    // Comes before PublishDeath, so listeners to the event already see the killer's new score.
    CreditKill(attacker.get());
    DisableBotAttack(true);
  } else {
    SetShown(playerArrow.get(), false);
    Vibrations::HeavyVibration();
  }

  PublishDeath(deathCause);

  if (deathCause == DeathCause::Fall && rig && sfx && !sfx->onFalling.empty())
    PlayOn(rig->DeathAS(), sfx->RandomFalling(), 55.0f);
  if (!isBot) {
    HideDirectionIndicatorParent();
    Vibrations::WarningVibration();
  }
  FinishDeath();
}

void PlayerState::ApplyBurnedLook() {
  PlumboRefs* rig = plumbo.get();
  if (!rig || !rig->burnedMat) return;
  // The burnt material takes the bot's own texture first, so the bot keeps its pattern when burnt;
  // a character without a picked texture shows the material as it is.
  if (pickedTex) rig->burnedMat->SetMainTexture(pickedTex);
  // Dresses each renderer under a part, inactive ones included; a rig may lack the part.
  auto dress = [&](eng::Renderer* part) {
    if (!part) return;
    for (eng::Renderer* r : part->gameObject()->GetComponentsInChildren<eng::Renderer>(true))
      r->SetSharedMaterial(rig->burnedMat);
  };
  dress(rig->Body());
  dress(rig->MouthArea());
}

void PlayerState::SpawnSliceEffect(TrapTypes trapType) {
  PlumboRefs* rig = plumbo.get();
  if (!rig) return;
  // A skin without an effect for this trap leaves nothing behind: FinishDeath just switches the
  // character off.
  auto it = rig->deathsVfxs.find(trapType);
  if (it == rig->deathsVfxs.end() || !it->second) return;
  eng::GameObject* fx = eng::Instantiate(it->second, transform()->position(), transform()->rotation());
  if (!fx) return;
  eng::Transform* target = nullptr;
  // The point to follow is the effect's root if tagged, otherwise a tagged object below it,
  // inactive ones included.
  if (fx->CompareTag("CamTarget")) target = fx->transform();
  if (!target)
    if (auto* t = GameLogic::FindComponentInChildWithTag<eng::Transform>(fx, "CamTarget", true)) target = t;
  // An effect without a tagged transform is followed at its own root.
  camTarget.Reset(target ? target : fx->transform());
  if (pickedTex)
    for (eng::Renderer* r : fx->GetComponentsInChildren<eng::Renderer>(true))
      if (r->sharedMaterial()) r->material()->SetMainTexture(pickedTex);
  GameLogic::deathGo.emplace_back(fx);
  // Multiplies the template's own scale by the victim's, so the remains of a grown character are
  // as big as it was.
  fx->transform()->SetLocalScale(fx->transform()->localScale() * UniformScale());
  if (isBot) {
    eng::Ref<eng::GameObject> ref(fx);
    // The timer runs through GameLogic, not on this character, which is switched off right after.
    // It holds a Ref because the effect may be removed earlier, and it drops entries of `deathGo`
    // that have become empty along with its own.
    GameLogic::Run(GameLogic::StartTimer(3.0f,
                                         [ref] {
                                           auto& list = GameLogic::deathGo;
                                           list.erase(std::remove_if(list.begin(), list.end(),
                                                                     [&](const eng::Ref<eng::GameObject>& g) {
                                                                       return !g || g.get() == ref.get();
                                                                     }),
                                                      list.end());
                                           if (eng::GameObject* g = ref.get()) eng::Destroy(g);
                                         }),
                   nullptr);
  } else {
    // The player's remains get no timer; they are handed over through `playerDeath`.
    GameLogic::playerDeath.Reset(fx);
  }
}

void PlayerState::DisablePlayer(DeathCause deathCause, TrapTypes trapType) {
  const bool slicing =
      trapType == TrapTypes::CatSlice || trapType == TrapTypes::HorizontalSlice || trapType == TrapTypes::VerticalSlice;
  // Iron protects against the three slicing traps only, and only under the arena rules; burning,
  // lasers and smashing still kill. Tested before `isDisabled` is set, so a character that is
  // spared stays fully alive.
  if (slicing && powerUpState.isIron && ArenaRulesApply()) return;
  if (isDisabled || isInvincible) return;
  isDisabled = true;
  // Published first here, unlike in the other overload, so listeners run while the rig is still
  // whole and before any smoke, ragdoll or slice effect exists.
  PublishDeath(deathCause);
  LightningOff();
  PlumboRefs* rig = plumbo.get();

  if (trapType == TrapTypes::Burn || trapType == TrapTypes::Laser) {
    if (smokeVFX) eng::Instantiate(smokeVFX, transform()->position(), eng::Quat(1, 0, 0, 0));
    if (rig) SetShown(trapType == TrapTypes::Burn ? rig->RunSmoke() : rig->LaserSmoke(), true);
    isBurning = true;
    // A trap or fire trail that caught the character has credited the kill already; after a fire jet or a
    // cannon ball the character that knocked the victim in grows here (the score is the traps' own), once.
    CreditKill(attacker.get(), false);
    ApplyBurnedLook();
    Ragdoll();
    if (isBot) {
      // The agent stays enabled here, unlike after a smash.
      DisableBotAttack(false);
    } else {
      HideDirectionIndicatorParent();
      Vibrations::WarningVibration();
    }
  } else {
    // A smashed character keeps its body as a ragdoll, while the remaining traps replace the body
    // with the effect of the skin.
    if (trapType == TrapTypes::Smash) {
      eng::log::Debug("Smash Death");
      if (sfx) PlayOn(vfxAS.get(), sfx->onHammerHit);
      Ragdoll();
      HideMarkersAtDeath();
      if (isBot)
        DisableBotAttack(true);
      else
        SetShown(playerArrow.get(), false);
    } else {
      SpawnSliceEffect(trapType);
    }
    if (!isBot) {
      HideDirectionIndicatorParent();
      Vibrations::WarningVibration();
    }
  }
  FinishDeath();
}

// ------------------------------------------------------------------ power-ups

void PlayerState::OnTriggerEnter(eng::Collider& other) {
  eng::GameObject* obj = other.gameObject();
  // An object already marked as destroyed can still report a touch; without this test one power-up
  // could be taken twice.
  if (!obj->CompareTag("PowerUp") || obj->destroyed() || isDisabled) return;
  PowerUpCollectable* c = obj->GetComponent<PowerUpCollectable>();
  if (!c) return;
  // The boost is added only if the character is not fast yet. HandlePowerUps takes it off once at
  // the end, so a second boost would stay for good. These tests must come before ActivatePowerUp,
  // which changes the flags they read.
  if (c->type == PowerUpType::FastWurst && !powerUpState.isFast) {
    StartRoutine(FireTrailRoutine());
    SetTopSpeed(TopSpeed() + speedBoost);
  }
  if (c->type == PowerUpType::Helicopter && !powerUpState.isHelicopter) {
    if (eng::Animator* an = Anim())
      if (an->HasParameter("IsHelicopterAttack")) an->SetBool("IsHelicopterAttack", true);
    if (::Attack* a = attack.get()) a->gameObject()->SetActive(true);
    // The spinning character cannot be hit; HandlePowerUps lifts this when the timer has run out.
    canBeHit = false;
    StartRoutine(HelicopterBlend());
  }
  powerUpState.ActivatePowerUp(c->type, c->duration, isBot);
  ActivatePowerUpBar(c->type, c->duration);
  MatchTrace::Emit("powerup_pickup", {{"name", isBot ? gameObject()->name() : GameLogic::localPlayer},
                                      {"type", std::string(EnumName(c->type))},
                                      {"duration", c->duration},
                                      {"is_bot", isBot}});
  c->Collect();
}

// Raises the animator's blend value by a tenth every 0.1 s, so the spinning pose comes in over
// about a second.
eng::Routine PlayerState::HelicopterBlend() {
  float blend = 0.0f;
  while (blend <= 1.0f) {
    co_await eng::WaitForSeconds{0.1f};
    blend += 0.1f;
    if (eng::Animator* an = Anim())
      if (an->HasParameter("HelicopterAttack")) an->SetFloat("HelicopterAttack", blend);
  }
}

eng::Routine PlayerState::FireTrailRoutine() {
  while (!powerUpState.isFast) co_await eng::NextFrame{};
  // The routine starts before the power-up is switched on, hence the wait above. It ends by itself
  // once HandlePowerUps clears `isFast`.
  while (powerUpState.isFast) {
    co_await eng::WaitForSeconds{0.1f};
    // The power-up may run out during the pause; without this test one more flame would appear.
    if (!powerUpState.isFast) break;
    // A template set on the character goes before the default one.
    const eng::Prefab& tmpl = fireTrail ? fireTrail : FireTrailTemplate();
    if (eng::GameObject* g = eng::Instantiate(tmpl, transform()->position(), eng::Quat(1, 0, 0, 0)))
      if (FireTrail* t = g->GetComponent<FireTrail>()) t->Init(this);
  }
}

void PlayerState::HandlePowerUps(float _deltaTime) {
  PowerUpState& p = powerUpState;
  if (p.helicopterTimer > 0.0f) {
    p.helicopterTimer -= _deltaTime;
    // Repeated every frame, because the end of an ordinary swing switches the volume off.
    if (::Attack* a = attack.get()) a->gameObject()->SetActive(true);
    // The character spins like a rotor, its attack volume sweeping around it with the rig.
    if (PlumboRefs* rig = plumbo.get()) {
      const RotationalAttacker* rotor = helicopterAttack.get();
      // One rotation a minute is 6 degrees a second, so 120 become 720.
      const float degreesPerSecond = (rotor ? rotor->rotationsPerMinute : 120.0f) * 6.0f;
      rig->transform()->Rotate(eng::Vec3(0, degreesPerSecond * _deltaTime, 0));
    }
  } else if (p.isHelicopter) {
    // Runs once: the timer has ended but the flag is still set, and it is cleared below. The rig
    // turns back to the front, and hits count again.
    if (PlumboRefs* rig = plumbo.get()) rig->transform()->SetLocalRotation(eng::Quat(1, 0, 0, 0));
    if (eng::Animator* an = Anim())
      if (an->HasParameter("IsHelicopterAttack")) an->SetBool("IsHelicopterAttack", false);
    canBeHit = true;
    if (::Attack* a = attack.get()) a->gameObject()->SetActive(false);
    p.isHelicopter = false;
  }
  // The timer drops below 0 in one frame and the boost goes in the next. Flag and boost go
  // together, so it is taken off once.
  if (p.fastTimer >= 0.0f) {
    p.fastTimer -= _deltaTime;
  } else if (p.isFast) {
    p.isFast = false;
    SetTopSpeed(TopSpeed() - speedBoost);
  }
  if (p.ironTimer >= 0.0f)
    p.ironTimer -= _deltaTime;
  else
    p.isIron = false;
  p.RefreshAny();
}

void PlayerState::ActivatePowerUpBar(PowerUpType powerUpType, float powerUpDuration) {
  // The one bar under the character's bar holder serves every kind: a second kind re-colours and restarts it.
  eng::GameObject* holder = powerUpBar.get();
  if (!holder) return;
  eng::Ref<PowerUpBarController>& field = powerUpType == PowerUpType::Helicopter  ? helicopterPowerUpBar
                                          : powerUpType == PowerUpType::FastWurst ? speedPowerUpBar
                                                                                  : metalPowerUpBar;
  // A kind whose bar is already bound only gets more time. An empty field looks the bar up,
  // inactive ones included, binds it and starts it.
  if (PowerUpBarController* bar = field.get()) {
    bar->AddDuration(powerUpDuration);
  } else {
    holder->SetActive(true);
    PowerUpBarController* found = holder->GetComponentInChildren<PowerUpBarController>(true);
    field.Reset(found);
    if (found) found->ActivatePowerBarController(this, powerUpType, powerUpDuration);
  }
  ArangeBars();
}

void PlayerState::ArangeBars() {}

// ------------------------------------------------------------------ per frame

bool PlayerState::StandsOnSolidGround() const {
  // Straight down from the feet, and from around them (within the body's radius of 0.42, the diagonals too): a
  // body resting on the rim of the floor with its centre just past the edge, or on the two corners of floors that
  // meet at a pool's corner, stands on it too (it would otherwise stay there for good, unable to steer back).
  constexpr float kFootRadius = 0.4f, kDiagonal = kFootRadius * 0.7071f;
  const eng::Vec3 feet = transform()->position();
  const eng::Vec3 offsets[] = {{0, 0, 0},
                               {kFootRadius, 0, 0},
                               {-kFootRadius, 0, 0},
                               {0, 0, kFootRadius},
                               {0, 0, -kFootRadius},
                               {kDiagonal, 0, kDiagonal},
                               {kDiagonal, 0, -kDiagonal},
                               {-kDiagonal, 0, kDiagonal},
                               {-kDiagonal, 0, -kDiagonal}};
  // One foot point on level ground is enough for a yes, while a kill zone met on the way down
  // gives a no for the whole character.
  for (const eng::Vec3& off : offsets) {
    // Each ray starts 0.5 above the feet and is 0.8 long, so it reaches 0.3 below them.
    for (const eng::RaycastHit& h : eng::Physics::RaycastAll(feet + off + eng::Vec3(0, 0.5f, 0), eng::Vec3(0, -1, 0),
                                                             0.8f, eng::layers::kEverything)) {
      const eng::GameObject* g = h.gameObject();
      if (!h.collider || !g) continue;
      if (GameLogic::currentPlayers.FindOwner(g)) continue;  // a character's body, rig or attack area
      // Other triggers are not ground, so the ray goes on through them.
      if (h.collider->isTrigger()) {
        if (g->CompareTag("Killzone")) return false;
        continue;
      }
      // A slope of up to about 45 degrees counts as ground. A steeper first surface ends this ray,
      // and the next foot point is tried.
      if (h.normal.y > 0.7f) return true;
      break;
    }
  }
  // A grown body wedged at rest between two rounded edges (an arm's corner and a pad beside it) touches only their
  // slopes, past the feet's reach: held there and unable to steer, it would stay for good. At rest against solid
  // stage geometry, outside any kill zone, it stands too.
  const eng::RigidBody* rb = Body();
  // A vertical speed above 0.05 means the body is falling or rising, not wedged.
  if (!rb || std::abs(rb->velocity().y) > 0.05f) return false;
  const float scale = transform()->lossyScale().x;
  constexpr float kBodyRadius = 0.42f;
  bool touches = false;
  // The sphere matches the lower end of the body with a margin of 0.05: at scale 2 its centre lies
  // 0.84 above the feet and its radius is 0.89.
  for (eng::Collider* c :
       eng::Physics::OverlapSphere(feet + eng::Vec3(0, kBodyRadius * scale, 0), kBodyRadius * scale + 0.05f)) {
    const eng::GameObject* g = c->gameObject();
    if (!g || GameLogic::currentPlayers.FindOwner(g)) continue;
    if (c->isTrigger()) {
      // A kill zone outweighs any contact, so the answer waits until the whole list has been
      // looked through.
      if (g->CompareTag("Killzone")) return false;
      continue;
    }
    touches = true;
  }
  return touches;
}

bool PlayerState::PutBackOnStage() {
  // Without a navigation mesh there is nowhere to go; the character is left as it is.
  const auto bounds = eng::NavMesh::CalculateBounds();
  if (!bounds) return false;
  const auto [lo, hi] = *bounds;
  const int walkable = eng::NavMesh::GetAreaFromName("Walkable");
  // Areas are bits of a mask: index 0 gives 1, index 3 gives 8. If no area has this name, all are
  // accepted.
  const uint32_t mask = walkable >= 0 ? 1u << walkable : eng::navarea::kAllAreas;
  const eng::Vec3 at = transform()->position();
  // The nearest point at the top of the mesh's bounds. From there the full diagonal plus 1 reaches
  // every part of the mesh, however far away the character fell.
  const eng::Vec3 probe(std::clamp(at.x, lo.x, hi.x), hi.y, std::clamp(at.z, lo.z, hi.z));
  const auto hit = eng::NavMesh::SamplePosition(probe, glm::length(hi - lo) + 1.0f, mask);
  if (!hit) return false;
  // A step in from the edge, so the character lands on the floor and not on its rim.
  eng::Vec3 landing = hit->position;
  eng::Vec3 inward = (lo + hi) * 0.5f - landing;
  inward.y = 0.0f;
  // A landing point at the very middle has no direction to normalise. If the step of 1.5 finds no
  // floor within 1.0, the point at the edge is kept.
  if (glm::length(inward) > 1e-3f)
    if (const auto in = eng::NavMesh::SamplePosition(landing + glm::normalize(inward) * 1.5f, 1.0f, mask))
      landing = in->position;
  const eng::Vec3 to = landing + eng::Vec3(0.0f, 0.1f, 0.0f);
  transform()->SetPosition(to);
  if (eng::RigidBody* rb = Body()) {
    // The speed gathered in the long fall would otherwise carry on from the new place.
    rb->SetVelocity(eng::Vec3(0.0f));
    rb->SetAngularVelocity(eng::Vec3(0.0f));
  }
  // The agent gets the same point, so that it and the body agree on where the bot stands.
  if (eng::NavMeshAgent* agent = isBot ? Agent() : nullptr; agent && agent->isActiveAndEnabled()) agent->Warp(to);
  eng::log::Info("PlayerState: '{}' may not die and left the stage; put back at ({:.1f}, {:.1f}, {:.1f})",
                 gameObject()->name(), to.x, to.y, to.z);
  MatchTrace::Emit("put_back", {{"name", gameObject()->name()}, {"position", {to.x, to.y, to.z}}});
  return true;
}

void PlayerState::Update() {
  if (!isDisabled && transform()->position().y < kEndlessFallDepth) {
    // Past every kill zone: a character that may not die comes back, any other dies of the fall.
    if (isInvincible)
      PutBackOnStage();
    else
      DisablePlayer(DeathCause::Fall, nullptr, KillEffect::fall, nullptr);
    // The death above has switched the character off, so nothing below may act on it.
    if (isDisabled) return;
  }
  if (ArenaRulesApply()) HandlePowerUps(eng::Time::deltaTime());
  // The player may be up to 1.0 from the mesh, a bot only 0.3.
  bool found =
      eng::NavMesh::SamplePosition(transform()->position(), isBot ? 0.3f : 1.0f, eng::navarea::kAllAreas).has_value();
  // The player may also steer while standing on solid ground the mesh does not reach (a narrow strip between a
  // prop and the edge): stopping it there would freeze it for the rest of the match. Over the void, a liquid or
  // a kill zone it still cannot.
  if (!found && !isBot) found = StandsOnSolidGround();
  eng::NavMeshAgent* agent = isBot ? Agent() : nullptr;
  if (found) {
    // A bot that was hit is not set walking again until the hit is over, or it would work against
    // its knockback.
    if (isBot && !isHit && agent && agent->isActiveAndEnabled() && agent->isOnNavMesh()) agent->SetStopped(false);
    // Movement::OnJoystickMoved reads this flag: without it the joystick still sets the direction
    // but no longer drives the body.
    isOverNavMesh = true;
  } else {
    if (isBot && agent && agent->isActiveAndEnabled() && agent->isOnNavMesh())
      agent->SetStopped(true);
    else if (isBot)
      if (Movement* m = move.get()) m->StopMoving();
    isOverNavMesh = false;
  }
}
