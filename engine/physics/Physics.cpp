#include "engine/physics/Physics.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace eng {

using namespace bt;

RigidBody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
GameObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }

namespace {

constexpr float kFar = 1e6f;

// Validates a query's direction and distance; on bad input logs and returns false.
bool Prepare(const char* what, const Vec3& origin, const Vec3& dir, float& maxDistance, Vec3& unit) {
  if (!IsFinite(origin) || !IsFinite(dir) || std::isnan(maxDistance)) {
    log::Warn("physics: {} with non-finite input finds nothing", what);
    return false;
  }
  if (maxDistance < 0) {
    log::Warn("physics: {} with negative distance {} finds nothing", what, maxDistance);
    return false;
  }
  float len = glm::length(dir);
  if (len < 1e-8f) {
    log::Warn("physics: {} with a zero direction finds nothing", what);
    return false;
  }
  unit = dir / len;
  maxDistance = std::min(maxDistance, kFar);
  return true;
}

// Which side of the world a query runs on, or nullptr when there is none.
PhysicsWorld* QueryWorld() {
  PhysicsWorld* w = PhysicsWorld::Find();
  if (w) w->Flush();
  return w;
}

struct RayCollector : btCollisionWorld::RayResultCallback {
  RayCollector(PhysicsWorld& w, const btVector3& from, const btVector3& to, uint32_t mask, QueryTriggerInteraction q,
               bool all, const QueryFilter* filter = nullptr)
      : world(w), from(from), to(to), mask(mask), triggers(q), all(all), filter(filter) {}
  // Layers and triggers are judged per collider in addSingleResult: a body's proxy carries only its own layer.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return !filter || !world.Excludes(static_cast<const btCollisionObject*>(proxy->m_clientObject), *filter);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    // Compound children report their index; triangle meshes report a triangle, which Resolve ignores.
    Collider* c = world.Resolve(r.m_collisionObject, child);
    if (!world.Accepts(c, mask, triggers)) return m_closestHitFraction;
    btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    RaycastHit h;
    h.collider = c;
    h.point = FromBt(from.lerp(to, r.m_hitFraction));
    h.normal = FromBt(normal.normalized());
    h.distance = (to - from).length() * r.m_hitFraction;
    if (all) {
      hits.push_back(h);
      return m_closestHitFraction;  // keep going
    }
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    best = h;
    return r.m_hitFraction;
  }
  PhysicsWorld& world;
  btVector3 from, to;
  uint32_t mask;
  QueryTriggerInteraction triggers;
  bool all;
  const QueryFilter* filter;
  std::optional<RaycastHit> best;
  std::vector<RaycastHit> hits;
};

struct SweepCollector : btCollisionWorld::ConvexResultCallback {
  SweepCollector(PhysicsWorld& w, const btVector3& from, const btVector3& to, uint32_t mask, QueryTriggerInteraction q)
      : world(w), from(from), to(to), mask(mask), triggers(q) {}
  bool needsCollision(btBroadphaseProxy*) const override { return true; }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = world.Resolve(r.m_hitCollisionObject, child);
    if (!world.Accepts(c, mask, triggers)) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    m_closestHitFraction = r.m_hitFraction;
    RaycastHit h;
    h.collider = c;
    h.point = FromBt(r.m_hitPointLocal);
    h.normal = FromBt(n.normalized());
    h.distance = (to - from).length() * r.m_hitFraction;
    best = h;
    return r.m_hitFraction;
  }
  PhysicsWorld& world;
  btVector3 from, to;
  uint32_t mask;
  QueryTriggerInteraction triggers;
  std::optional<RaycastHit> best;
};

std::optional<RaycastHit> Sweep(const char* what, const btConvexShape& shape, const Vec3& origin, const Quat& rot,
                                const Vec3& direction, float maxDistance, uint32_t mask, QueryTriggerInteraction q) {
  Vec3 dir;
  if (!Prepare(what, origin, direction, maxDistance, dir)) return std::nullopt;
  PhysicsWorld* w = QueryWorld();
  if (!w) return std::nullopt;
  btTransform from = Pose(origin, rot), to = Pose(origin + dir * maxDistance, rot);
  SweepCollector cb(*w, from.getOrigin(), to.getOrigin(), mask, q);
  w->bullet()->convexSweepTest(&shape, from, to, cb);
  return cb.best;
}

}  // namespace

std::optional<RaycastHit> Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                           uint32_t layerMask, QueryTriggerInteraction triggers) {
  Vec3 dir;
  if (!Prepare("Raycast", origin, direction, maxDistance, dir)) return std::nullopt;
  PhysicsWorld* w = QueryWorld();
  if (!w) return std::nullopt;
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * maxDistance);
  RayCollector cb(*w, from, to, layerMask, triggers, false);
  w->bullet()->rayTest(from, to, cb);
  return cb.best;
}

