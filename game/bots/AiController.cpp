#include "game/bots/AiController.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "game/audio/SFXConfig.h"
#include "game/bots/AiTarn.h"
#include "game/characters/Attack.h"
#include "game/characters/MouthChanger.h"
#include "game/characters/PlayerState.h"
#include "game/characters/PlumboRefs.h"
#include "game/core/DataHolder.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/core/MatchTrace.h"
#include "game/stages/Burn.h"
#include "game/stages/OnBoardingController.h"
#include "game/stages/StageData.h"
#include "game/stages/Trap.h"

namespace {

constexpr float kWanderMinDistance = 5.0f;
constexpr float kWanderArrivalDistance = 8.0f;
constexpr float kPursuitRadius = 100.0f;
constexpr float kPursuitArrivalDistance = 5.0f;
constexpr float kEscortPointDistance = 1.0f;
constexpr float kStuckSeconds = 3.0f;
constexpr float kMaxSpeed = 20.0f;
constexpr float kKillzoneRayHeight = 2.0f;
constexpr float kLandingMeshDistance = 0.2f;
// A wander or pursuit leg ends after twice the straight walk at the agent's speed plus this margin: a detour
// around a trap fits in it, a destination the bot never reaches does not hold it for ever.
constexpr float kLegDetourFactor = 2.0f;
constexpr float kLegMarginSeconds = 3.0f;

/// Seconds a leg from `from` to `to` may take.
float LegTimeLimit(const eng::NavMeshAgent* a, const eng::Vec3& from, const eng::Vec3& to) {
  const float speed = a ? std::max(a->speed, 0.5f) : 1.0f;
  return kLegDetourFactor * glm::distance(from, to) / speed + kLegMarginSeconds;
}

float Horizontal(const eng::Vec3& a, const eng::Vec3& b) {
  const eng::Vec3 d = a - b;
  return std::sqrt(d.x * d.x + d.z * d.z);
}

/// Whether `c` belongs to the hierarchy rooted at `root`.
bool PartOf(const eng::Collider* c, const eng::GameObject* root) {
  for (const eng::Transform* t = c->transform(); t; t = t->parent())
    if (t->gameObject() == root) return true;
  return false;
}

void SetMouth(PlayerState* ps, MouthState s) {
  if (!ps) return;
  if (PlumboRefs* rig = ps->Plumbo())
    if (MouthChanger* mouth = rig->Mouth()) mouth->state.Set(s);
}

void PlayClip(eng::AudioSource* source, const std::shared_ptr<eng::AudioClip>& clip) {
  if (source && clip) source->PlayOneShot(clip);
}

}  // namespace

eng::Animator* AiController::Anim() const { return anim_.get(); }
void AiController::SetAnim(eng::Animator* animator) { anim_.Reset(animator); }
eng::NavMeshAgent* AiController::Agent() const { return agent.get(); }
eng::BoxCollider* AiController::AttackCollider() const { return attackCollider.get(); }

eng::Vec3 AiController::Position() const { return transform()->position(); }

void AiController::Awake() {
  initialPosition = Position();
  rBody = GetComponent<eng::RigidBody>();
  if (PlayerState* ps = GetComponent<PlayerState>())
    if (!ps->aiMove) ps->aiMove.Reset(this);
}

