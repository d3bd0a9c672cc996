#pragma once
/// The local player's locomotion: each joystick message sets the rigid body's velocity, the character is held
/// still between them, the joystick's release swings the attack, and a hit knocks the player back.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace eng {
class Animator;
class AudioSource;
class BoxCollider;
class Collider;
class RigidBody;
}  // namespace eng

class CameraController;
class OnscreenJoyStick;
class PlayerState;
class SFXConfig;

/// Direction and speed values of the locomotion.
struct MovementControls {
  /// Authored; no behaviour uses it.
  eng::Vec3 desiredVelocity{0};
  /// Current movement direction (horizontal, not normalised).
  eng::Vec3 newMovDir{0};
  /// Authored; no behaviour uses it.
  eng::Vec3 oldMovDir{0};
  /// 1 while the joystick drives the character, 0 when stopped; drives the animator float "Blend".
  float _speedPerc = 0.0f;
  /// Top speed.
  float maxSpeed = 0.0f;
  /// Authored; no behaviour uses it.
  float angularSpeed = 0.0f;
  /// Current speed: maxSpeed after a joystick message, 0 after a stop.
  float speed = 0.0f;
};

class Movement : public eng::Component {
 public:
  Movement();

  /// The character's state.
  eng::Ref<PlayerState> state;
  /// Copy of the switch "AutoAttack"; set by Init.
  bool autoAttack = false;
  MovementControls movementValues;
  /// The follow camera (read through FollowCam).
  eng::Ref<CameraController> followCam;
  /// Area in which another character starts an automatic attack.
  eng::Ref<eng::BoxCollider> attackTrigger;
  /// Sound sets.
  std::shared_ptr<SFXConfig> sfx;
  /// Plays attack and hit sounds.
  eng::Ref<eng::AudioSource> audioSource;
  /// Joystick movement is allowed.
  bool canMove = true;
  /// Constructor default 0.25; no behaviour reads it.
  float movementBlend = 0.25f;
  /// An attack swing is running.
  bool isAttacking = false;
  /// The character's rigid body; looked up on creation.
  eng::Ref<eng::RigidBody> rBody;

  OnscreenJoyStick* Joystick() const { return joystick_.get(); }
  void SetJoystick(OnscreenJoyStick* j);
  CameraController* FollowCam() const { return followCam.get(); }
  MovementControls& MovementValues() { return movementValues; }
  eng::Animator* Anim() const { return anim_.get(); }
  void SetAnim(eng::Animator* a);

  /// Hooks the joystick and the automatic attack up; called at spawn and again after a respawn or revive.
  void Init();
  /// Starts a swing.
  void Attack();
  /// Halts horizontal motion.
  void StopMoving();
  /// A joystick drag in direction `dir` (perc is not used).
  void OnJoystickMoved(eng::Vec2 dir, float perc);
  /// Knockback of the local player by `direction` (an impulse); `player` is the attacker.
  void GetHit(eng::Vec3 direction, PlayerState* player);

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  /// Switched off (a scripted scene takes the character over): the body stops where it is instead of sliding on.
  void OnDisable() override;
  void OnDestroy() override;

 private:
  eng::Routine Swing();
  eng::Routine EndKnockback();
  void OnAttackTriggerEnter(eng::Collider* other);
  void UnhookJoystick();
  void HookBus();

  eng::Ref<OnscreenJoyStick> joystick_;
  eng::Ref<eng::Animator> anim_;
  eng::Subscription deathSub_;
  eng::CompositeSubscription joystickSubs_;
  eng::CompositeSubscription busSubs_;
  eng::Subscription autoAttackSub_;
  bool hooked_ = false;
};
