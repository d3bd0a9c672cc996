/*
 * Moves the player's rigid body from joystick messages and runs the timed swing and knockback.
 * OnJoystickMoved sets direction, speed and velocity, Update turns the character and feeds the
 * animator, and FixedUpdate holds the body still while the speed is 0. GetHit raises `isHit` and
 * clears `canMove`, which blocks steering until EndKnockback reverses both. Joystick and animator
 * must be set before Init, which hooks up only what it finds.
 */
#include "game/characters/Movement.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "game/audio/SFXConfig.h"
#include "game/characters/Attack.h"
#include "game/characters/MouthChanger.h"
#include "game/characters/PlayerState.h"
#include "game/characters/PlumboRefs.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/input/OnscreenJoyStick.h"

Movement::Movement() = default;

void Movement::SetJoystick(OnscreenJoyStick* j) { joystick_.Reset(j); }
void Movement::SetAnim(eng::Animator* a) { anim_.Reset(a); }

void Movement::Awake() {
  rBody.Reset(gameObject()->GetComponent<eng::RigidBody>());
  if (!state) state.Reset(gameObject()->GetComponent<PlayerState>());
  HookBus();
}

void Movement::HookBus() {
  // Awake and Init both come here; one live subscription is enough.
  if (deathSub_.active()) return;
  deathSub_ = GameEvents::Receive<GameEvents::PlayerDeath>().Subscribe(
      [w = eng::Ref<Movement>(this)](const GameEvents::PlayerDeath& d) {
        // The event reports the death of any character, so it is matched with this one; otherwise
        // a bot's death would cut off the player's joystick.
        Movement* self = w.get();
        if (self && d.player.get() == self->state.get()) self->UnhookJoystick();
      });
}

void Movement::OnDestroy() {
  UnhookJoystick();
  deathSub_.Dispose();
  autoAttackSub_.Dispose();
}

void Movement::UnhookJoystick() { joystickSubs_.Dispose(); }

void Movement::Init() {
  // The bus of this match may have been created after this character (a respawn keeps the old subscription).
  HookBus();
  if (OnscreenJoyStick* j = joystick_.get()) {
    eng::Ref<Movement> w(this);
    joystickSubs_.Add(j->ReleaseTap.Subscribe([w] {
      if (Movement* self = w.get()) self->Attack();
    }));
    joystickSubs_.Add(j->JoyStickMoved.Subscribe([w](eng::Vec2 dir, float perc) {
      if (Movement* self = w.get()) self->OnJoystickMoved(dir, perc);
    }));
  }
  autoAttack = GameLogic::Data().DebugBoolSettings()["AutoAttack"];
  if (autoAttack && attackTrigger) {
    autoAttackSub_ = attackTrigger->triggerEnter().Subscribe([w = eng::Ref<Movement>(this)](eng::Collider* other) {
      if (Movement* self = w.get()) self->OnAttackTriggerEnter(other);
    });
  }
  if (eng::RigidBody* rb = rBody.get()) rb->SetMass(GameLogic::Data().DebugFloatSettings()["BasePlumboMass"]);
  if (eng::Animator* a = anim_.get())
    if (a->HasParameter("Blend")) a->SetFloat("Blend", 0.0f);
}

void Movement::OnAttackTriggerEnter(eng::Collider* other) {
  if (!other) return;
  // Finds the character that owns the touched object. Its own colliders are ruled out, or the
  // player would set off its own attack.
  PlayerState* found = GameLogic::currentPlayers.FindByCollider(other->gameObject());
  if (found && found != state.get()) Attack();
}

void Movement::OnJoystickMoved(eng::Vec2 dir, float /*perc*/) {
  eng::Vec3 right = eng::vec3::right, fwd = eng::vec3::forward;
  if (eng::Camera* cam = eng::Camera::main()) {
    right = cam->transform()->right();
    fwd = cam->transform()->forward();
  }
  // Maps the stick to the camera's axes. Dropping y shortens the forward part when the camera
  // looks down: at a pitch of 60 degrees a full push has length 0.5.
  eng::Vec3 d = dir.x * right + dir.y * fwd;
  d.y = 0.0f;
  movementValues.newMovDir = d;
  if (PlayerState* s = state.get())
    if (eng::SpriteRenderer* ind = s->DirectionIndicator())
      if (eng::Transform* p = ind->transform()->parent())
        if (eng::SqrMagnitude(d) > 1e-8f) p->SetRotation(eng::LookRotation(d));
  movementValues._speedPerc = 1.0f;
  movementValues.speed = movementValues.maxSpeed;
  PlayerState* s = state.get();
  if (s && !s->isHit && canMove && s->isOverNavMesh)
    if (eng::RigidBody* rb = rBody.get()) {
      // With a maxSpeed of 5, a direction of length 1 gives 7 units a second. The vertical speed
      // is kept, less 1 per message, which presses the body down.
      const eng::Vec3 v = d * (movementValues.speed + 2.0f);
      rb->SetVelocity(eng::Vec3(v.x, rb->velocity().y - 1.0f, v.z));
    }
}