void AiController::Update() {
  TraceState();
  if (!wasSet && !GameLogic::gameRunning) {
    wasSet = true;
    transform()->SetPosition(initialPosition);
    if (eng::NavMeshAgent* a = agent.get(); a && a->enabled() && a->isOnNavMesh()) a->Warp(initialPosition);
    return;
  }

  eng::NavMeshAgent* a = agent.get();
  FollowAgent();
  if (a && a->enabled() && !a->isOnNavMesh() && !gettingHit && GameLogic::gameRunning) {
    offMeshTime += eng::Time::deltaTime();
    if (offMeshTime >= kOffMeshSeconds) ReturnToMesh(*a);
  } else {
    offMeshTime = 0.0f;
  }
  if (a && a->enabled()) {
    moveTime = 0.0f;
    current = Position();
  } else {
    moveTime += eng::Time::deltaTime();
    if (moveTime >= kStuckSeconds) RestartAi();
    if (!gameObject()->activeInHierarchy()) return;  // died over a kill zone
  }

  if (eng::Animator* anim = Anim()) anim->SetFloat("Blend", GetCurrentSpeedPercent());

  if (eng::RigidBody* body = rBody.get()) {
    velocity = body->velocity();
    velocityMagnitude = glm::length(velocity);
    if (velocityMagnitude > kMaxSpeed) {
      body->SetVelocity(eng::Vec3(0.0f));
      body->Sleep();
      velocity = eng::Vec3(0.0f);
    }
  }
}

void AiController::FollowAgent() {
  eng::RigidBody* body = rBody.get();
  if (!body) return;
  // While the agent walks the bot the body follows the transform; otherwise (knockback, navigation wait, off the
  // mesh) the body is simulated. A simulated body under an agent would undo every step the agent takes.
  eng::NavMeshAgent* a = agent.get();
  const bool driven = a && a->enabled() && a->isOnNavMesh() && !gettingHit;
  if (body->isKinematic() != driven) body->SetKinematic(driven);
}

void AiController::ReturnToMesh(eng::NavMeshAgent& a) {
  // Close enough, the agent is put on the mesh (a step the body could take in a frame or two); farther, the body
  // walks there at a steady pace, keeping its fall speed.
  constexpr float kSearchRadius = 4.0f, kSnapDistance = 0.35f, kWalkSpeed = 2.5f;
  const eng::Vec3 at = Position();
  const std::optional<eng::NavMeshHit> hit = eng::NavMesh::SamplePosition(at, kSearchRadius, a.areaMask);
  if (!hit) return;
  eng::Vec3 flat = hit->position - at;
  flat.y = 0.0f;
  const float d = glm::length(flat);
  if (d <= kSnapDistance) {
    if (a.Warp(hit->position)) {
      offMeshTime = 0.0f;
      MatchTrace::Emit("back_on_mesh", {{"bot", gameObject()->name()}});
    }
    return;
  }
  if (eng::RigidBody* body = rBody.get(); body && !body->isKinematic()) {
    const eng::Vec3 v = flat / d * kWalkSpeed;
    body->SetVelocity(eng::Vec3(v.x, body->velocity().y, v.z));
  }
}

void AiController::Init() {
  bool arena = false;
  float c = 0.0f;
  float r = 0.0f;
  DataHolder* holder = DataHolder::Instance.get();
  if (holder && holder->gameMode == GameMode::Arena && OnBoardingController::ClearedOB()) arena = true;
  if (arena) {
    c = holder->currentDiffSetting.attackCoolDown;
    r = holder->currentDiffSetting.reactionTime;
  } else {
    c = GameLogic::Data().DebugFloatSettings()["AttackCooldown"];
    r = holder ? static_cast<float>(holder->DifficultyFactor.value) : 0.0f;
  }
  if (canAttack && attackCollider) {
    subscriptions_.push_back(
        attackCollider->triggerEnter().Subscribe([this](eng::Collider* o) { OnAttackAreaEnter(o); }));
    subscriptions_.push_back(
        attackCollider->triggerExit().Subscribe([this](eng::Collider* o) { OnAttackAreaExit(o); }));
  }
  reactionTime -= r / 30.0f;
  difficulty = r;
  firstSwingAt_ = eng::Time::time() + kFirstSwingDelay;
  attackCoolDown = std::max(c - 0.1f, 0.1f);
  PlayerState* ps = playerState.get();
  if (ps && !ps->isDisabled) {
    subscriptions_.push_back(
        GameEvents::Receive<GameEvents::PredictLastKill>().Subscribe([this](const auto&) { reportAboutToDie = true; }));
    move = StartRoutine(Movement());
  }
}

