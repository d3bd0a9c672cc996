#pragma once
/// The bot controller: walks a bot over the stage with a navigation agent by a small set of behaviour states,
/// swings at characters entering its attack area, takes knockbacks and recovers from them (landing back on the
/// stage, or dying over a kill zone), and near the end of a match predicts whether a knockback will kill it.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/characters/BotBrain.h"
#include "game/core/Enums.h"

namespace eng {
class Animator;
class BoxCollider;
class Collider;
class NavMeshAgent;
class RigidBody;
class Transform;
}  // namespace eng

class PlayerState;
class Trap;

class AiController : public BotBrain {
 public:
  /// Seconds after Init() before a bot's first swing: a match opens with everyone finding their place instead
  /// of a pile-up at the spawn points.
  static constexpr float kFirstSwingDelay = 6.0f;

  /// The bot's state hub; authored on the bot template.
  eng::Ref<PlayerState> playerState;
  /// The attack area: a character entering it starts a swing.
  eng::Ref<eng::BoxCollider> attackCollider;
  /// Moves the bot over the navigation mesh.
  eng::Ref<eng::NavMeshAgent> agent;
  /// Current behaviour state; the match manager also writes it directly.
  AiState state = AiState::Wander;
  /// Seconds between noticing a character and swinging; authored, lowered by every Init().
  float reactionTime = 0.5f;
  // Authored; no behaviour reads them.
  float wanderTimer = 0.0f;
  float timer = 0.0f;
  float searchRadius = 0.0f;
  float fleeRadius = 0.0f;
  /// Last position while the agent was enabled; no behaviour reads it.
  eng::Vec3 current{0.0f};
  /// Rigid-body velocity of the last frame.
  eng::Vec3 velocity{0.0f};
  /// Its length; no behaviour reads it.
  float velocityMagnitude = 0.0f;
  /// The behaviour routine.
  eng::RoutineHandle move;
  /// No behaviour uses it.
  eng::RoutineHandle restart;
  /// The knockback recovery routine.
  eng::RoutineHandle hit;
  /// True from a knockback until the bot is restarted.
  bool gettingHit = false;
  /// The bot has been put back at its start position once.
  bool wasSet = false;
  /// Character the current swing was started for.
  eng::Ref<PlayerState> target;
  /// Copy of the difficulty value used by Init; no behaviour reads it.
  float difficulty = 0.0f;
  /// Seconds after a swing before the next can follow.
  float attackCoolDown = 0.0f;
  /// Seconds the agent has been disabled.
  float moveTime = 0.0f;
  /// Seconds the enabled agent has been off the navigation mesh (the bot pushed past the mesh's edge while it
  /// still stands on the floor): after kOffMeshSeconds the bot walks back onto the mesh.
  float offMeshTime = 0.0f;
  static constexpr float kOffMeshSeconds = 0.5f;
  /// Swings may start.
  bool canAttack = true;
  /// PredictLastKill has been received: knockbacks are tested for a coming death.
  bool reportAboutToDie = false;
  /// No behaviour uses them.
  std::vector<eng::Ref<Trap>> trapInBounds;
  eng::Ref<Trap> trapToAvoid;
  /// Position at creation.
  eng::Vec3 initialPosition{0.0f};
  /// The bot's rigid body; looked up on creation.
  eng::Ref<eng::RigidBody> rBody;
  bool isPaused = false;
  /// In state OnBoardingPursue: the attack area overlaps a volume tagged "TutorialAttackZone".
  bool isInTutorialAttackZone = false;

  /// The rig's animator; set by PlayerState::Init.
  eng::Animator* Anim() const override;
  void SetAnim(eng::Animator* animator) override;
  eng::NavMeshAgent* Agent() const override;
  eng::BoxCollider* AttackCollider() const override;

  /// Remembers the start position, finds the rigid body and becomes its character's aiMove when none is set.
  void Awake() override;
  /// The per-frame rules: first reset to the start position, the stuck rule, "Blend", the speed clamp.
  void Update() override;

  /// Starts the bot in a match with the difficulty of the mode (reaction time lowered on every call).
  void Init();
  /// Starts the bot with explicit values (the tutorial boss): no reduction, no floor.
  void Init(float _attackCooldown, float _reactionTime);
  void SetState(AiState newState);
  AiState GetState() const { return state; }
  /// A knockback of `direction` (the hit's force) from `player`.
  void GetHit(eng::Vec3 direction, PlayerState* player) override;
  /// Stops everything the bot does (the local player lost).
  void PauseAi();
  /// Resumes a paused bot (after a revive) and calls Init again.
  void StartAi();
  /// Ends a knockback: either dies over a kill zone or resumes walking.
  void RestartAi();
  /// Sets the agent's destination when the agent is on the navigation mesh.
  void MoveTo(eng::Vec3 position);
  /// The nearest other registered character within `radius` (by its body collider's position: on the root or a
  /// direct child), as the character's root transform, or null.
  eng::Transform* GetClosesPlayerInRadius(float radius) const;
  /// Agent velocity length / agent speed (0 without an agent or with speed 0).
  float GetCurrentSpeedPercent() const;
  /// Whether the first collider straight below (from 2 above the bot) is tagged "Killzone", or nothing is below.
  bool IsOverKillzone() const;
  /// Starts the navigation wait (agent off for 1 s).
  void WaitForFall();

  // Timed routines (started with StartRoutine).
  /// The behaviour routine: legs by state until the state is Stand.
  eng::Routine Movement();
  /// One swing at `target`.
  eng::Routine AttackRoutine();
  /// Recovery from a knockback along the flattened direction `dir`.
  eng::Routine HitRoutine(eng::Vec3 dir);
  /// The navigation wait: agent disabled for 1 s.
  eng::Routine WaitForAIToHitNavmesh();

 private:
  /// The legs of the behaviour routine.
  eng::Routine WanderLeg();
  eng::Routine PursuitLeg();
  eng::Routine EscortLoop();
  void OnAttackAreaEnter(eng::Collider* other);
  void OnAttackAreaExit(eng::Collider* other);
  /// The sphere cast and landing test of a knockback; publishes LastKillAboutToHappen when it will kill.
  void PredictKill(eng::Vec3 dir);
  void PublishAboutToDie(float travelTime);
  /// Writes the "state" trace line when the state differs from the one last written.
  void TraceState();
  void SetAgentStopped(bool stopped);
  /// The body is kinematic exactly while the agent walks the bot on the mesh.
  void FollowAgent();
  /// Walks a bot whose agent lost the mesh back to the nearest mesh point, and puts the agent on it there.
  void ReturnToMesh(eng::NavMeshAgent& a);
  eng::Vec3 Position() const;

  eng::Ref<eng::Animator> anim_;
  /// Every Init adds its subscriptions again (they accumulate, as the behaviour of a revived bot expects).
  std::vector<eng::Subscription> subscriptions_;
  std::vector<eng::RoutineHandle> swings_;
  eng::RoutineHandle navWait_;
  int tracedState_ = -1;
  /// Game time before which a bot started by Init() does not swing.
  float firstSwingAt_ = 0.0f;
};