// Leaves the vertical speed to gravity and the direction as it is, so the character keeps its
// facing.
void Movement::StopMoving() {
  movementValues._speedPerc = 0.0f;
  movementValues.speed = 0.0f;
  if (eng::RigidBody* rb = rBody.get()) rb->SetVelocity(eng::Vec3(0, rb->velocity().y, 0));
}

void Movement::Update() {
  eng::RigidBody* rb = rBody.get();
  PlayerState* s = state.get();
  const bool hit = s && s->isHit;
  if (GameLogic::gameRunning) {
    // A hit body is exempt, or its knockback would end on the next frame.
    if (rb && glm::length(rb->velocity()) > 1.0f && !hit && movementValues.speed == 0.0f) StopMoving();
    if (eng::SqrMagnitude(movementValues.newMovDir) > 1e-8f)
      transform()->SetRotation(eng::LookRotation(movementValues.newMovDir));
    if (eng::Animator* a = anim_.get())
      if (a->HasParameter("Blend")) a->SetFloat("Blend", movementValues._speedPerc);
  } else {
    movementValues.speed = 0.0f;
    // Takes the present facing as direction, so the first frame of the match does not turn the
    // character.
    movementValues.newMovDir = transform()->forward();
    movementValues._speedPerc = 0.0f;
    if (rb) rb->SetVelocity(eng::Vec3(0));
  }
}

void Movement::FixedUpdate() {
  PlayerState* s = state.get();
  // Holds an idle body at every physics step; a hit one is left to its impulse.
  if (movementValues.speed == 0.0f && !(s && s->isHit))
    if (eng::RigidBody* rb = rBody.get()) rb->SetVelocity(eng::Vec3(0));
}

void Movement::OnDisable() {
  if (eng::RigidBody* rb = rBody.get(); rb && !rb->isKinematic()) StopMoving();
}

void Movement::Attack() {
  StopMoving();
  if (!GameLogic::gameRunning) return;
  StartRoutine(Swing());
}

eng::Routine Movement::Swing() {
  // A tap during a swing is dropped. The attack volume is on from 0.08 to 0.28 s, and with
  // automatic attacks the flag blocks until 0.78 s.
  if (isAttacking) co_return;
  StopMoving();
  isAttacking = true;
  if (eng::Animator* a = anim_.get()) {
    // A hit reaction still pending could interrupt the swing.
    a->ResetTrigger("FrontHit");
    a->ResetTrigger("BackHit");
    a->Play("Attack");
  }
  if (sfx && !sfx->onAttack.empty())
    if (eng::AudioSource* src = audioSource.get()) {
      src->clip = sfx->RandomAttack();
      src->Play();
    }
  co_await eng::WaitForSeconds{0.08f};
  PlayerState* s = state.get();
  if (s && s->attack) s->attack->gameObject()->SetActive(true);
  co_await eng::WaitForSeconds{0.2f};
  // Fetched again, since the state may have gone during the wait.
  s = state.get();
  if (s && s->attack) s->attack->gameObject()->SetActive(false);
  if (autoAttack) co_await eng::WaitForSeconds{0.5f};
  isAttacking = false;
}

void Movement::GetHit(eng::Vec3 direction, PlayerState* player) {
  StopMoving();
  PlayerState* s = state.get();
  if (eng::RigidBody* rb = rBody.get()) {
    // Without drag the throw keeps its speed; EndKnockback sets the drag to 0.1.
    rb->SetDrag(0.0f);
    rb->Sleep();
    rb->AddForce(direction, eng::ForceMode::Impulse);
  }
  // The effect removes itself on time.
  if (player && player->hitVfx && s && s->attack)
    eng::Instantiate(player->hitVfx, s->attack->transform()->position(), eng::Quat(1, 0, 0, 0));
  if (s && s->plumbo)
    if (MouthChanger* m = s->plumbo->Mouth()) m->state = MouthState::Open;
  if (sfx && !sfx->onHit.empty())
    if (eng::AudioSource* src = audioSource.get()) {
      src->clip = sfx->RandomHit();
      src->Play();
    }
  if (s) {
    // Kept until EndKnockback clears it 0.6 s later; a death in between names this attacker as the
    // killer.
    s->attacker.Reset(player);
    s->isHit = true;
  }
  canMove = false;
  StartRoutine(EndKnockback());
}

eng::Routine Movement::EndKnockback() {
  co_await eng::WaitForSeconds{0.6f};
  if (eng::RigidBody* rb = rBody.get()) rb->SetDrag(0.1f);
  canMove = true;
  PlayerState* s = state.get();
  if (s) {
    s->isHit = false;
    s->attacker.Reset();
  }
  StopMoving();
  if (s && s->plumbo)
    if (MouthChanger* m = s->plumbo->Mouth()) m->state = MouthState::Closed;
}