void AiController::Init(float _attackCooldown, float _reactionTime) {
  if (canAttack && attackCollider) {
    subscriptions_.push_back(
        attackCollider->triggerEnter().Subscribe([this](eng::Collider* o) { OnAttackAreaEnter(o); }));
    subscriptions_.push_back(
        attackCollider->triggerExit().Subscribe([this](eng::Collider* o) { OnAttackAreaExit(o); }));
  }
  reactionTime = _reactionTime;
  attackCoolDown = _attackCooldown;
  DataHolder* holder = DataHolder::Instance.get();
  difficulty = holder ? static_cast<float>(holder->DifficultyFactor.value) : 0.0f;
  PlayerState* ps = playerState.get();
  if (ps && !ps->isDisabled) {
    subscriptions_.push_back(
        GameEvents::Receive<GameEvents::PredictLastKill>().Subscribe([this](const auto&) { reportAboutToDie = true; }));
    move = StartRoutine(Movement());
  }
}

void AiController::SetState(AiState newState) {
  state = newState;
  TraceState();
}

void AiController::TraceState() {
  if (static_cast<int>(state) == tracedState_) return;
  tracedState_ = static_cast<int>(state);
  PlayerState* ps = playerState.get();
  const std::string name = ps && !ps->IsBot() ? GameLogic::localPlayer : gameObject()->name();
  MatchTrace::Emit("state", {{"bot", name}, {"state", std::string(EnumName(state))}});
}

void AiController::MoveTo(eng::Vec3 position) {
  eng::NavMeshAgent* a = agent.get();
  if (a && a->enabled() && a->isOnNavMesh()) a->SetDestination(position);
}

void AiController::SetAgentStopped(bool stopped) {
  eng::NavMeshAgent* a = agent.get();
  if (a && a->enabled() && a->isOnNavMesh()) a->SetStopped(stopped);
}

eng::Transform* AiController::GetClosesPlayerInRadius(float radius) const {
  const eng::Vec3 here = Position();
  eng::Transform* best = nullptr;
  float bestDistance = 0.0f;
  for (eng::Collider* c : eng::Physics::OverlapSphere(here, radius)) {
    // Bodies only: a character's body collider sits on its root or on a direct child; its attack area (a
    // trigger hanging under the root too) is not where the character is.
    if (c->isTrigger()) continue;
    PlayerState* ps = GameLogic::currentPlayers.FindByCollider(c->gameObject());
    if (!ps || ps == playerState.get()) continue;
    const float d = glm::distance(here, c->transform()->position());
    if (!best || d < bestDistance) {
      best = ps->transform();
      bestDistance = d;
    }
  }
  return best;
}

float AiController::GetCurrentSpeedPercent() const {
  eng::NavMeshAgent* a = agent.get();
  if (!a || !a->enabled() || a->speed <= 0.0f) return 0.0f;
  return glm::length(a->velocity()) / a->speed;
}

bool AiController::IsOverKillzone() const {
  const eng::Vec3 origin = Position() + eng::Vec3(0.0f, kKillzoneRayHeight, 0.0f);
  // The bot's own colliders (its body, its attack area) are not what it stands over.
  for (const eng::RaycastHit& h : eng::Physics::RaycastAll(origin, eng::Vec3(0.0f, -1.0f, 0.0f))) {
    if (PartOf(h.collider, gameObject())) continue;
    if (!h.collider->gameObject()->CompareTag("Killzone")) return false;
    eng::log::Debug("====== Over killzone");
    return true;
  }
  // Nothing at all below: the bot is over the open void, where it would fall for ever.
  eng::log::Debug("====== Over killzone");
  return true;
}

void AiController::WaitForFall() { navWait_ = StartRoutine(WaitForAIToHitNavmesh()); }

eng::Routine AiController::WaitForAIToHitNavmesh() {
  eng::log::Debug("WAITING FOR NAVMESH");
  if (eng::NavMeshAgent* a = agent.get()) a->SetEnabled(false);
  co_await eng::WaitForSeconds{1.0f};
  if (eng::NavMeshAgent* a = agent.get()) a->SetEnabled(true);
  eng::log::Debug("ENDED WAITING FOR NAVMESH");
}

