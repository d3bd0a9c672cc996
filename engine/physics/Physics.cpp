/*
 * Runs ray, sweep and overlap queries on the Bullet world and turns what Bullet reports into
 * RaycastHits and Collider pointers. Rays and sweeps first go through Prepare, which checks the
 * input and yields a unit direction and a capped distance, then through QueryWorld, which flushes
 * the world; a failure in either gives an empty result. Bullet then calls back into a collector,
 * which resolves each reported object to a collider and keeps it if the world accepts it for the
 * layer mask and trigger setting. RaycastEach runs the broadphase and exact tests itself, so that
 * its visitor can end the query early.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <limits>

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

// Cap on query distances: an infinite maxDistance becomes 1e6, which keeps the end point origin +
// dir * maxDistance finite.
constexpr float kFar = 1e6f;

// Validates a query's direction and distance; on bad input logs and returns false.
bool Prepare(const char* what, const Vec3& origin, const Vec3& dir, float& maxDistance, Vec3& unit) {
  // NaN is tested by name because it would pass the negative check below; infinity is let through
  // and capped at the end.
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
  // The direction need not be normalised: (0, 0, 5) becomes (0, 0, 1), and maxDistance stays in
  // world units rather than multiples of the given vector.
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

// Collects ray hits in one of two modes. With `all` unset, each accepted hit lowers
// m_closestHitFraction and `best` ends as the nearest. With `all` set, the fraction is left alone,
// so Bullet goes on reporting hits at any distance and `hits` receives them unsorted.
struct RayCollector : btCollisionWorld::RayResultCallback {
  RayCollector(PhysicsWorld& w, const btVector3& from, const btVector3& to, uint32_t mask, QueryTriggerInteraction q,
               bool all, const QueryFilter* filter = nullptr)
      : world(w), from(from), to(to), mask(mask), triggers(q), all(all), filter(filter) {}
  // Layers and triggers are judged per collider in addSingleResult: a body's proxy carries only its own layer.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    // Replaces Bullet's own group and mask test; a null filter lets every object through to the
    // exact test.
    return !filter || !world.Excludes(static_cast<const btCollisionObject*>(proxy->m_clientObject), *filter);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    // Compound children report their index; triangle meshes report a triangle, which Resolve ignores.
    Collider* c = world.Resolve(r.m_collisionObject, child);
    // Returning the unchanged fraction discards the hit, so the ray passes through a rejected
    // collider and can still find one behind it.
    if (!world.Accepts(c, mask, triggers)) return m_closestHitFraction;
    btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    RaycastHit h;
    h.collider = c;
    h.point = FromBt(from.lerp(to, r.m_hitFraction));
    h.normal = FromBt(normal.normalized());
    // The fraction runs from 0 at `from` to 1 at `to`: on a ray 10 long, 0.25 gives a distance of
    // 2.5.
    h.distance = (to - from).length() * r.m_hitFraction;
    if (all) {
      hits.push_back(h);
      return m_closestHitFraction;  // keep going
    }
    // Bullet skips whatever lies beyond this fraction, so a later accepted hit can only be nearer
    // and may overwrite `best`.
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

// Keeps the nearest accepted hit of a moving convex shape, by the same lowering of the fraction as
// RayCollector in its nearest-hit mode.
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
  SweepCollector(PhysicsWorld& w, const btVector3& from, const btVector3& to, uint32_t mask, QueryTriggerInteraction q)
      : world(w), from(from), to(to), mask(mask), triggers(q) {}
  // Lets every object through, since layers and triggers are judged per collider once a hit is
  // resolved.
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
    // Bullet's sweep fills this in world space despite the field's name, so it needs no transform.
    h.point = FromBt(r.m_hitPointLocal);
    h.normal = FromBt(n.normalized());
    // This is how far the shape's origin travels, not the distance to the hit point: a sphere of
    // radius 1 moving from x = 0 to a wall at x = 5 gets about 4, while the point lies at x = 5.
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
  // Both poses share one rotation, so the shape slides along the path without turning.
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
  // An empty filter is passed on as null, which spares a call to Excludes for each object.
  const bool narrowed = filter.triggersOnly || filter.skip;
  RayCollector cb(*w, from, to, layerMask, triggers, true, narrowed ? &filter : nullptr);
  w->bullet()->rayTest(from, to, cb);
  // Bullet reports hits in the order it walks the objects, not by distance.
  std::sort(cb.hits.begin(), cb.hits.end(), [](auto& a, auto& b) { return a.distance < b.distance; });
  return cb.hits;
}

namespace {

// The broadphase's walk along a ray, set up as Bullet's own ray test sets it up, recording the objects whose
// bounds the ray crosses (in the walk's order) instead of testing them at once.
struct CandidateWalk : btBroadphaseRayCallback {
  // Zero components get a huge inverse instead of a division by zero, and the signs tell the box
  // test which corner is the near one on each axis. As dir has unit length, m_lambda_max is the
  // length of the ray.
  CandidateWalk(const btVector3& from, const btVector3& to) {
    btVector3 dir = to - from;
    dir.normalize();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0.0;
    }
    m_lambda_max = dir.dot(to - from);
  }
  bool process(const btBroadphaseProxy* proxy) override {
    found.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
  std::vector<const btCollisionObject*> found;
};

// Where along the ray (as a distance from `from`) the ray first enters the box. The broadphase found the ray
// crossing it, so a box this test misses by rounding counts as entered at once (tested first).
float EntryDistance(const btVector3& from, const btVector3& unit, float length, const btVector3& lo,
                    const btVector3& hi) {
  // Intersects the ray's range [0, length] with its range inside the box on each axis. With a ray
  // along +x from x = 0, 10 long, and a box spanning x 2 to 4 around it, the result is 2; a start
  // inside the box gives 0.
  float enter = 0, leave = length;
  for (int i = 0; i < 3; ++i) {
    if (unit[i] == 0) {
      if (from[i] < lo[i] || from[i] > hi[i]) return 0;
      continue;
    }
    float a = (lo[i] - from[i]) / unit[i], b = (hi[i] - from[i]) / unit[i];
    // A negative direction meets the high face first, so the two distances trade places.
    if (a > b) std::swap(a, b);
    enter = std::max(enter, a);
    leave = std::min(leave, b);
  }
  return enter <= leave ? enter : 0;
}

}  // namespace

// Tests objects in the order the ray enters their bounds and holds back each hit until no untested
// object can have a nearer one. Say A is entered at 2 and B at 5, and A gives hits at 3 and 6: 3
// is handed out before B is tested, while 6 waits because B might be hit at 5.5. If the visitor
// stops at 3, B is never tested. The candidates keep raw object pointers across calls to `visit`,
// so those objects must stay alive until the query returns.
void Physics::RaycastEach(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                          QueryTriggerInteraction triggers, const QueryFilter& filter,
                          const std::function<bool(const RaycastHit&)>& visit) {
  Vec3 dir;
  if (!Prepare("RaycastEach", origin, direction, maxDistance, dir)) return;
  PhysicsWorld* w = QueryWorld();
  if (!w) return;
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * maxDistance);
  const bool narrowed = filter.triggersOnly || filter.skip;
  RayCollector cb(*w, from, to, layerMask, triggers, true, narrowed ? &filter : nullptr);
  CandidateWalk walk(from, to);
  w->bullet()->getBroadphase()->rayTest(from, to, walk);

  // Candidates nearest bounds first. A hit lies inside its object's bounds, which the broadphase keeps a contact
  // margin wider than the shape; the slack covers the rounding of the entry distance.
  constexpr float kSlack = 1e-3f;
  const btVector3 unit = ToBt(dir);
  const float length = (to - from).length();
  struct Candidate {
    float enter;
    size_t walked;  // place in the broadphase's walk
    const btCollisionObject* object;
  };
  std::vector<Candidate> candidates;
  candidates.reserve(walk.found.size());
  for (size_t i = 0; i < walk.found.size(); ++i) {
    const btCollisionObject* o = walk.found[i];
    const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    // The walk records objects unfiltered, so the filter is applied here by hand, before the exact
    // test.
    if (!cb.needsCollision(const_cast<btBroadphaseProxy*>(proxy))) continue;
    const float enter = EntryDistance(from, unit, length, proxy->m_aabbMin, proxy->m_aabbMax);
    // Entering slightly early only delays handing out a hit; entering late could let a farther hit
    // go out ahead of a nearer one.
    candidates.push_back({enter - kSlack, i, o});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.enter < b.enter; });

  // Hits found but not handed out yet, ordered by distance and then by where RaycastAll would have found them.
  struct Pending {
    RaycastHit hit;
    // Tie-breakers for equal distances: the object's place in the broadphase walk, then the hit's
    // place among that object's own hits.
    size_t walked, order;
  };
  std::vector<Pending> pending;
  auto earlier = [](const Pending& a, const Pending& b) {
    if (a.hit.distance != b.hit.distance) return a.hit.distance < b.hit.distance;
    if (a.walked != b.walked) return a.walked < b.walked;
    return a.order < b.order;
  };
  // Hands out the pending hits nearer than `limit`; false once the visitor stopped.
  auto flush = [&](float limit) {
    std::sort(pending.begin(), pending.end(), earlier);
    size_t n = 0;
    // The comparison is strict so that a hit exactly at `limit` waits: the next candidate may have
    // one at the same distance that comes first by walk order.
    for (; n < pending.size() && pending[n].hit.distance < limit; ++n)
      if (!visit(pending[n].hit)) return false;
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n));
    return true;
  };
  btTransform fromT, toT;
  fromT.setIdentity();
  fromT.setOrigin(from);
  toT.setIdentity();
  toT.setOrigin(to);
  for (const Candidate& c : candidates) {
    if (!pending.empty() && !flush(c.enter)) return;
    const size_t before = cb.hits.size();
    // Appends this object's hits to cb.hits. The collector is in its `all` mode, so hits from
    // earlier objects do not shorten the ray for this one.
    btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(c.object), c.object->getCollisionShape(),
                                    c.object->getWorldTransform(), cb);
    for (size_t k = before; k < cb.hits.size(); ++k) pending.push_back({cb.hits[k], c.walked, k - before});
  }
  // No candidates are left to compete, so everything still pending goes out, in order.
  flush(std::numeric_limits<float>::infinity());
}

std::optional<RaycastHit> Physics::SphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                              float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers) {
  // Written as !(radius > 0) so that NaN is refused as well.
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
  // Unlike SphereCast, a radius of 0 is accepted here, and is raised to 1e-4 below to give Bullet
  // a sphere with some size.
  if (!IsFinite(position) || !(radius >= 0) || !std::isfinite(radius)) {
    log::Warn("physics: OverlapSphere with radius {} finds nothing", radius);
    return {};
  }
  PhysicsWorld* w = QueryWorld();
  if (!w) return {};
  btSphereShape s(std::max(radius, 1e-4f));
  // The probe is never added to the world; it and its shape only need to live until contactTest
  // returns.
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
      // Bullet also reports points where the shapes are merely close, with a positive distance;
      // touching (0) and overlapping (negative) ones count.
      if (cp.getDistance() > 0) return 0;
      // The probe may arrive on either side of the pair, so the other side and its child index are
      // picked together.
      bool probeIsA = a->getCollisionObject() == probe;
      const btCollisionObjectWrapper* other = probeIsA ? b : a;
      int index = probeIsA ? indexB : indexA;
      // Compound children arrive as their own wrapper with the child index.
      Collider* c = world->Resolve(other->getCollisionObject(), index);
      // One collider can produce several contact points, hence the search that keeps it in the
      // list once.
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
  // Without a world this answers a fixed default instead of failing.
  return w ? w->gravity() : Vec3(0, -9.81f, 0);
}

// The setters go through Instance, while the getters use Find and handle a null world themselves.
void Physics::SetGravity(const Vec3& g) { PhysicsWorld::Instance().SetGravity(g); }

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  PhysicsWorld::Instance().IgnoreLayerCollision(a, b, ignore);
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
  PhysicsWorld* w = PhysicsWorld::Find();
  // With no world, no pair of layers counts as ignored.
  return w && w->GetIgnoreLayerCollision(a, b);
}

}  // namespace eng