std::vector<RaycastHit> Physics::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            uint32_t layerMask, QueryTriggerInteraction triggers) {
  return RaycastAll(origin, direction, maxDistance, layerMask, triggers, QueryFilter{});
}

std::vector<RaycastHit> Physics::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            uint32_t layerMask, QueryTriggerInteraction triggers,
                                            const QueryFilter& filter) {
  Vec3 dir;
  if (!Prepare("RaycastAll", origin, direction, maxDistance, dir)) return {};
  PhysicsWorld* w = QueryWorld();
  if (!w) return {};
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * maxDistance);
  const bool narrowed = filter.triggersOnly || filter.skip;
  RayCollector cb(*w, from, to, layerMask, triggers, true, narrowed ? &filter : nullptr);
  w->bullet()->rayTest(from, to, cb);
  std::sort(cb.hits.begin(), cb.hits.end(), [](auto& a, auto& b) { return a.distance < b.distance; });
  return cb.hits;
}

std::optional<RaycastHit> Physics::SphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                              float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers) {
  if (!(radius > 0) || !std::isfinite(radius)) {
    log::Warn("physics: SphereCast with radius {} finds nothing", radius);
    return std::nullopt;
  }
  btSphereShape s(radius);
  return Sweep("SphereCast", s, origin, Identity(), direction, maxDistance, layerMask, triggers);
}

std::optional<RaycastHit> Physics::BoxCast(const Vec3& center, const Vec3& halfExtents, const Vec3& direction,
                                           const Quat& orientation, float maxDistance, uint32_t layerMask,
                                           QueryTriggerInteraction triggers) {
  if (!IsFinite(halfExtents) || halfExtents.x <= 0 || halfExtents.y <= 0 || halfExtents.z <= 0 ||
      !IsFinite(orientation)) {
    log::Warn("physics: BoxCast with half extents ({}, {}, {}) finds nothing", halfExtents.x, halfExtents.y,
              halfExtents.z);
    return std::nullopt;
  }
  btBoxShape b(ToBt(halfExtents));
  return Sweep("BoxCast", b, center, glm::normalize(orientation), direction, maxDistance, layerMask, triggers);
}

std::vector<Collider*> Physics::OverlapSphere(const Vec3& position, float radius, uint32_t layerMask,
                                              QueryTriggerInteraction triggers) {
  return OverlapSphere(position, radius, layerMask, triggers, QueryFilter{});
}

std::vector<Collider*> Physics::OverlapSphere(const Vec3& position, float radius, uint32_t layerMask,
                                              QueryTriggerInteraction triggers, const QueryFilter& filter) {
  if (!IsFinite(position) || !(radius >= 0) || !std::isfinite(radius)) {
    log::Warn("physics: OverlapSphere with radius {} finds nothing", radius);
    return {};
  }
  PhysicsWorld* w = QueryWorld();
  if (!w) return {};
  btSphereShape s(std::max(radius, 1e-4f));
  btCollisionObject probe;
  probe.setCollisionShape(&s);
  probe.setWorldTransform(Pose(position, Identity()));
  struct Collector : btCollisionWorld::ContactResultCallback {
    PhysicsWorld* world;
    uint32_t mask;
    QueryTriggerInteraction q;
    const btCollisionObject* probe;
    const QueryFilter* filter;
    std::vector<Collider*> found;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return !filter || !world->Excludes(static_cast<const btCollisionObject*>(proxy->m_clientObject), *filter);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int indexA,
                             const btCollisionObjectWrapper* b, int, int indexB) override {
      if (cp.getDistance() > 0) return 0;
      bool probeIsA = a->getCollisionObject() == probe;
      const btCollisionObjectWrapper* other = probeIsA ? b : a;
      int index = probeIsA ? indexB : indexA;
      // Compound children arrive as their own wrapper with the child index.
      Collider* c = world->Resolve(other->getCollisionObject(), index);
      if (world->Accepts(c, mask, q) && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
      return 0;
    }
  } cb;
  cb.world = w;
  cb.mask = layerMask;
  cb.q = triggers;
  cb.probe = &probe;
  cb.filter = filter.triggersOnly || filter.skip ? &filter : nullptr;
  w->bullet()->contactTest(&probe, cb);
  return cb.found;
}

Vec3 Physics::gravity() {
  PhysicsWorld* w = PhysicsWorld::Find();
  return w ? w->gravity() : Vec3(0, -9.81f, 0);
}

void Physics::SetGravity(const Vec3& g) { PhysicsWorld::Instance().SetGravity(g); }

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  PhysicsWorld::Instance().IgnoreLayerCollision(a, b, ignore);
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
  PhysicsWorld* w = PhysicsWorld::Find();
  return w && w->GetIgnoreLayerCollision(a, b);
}

}  // namespace eng