eng::Routine AiController::Movement() {
  while (state != AiState::Stand) {
    TraceState();
    if (state == AiState::Wander) {
      co_await WanderLeg();
    } else if (state == AiState::Pursue || state == AiState::OnBoardingPursue) {
      co_await PursuitLeg();
    } else if (state == AiState::OnBoarding) {
      co_await EscortLoop();
    } else {
      // Flee and HuntPlayer have no leg: the decision loop lets the frame pass.
      co_await eng::NextFrame{};
    }
  }
  TraceState();
}

eng::Routine AiController::WanderLeg() {
  eng::Vec3 p = AiTarn::GetValidPointInNavMesh();
  while (glm::distance(p, Position()) < kWanderMinDistance) {
    co_await eng::NextFrame{};
    p = AiTarn::GetValidPointInNavMesh();
  }
  MoveTo(p);
  const float deadline = eng::Time::time() + LegTimeLimit(Agent(), Position(), p);
  // Also over when the agent has come to the end of a path that stops short of `p` (a trap's footprint or a gap
  // in the way).
  eng::WaitUntil arrived{[this, p, deadline] {
    const eng::NavMeshAgent* a = Agent();
    const bool stoppedShort = a && a->isOnNavMesh() && !a->hasPath() && !a->pathPending();
    return glm::distance(Position(), p) < kWanderArrivalDistance || stoppedShort || eng::Time::time() >= deadline;
  }};
  co_await std::move(arrived);
  co_await eng::NextFrame{};
}

eng::Routine AiController::PursuitLeg() {
  if (eng::Transform* c = GetClosesPlayerInRadius(kPursuitRadius)) {
    const eng::Vec3 q = c->position();
    MoveTo(q);
    // The leg gives up when its time is over, or at once when the path cannot reach the target: no path (the
    // bot is off the mesh, or the target is off it or on a trap), or one that ends short of it.
    const float deadline = eng::Time::time() + LegTimeLimit(Agent(), Position(), q);
    bool gaveUp = false;
    eng::WaitUntil arrived{[this, q, deadline, &gaveUp] {
      if (glm::distance(Position(), q) < kPursuitArrivalDistance) return true;
      const eng::NavMeshAgent* a = Agent();
      const bool unreachable = !a || !a->isOnNavMesh() || !a->hasPath() ||
                               (!a->pathPending() && glm::distance(a->pathEnd(), q) >= kPursuitArrivalDistance);
      gaveUp = unreachable || eng::Time::time() >= deadline;
      return gaveUp;
    }};
    co_await std::move(arrived);
    // A target it cannot reach: the bot wanders for a leg before it looks again.
    if (gaveUp) co_await WanderLeg();
  }
  co_await eng::NextFrame{};
}

eng::Routine AiController::EscortLoop() {
  eng::Ref<eng::Transform> point;
  for (OBStageRefs* refs : eng::Engine::Get().FindObjectsOfType<OBStageRefs>()) {
    for (const eng::Ref<eng::Transform>& sp : refs->aiSpawnPoints)
      if (sp && glm::distance(sp->position(), Position()) < kEscortPointDistance) {
        point = sp;
        break;
      }
    if (point) break;
  }
  // Without a spawn point to follow the bot stands and looks again next frame.
  if (!point) {
    co_await eng::NextFrame{};
    co_return;
  }
  while (state == AiState::OnBoarding && point) {
    eng::Transform* t = point.get();
    MoveTo(t->position());
    const eng::Vec3 pivot = t->parent() ? t->parent()->position() : t->position();
    t->RotateAround(pivot, eng::Vec3(0.0f, 1.0f, 0.0f), 1.0f);
    co_await eng::NextFrame{};
  }
}

