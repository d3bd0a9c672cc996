#include "engine/navigation/NavMeshAgent.h"

#include <bit>

#include "DetourCrowd.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/navigation/NavMeshData.h"
#include "engine/navigation/NavigationWorld.h"

namespace eng {

namespace {

dtCrowdAgentParams ParamsOf(const NavMeshAgent& a, NavMeshData& mesh) {
  dtCrowdAgentParams p{};
  p.radius = std::max(0.01f, a.radius);
  p.height = std::max(0.01f, a.height);
  p.maxAcceleration = std::max(0.0f, a.acceleration);
  p.maxSpeed = std::max(0.0f, a.speed);
  p.collisionQueryRange = p.radius * 12;
  p.pathOptimizationRange = p.radius * 30;
  p.separationWeight = 2;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  p.obstacleAvoidanceType = 3;
  const uint32_t walks = a.areaMask == navarea::kAllAreas ? a.areaMask : a.areaMask | navarea::kDetachedFlag;
  p.queryFilterType = static_cast<unsigned char>(mesh.CrowdFilter(walks));
  // The crowd's visibility shortcut tests only whether polygons may be walked, not what they cost: it would cut
  // straight across a costly area the path went around.
  for (int area = 0; area < navarea::kCount; ++area)
    if ((a.areaMask & (1u << area)) && NavMesh::GetAreaCost(area) != 1.0f) p.updateFlags &= ~DT_CROWD_OPTIMIZE_VIS;
  return p;
}

// How far from the mesh an agent may be and still be placed on it.
Vec3 PlacementExtents(const NavMeshAgent& a) {
  float r = std::max(0.3f, a.radius);
  return Vec3(r, std::max(0.5f, a.height * 0.5f), r);
}

}  // namespace

void NavMeshAgent::OnEnable() { NavigationWorld::Instance().AddAgent(*this); }

void NavMeshAgent::OnDisable() {
  if (NavigationWorld* w = NavigationWorld::Find()) w->RemoveAgent(*this);
}

bool NavMeshAgent::Place(const Vec3& p) {
  Leave();
  NavigationWorld* w = NavigationWorld::Find();
  if (!w || !IsFinite(p)) return false;
  Vec3 at;
  const NavMeshData* mesh = w->Locate(p - Vec3(0, baseOffset, 0), PlacementExtents(*this), navarea::kAllAreas, at);
  if (!mesh) return false;
  Join(mesh, at);
  return isOnNavMesh();
}

namespace {
// How far other code may move an agent's object in one frame for the agent to follow along the mesh, and how
// close to the object the mesh must bring it (across; the height is the mesh's own).
constexpr float kNavMeshAgentFollowReach = 1.0f;
constexpr float kNavMeshAgentFollowSlack = 1e-3f;
}  // namespace

bool NavMeshAgent::Follow(const Vec3& p) {
  if (!mesh_ || index_ < 0 || !IsFinite(p)) return false;
  dtCrowd* crowd = mesh_->crowd();
  dtCrowdAgent* ag = crowd->getEditableAgent(index_);
  if (!ag || ag->state != DT_CROWDAGENT_STATE_WALKING) return false;
  const Vec3 want = p - Vec3(0, baseOffset, 0);
  const Vec3 from(ag->npos[0], ag->npos[1], ag->npos[2]);
  if (glm::length(Vec3(want.x - from.x, 0, want.z - from.z)) > kNavMeshAgentFollowReach) return false;
  // The corridor slides along the surface from where the agent is, so a move into a wall or off an edge stops
  // short of the object: then it is not followed.
  const dtQueryFilter* filter = crowd->getFilter(ag->params.queryFilterType);
  const float target[3] = {want.x, want.y, want.z};
  if (!ag->corridor.movePosition(target, mesh_->query(), filter)) return false;
  const float* got = ag->corridor.getPos();
  if (glm::length(Vec3(got[0] - want.x, 0, got[2] - want.z)) > kNavMeshAgentFollowSlack) {
    // Put the corridor back where the agent stood; Place takes it from here.
    ag->corridor.movePosition(ag->npos, mesh_->query(), filter);
    return false;
  }
  ag->npos[0] = got[0];
  ag->npos[1] = got[1];
  ag->npos[2] = got[2];
  writtenVersion_ = transform()->version();
  writtenPosition_ = transform()->position();
  return true;
}

void NavMeshAgent::Join(const NavMeshData* mesh, const Vec3& at) {
  auto* m = const_cast<NavMeshData*>(mesh);
  dtCrowdAgentParams params = ParamsOf(*this, *m);
  int idx = m->crowd()->addAgent(&at.x, &params);
  if (idx < 0) {
    log::Warn("navigation: crowd is full; agent '{}' is off the mesh", name());
    return;
  }
  mesh_ = m;
  index_ = idx;
  pushed_ = {};  // a new crowd agent: its parameters are set again on the next frame
  writtenVersion_ = transform()->version();
  writtenPosition_ = transform()->position();
  if (hasDestination_ && !stopped_) Request();
}

void NavMeshAgent::Leave() {
  if (mesh_ && index_ >= 0) mesh_->crowd()->removeAgent(index_);
  mesh_ = nullptr;
  index_ = -1;
  moving_ = false;
  pushed_ = {};
}

NavMeshAgent::ParamsKey NavMeshAgent::CurrentParamsKey() const {
  ParamsKey k;
  k.speed = std::bit_cast<uint32_t>(speed);
  k.acceleration = std::bit_cast<uint32_t>(acceleration);
  k.radius = std::bit_cast<uint32_t>(radius);
  k.height = std::bit_cast<uint32_t>(height);
  k.areaMask = areaMask;
  k.costs = NavMesh::AreaCostsVersion();
  k.mesh = mesh_;
  k.index = index_;
  return k;
}

void NavMeshAgent::PushParams() {
  // The parameters (and the crowd filter of the agent's mask, which they set up) come from the settings, the mask
  // and the area costs only: unchanged, the crowd already has them.
  const ParamsKey key = CurrentParamsKey();
  if (key == pushed_) return;
  dtCrowdAgentParams params = ParamsOf(*this, *mesh_);
  mesh_->crowd()->updateAgentParameters(index_, &params);
  pushed_ = key;
}

bool NavMeshAgent::Request() {
  Vec3 ext = PlacementExtents(*this) * 4.0f;
  Vec3 at;
  uint64_t ref = 0;
  if (!mesh_->Nearest(destination_, ext, areaMask, at, ref)) return false;
  destination_ = at;
  moving_ = mesh_->crowd()->requestMoveTarget(index_, static_cast<dtPolyRef>(ref), &at.x);
  return moving_;
}

bool NavMeshAgent::SetDestination(const Vec3& target) {
  if (!IsFinite(target)) {
    log::Warn("navigation: agent '{}' ignores a non-finite destination", name());
    return false;
  }
  if (!isOnNavMesh()) {
    log::Warn("navigation: SetDestination on agent '{}' that is not on a navigation mesh", name());
    return false;
  }
  Vec3 previous = destination_;
  destination_ = target;
  hasDestination_ = true;
  if (stopped_) return true;
  if (!Request()) {
    destination_ = previous;
    return false;
  }
  return true;
}

void NavMeshAgent::SetStopped(bool stopped) {
  if (stopped == stopped_) return;
  stopped_ = stopped;
  if (!isOnNavMesh()) return;
  if (stopped) {
    mesh_->crowd()->resetMoveTarget(index_);
    moving_ = false;
  } else if (hasDestination_) {
    Request();
  }
}

void NavMeshAgent::ResetPath() {
  hasDestination_ = false;
  moving_ = false;
  if (isOnNavMesh()) mesh_->crowd()->resetMoveTarget(index_);
}

Vec3 NavMeshAgent::velocity() const {
  if (!isOnNavMesh()) return Vec3(0);
  const float* v = mesh_->crowd()->getAgent(index_)->vel;
  return Vec3(v[0], v[1], v[2]);
}

Vec3 NavMeshAgent::nextPosition() const {
  if (!isOnNavMesh()) return transform()->position();
  const float* p = mesh_->crowd()->getAgent(index_)->npos;
  return Vec3(p[0], p[1] + baseOffset, p[2]);
}

bool NavMeshAgent::pathPending() const {
  if (!isOnNavMesh() || !moving_) return false;
  const unsigned char s = mesh_->crowd()->getAgent(index_)->targetState;
  return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

Vec3 NavMeshAgent::pathEnd() const {
  if (!isOnNavMesh() || !moving_ || pathPending()) return destination_;
  const dtCrowdAgent* ag = mesh_->crowd()->getAgent(index_);
  if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return destination_;
  const float* t = ag->corridor.getTarget();
  return Vec3(t[0], t[1], t[2]);
}

float NavMeshAgent::remainingDistance() const {
  if (!isOnNavMesh() || !hasDestination_) return 0;
  const dtCrowdAgent* ag = mesh_->crowd()->getAgent(index_);
  Vec3 at(ag->npos[0], ag->npos[1], ag->npos[2]);
  if (ag->ncorners == 0) return Distance(at, destination_);
  // The crowd keeps only the next few corners; past them, count the straight line to the goal.
  float d = 0;
  Vec3 prev = at;
  for (int i = 0; i < ag->ncorners; ++i) {
    Vec3 c(ag->cornerVerts[3 * i], ag->cornerVerts[3 * i + 1], ag->cornerVerts[3 * i + 2]);
    d += Distance(prev, c);
    prev = c;
  }
  if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) d += Distance(prev, destination_);
  return d;
}

bool NavMeshAgent::Warp(const Vec3& p) {
  if (!isActiveAndEnabled()) {
    transform()->SetPosition(p);
    return false;
  }
  if (!Place(p)) {
    log::Warn("navigation: agent '{}' cannot warp to ({}, {}, {}): no mesh there", name(), p.x, p.y, p.z);
    return false;
  }
  if (updatePosition) transform()->SetPosition(nextPosition());
  writtenVersion_ = transform()->version();
  writtenPosition_ = transform()->position();
  return true;
}

void NavMeshAgent::AfterCrowdUpdate(float dt) {
  const dtCrowdAgent* ag = mesh_->crowd()->getAgent(index_);
  Transform* t = transform();
  if (moving_ && hasDestination_ && remainingDistance() <= std::max(stoppingDistance, 0.01f)) {
    mesh_->crowd()->resetMoveTarget(index_);
    moving_ = false;
  }
  if (updatePosition) {
    Vec3 p(ag->npos[0], ag->npos[1] + baseOffset, ag->npos[2]);
    if (IsFinite(p)) t->SetPosition(p);
  }
  if (updateRotation) {
    Vec3 v(ag->vel[0], 0, ag->vel[2]);
    if (glm::length(v) > 0.1f) t->SetRotation(RotateTowards(t->rotation(), LookRotation(v), angularSpeed * dt));
  }
  writtenVersion_ = t->version();
  writtenPosition_ = t->position();
}

}  // namespace eng