void AiController::OnAttackAreaEnter(eng::Collider* other) {
  if (!other) return;
  if (state == AiState::OnBoardingPursue && other->gameObject()->CompareTag("TutorialAttackZone"))
    isInTutorialAttackZone = true;
  if (!GameLogic::gameRunning || eng::Time::time() < firstSwingAt_) return;
  PlayerState* ps = GameLogic::currentPlayers.FindByCollider(other->gameObject());
  // A bot's own body inside its own attack area is no reason to swing.
  if (!ps || ps == playerState.get()) return;
  if (ps != target.get() && canAttack) {
    target = ps;
    std::erase_if(swings_, [](const eng::RoutineHandle& h) { return !h.running(); });
    swings_.push_back(StartRoutine(AttackRoutine()));
  }
}

void AiController::OnAttackAreaExit(eng::Collider* other) {
  if (!other) return;
  if (state == AiState::OnBoardingPursue && other->gameObject()->CompareTag("TutorialAttackZone"))
    isInTutorialAttackZone = false;
  PlayerState* ps = GameLogic::currentPlayers.FindByCollider(other->gameObject());
  if (ps && ps == target.get()) target = nullptr;
}

eng::Routine AiController::AttackRoutine() {
  if (state == AiState::OnBoardingPursue && !isInTutorialAttackZone) {
    co_await eng::WaitForSeconds{std::max(attackCoolDown, 0.0f)};
    swings_.push_back(StartRoutine(AttackRoutine()));
    co_return;
  }
  co_await eng::WaitForSeconds{std::max(reactionTime, 0.0f)};
  eng::log::Debug("<color=yellow> Attack Enabled: {} </color>", canAttack ? "True" : "False");
  SetAgentStopped(true);
  StopRoutine(move);
  if (eng::Animator* anim = Anim()) anim->SetTrigger("Attack");
  PlayerState* ps = playerState.get();
  if (ps && ps->sfx) PlayClip(ps->vfxAS.get(), ps->sfx->RandomAttack());

  co_await eng::WaitForSeconds{0.08f};
  if (ps && ps->attack) ps->attack->gameObject()->SetActive(true);
  co_await eng::WaitForSeconds{0.2f};
  if (ps && ps->attack) ps->attack->gameObject()->SetActive(false);
  SetAgentStopped(false);
  move = StartRoutine(Movement());

  co_await eng::WaitForSeconds{std::max(attackCoolDown, 0.0f)};
  if (state == AiState::OnBoardingPursue) {
    canAttack = true;
    if (target && isInTutorialAttackZone) swings_.push_back(StartRoutine(AttackRoutine()));
  }
}

void AiController::GetHit(eng::Vec3 direction, PlayerState* player) {
  PlayerState* ps = playerState.get();
  if (!ps || ps->isDisabled || isPaused) return;
  StopRoutine(move);
  if (hit) StopRoutine(hit);
  hit.Reset();

  ps->isHit = true;
  if (eng::NavMeshAgent* a = agent.get()) a->SetEnabled(false);
  ps->attacker = player;
  SetMouth(ps, MouthState::Open);

  if (ps->hitVfx) {
    const eng::Vec3 at = attackCollider ? attackCollider->transform()->position() : Position();
    eng::Instantiate(ps->hitVfx, at, eng::Quat(1, 0, 0, 0));  // the effect removes itself on time
  }
  if (ps->sfx) {
    PlayClip(ps->vfxAS.get(), ps->sfx->RandomHit());
    PlayClip(ps->deathAS.get(), ps->sfx->RandomHit());
  }

  eng::Vec3 dir = direction;
  dir.y = 0.0f;
  gettingHit = true;
  FollowAgent();
  if (eng::RigidBody* body = rBody.get()) {
    body->SetDrag(0.0f);
    body->SetVelocity(eng::Vec3(0.0f));
    body->AddForce(dir, eng::ForceMode::Impulse);
  }
  hit = StartRoutine(HitRoutine(dir));
  if (state == AiState::OnBoarding) SetState(AiState::Wander);
}

eng::Routine AiController::HitRoutine(eng::Vec3 dir) {
  co_await eng::NextFrame{};
  co_await eng::NextFrame{};
  if (reportAboutToDie) PredictKill(dir);
  co_await eng::WaitForSeconds{0.15f};
  eng::WaitUntil resting{[this] { return !rBody || glm::length(rBody->velocity()) == 0.0f; }};
  co_await std::move(resting);
  PlayerState* ps = playerState.get();
  if (!ps || ps->isDisabled) co_return;
  const float speed = rBody ? glm::length(rBody->velocity()) : 0.0f;
  if (speed == 0.0f && !isPaused && hit) RestartAi();
}

void AiController::PublishAboutToDie(float travelTime) {
  GameEvents::Publish(GameEvents::LastKillAboutToHappen{playerState, travelTime});
}

void AiController::PredictKill(eng::Vec3 dir) {
  PlayerState* ps = playerState.get();
  eng::RigidBody* body = rBody.get();
  if (!ps || !body || glm::length(dir) <= 0.0f) return;
  const float s = ps->charCollider ? ps->charCollider->lossyScale().x : transform()->lossyScale().x;
  const float m = body->mass() > 0.0f ? body->mass() : 1.0f;
  const eng::Vec3 n = glm::normalize(dir);
  const eng::Vec3 here = Position();
  const float speed = glm::length(body->velocity());
  auto travel = [speed](float distance) { return speed > 0.0f ? distance / speed : 0.0f; };

  const eng::Vec3 origin = here + eng::Vec3(0.0f, s / 1.5f, 0.0f);
  const float castDistance = glm::length((dir - n * 5.0f) / m);
  std::optional<eng::RaycastHit> found = eng::Physics::SphereCast(origin, 0.5f * s, n, castDistance);
  // The sweep starts inside the bot: when it reports the bot itself, look past the bot's own layer.
  if (found && PartOf(found->collider, gameObject()))
    found = eng::Physics::SphereCast(origin, 0.5f * s, n, castDistance,
                                     eng::layers::kDefaultRaycast & ~eng::layers::Bit(gameObject()->layer()));
  if (found) {
    eng::GameObject* obj = found->collider->gameObject();
    const float t = travel(Horizontal(here, found->point));
    // Blades, knives, paws, hammers, presses and lasers keep their collider on a child of the trap's object.
    if (obj->GetComponentInParent<Trap>() || obj->GetComponentInParent<Burn>()) PublishAboutToDie(t);
    return;
  }
  const eng::Vec3 o = (dir - n * 5.8f) / m;
  if (!eng::NavMesh::SamplePosition(here + o, kLandingMeshDistance, eng::navarea::kAllAreas))
    PublishAboutToDie(travel(glm::length(o)));
}

void AiController::RestartAi() {
  PlayerState* ps = playerState.get();
  if (!ps) return;
  ps->isHit = false;
  SetMouth(ps, MouthState::Closed);
  if (eng::RigidBody* body = rBody.get()) {
    body->SetVelocity(eng::Vec3(0.0f));
    body->Sleep();
  }
  // A knockback that ends over the void is the hitter's kill: the attacker stays set for this death and is
  // cleared only when the bot is back on its feet.
  if (IsOverKillzone()) {
    ps->DisablePlayer(DeathCause::Fall, attackCollider.get(), KillEffect::fall, transform()->root()->gameObject());
    return;
  }
  ps->attacker = nullptr;
  gettingHit = false;
  if (eng::NavMeshAgent* a = agent.get()) a->SetEnabled(true);
  if (!isPaused) move = StartRoutine(Movement());
}

void AiController::PauseAi() {
  SetAgentStopped(true);
  canAttack = false;
  isPaused = true;
  if (eng::Animator* anim = Anim()) anim->Play("Movement");
  if (PlayerState* ps = playerState.get(); ps && ps->attack) ps->attack->gameObject()->SetActive(false);
  StopAllRoutines();
}

void AiController::StartAi() {
  SetAgentStopped(false);
  if (eng::Animator* anim = Anim()) anim->Play("Movement");
  canAttack = true;
  isPaused = false;
  Init();
}
