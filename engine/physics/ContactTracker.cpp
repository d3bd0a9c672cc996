#include "engine/physics/ContactTracker.h"

#include <algorithm>
#include <optional>
#include <span>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace eng {

using namespace bt;

namespace {

RigidBody* BodyOf(const btCollisionObject* o) {
  return (o->getUserIndex3() & kBody) ? static_cast<RigidBody*>(o->getUserPointer()) : nullptr;
}

bool Deliverable(GameObject* go) { return go && !go->destroyed() && go->activeInHierarchy(); }

}  // namespace

ColliderHandle ColliderHandle::Of(const Collider& c) { return {c.slot_, c.generation_}; }

void ContactTracker::Collect(btDispatcher& dispatcher) {
  auto& contacts = contacts_;
  auto& cur = current_;
  contacts.clear();
  cur.clear();
  btDispatcher* d = &dispatcher;
  const int n = d->getNumManifolds();
  btPersistentManifold** manifolds = d->getInternalManifoldPointer();  // one call, not one per manifold
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = manifolds[i];
    int np = m->getNumContacts();
    if (np == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    const RigidBody* b0 = BodyOf(o0);
    const RigidBody* b1 = BodyOf(o1);
    // Without compound shapes every point of a manifold belongs to the same two colliders: resolve them once.
    const bool perPoint = (b0 && b0->compound_) || (b1 && b1->compound_);
    for (int k = 0; k < (perPoint ? np : 1); ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      Collider* a = world_.Resolve(o0, pt.m_index0);
      Collider* b = world_.Resolve(o1, pt.m_index1);
      if (!a || !b || a == b) continue;
      RawContact rc{{ColliderHandle::Of(*a), ColliderHandle::Of(*b), a->isTrigger() || b->isTrigger()},
                    m,
                    perPoint ? k : -1,
                    false,
                    false};
      if (rc.pair.b < rc.pair.a) {
        std::swap(rc.pair.a, rc.pair.b);
        rc.flip = true;
      }
      if (perPoint) {
        rc.touching = pt.getDistance() <= 0;
      } else {
        for (int q = 0; q < np && !rc.touching; ++q) rc.touching = m->getContactPoint(q).getDistance() <= 0;
      }
      contacts.push_back(rc);
    }
  }
  // A pair begins when a point reaches distance <= 0. Once begun it lasts while the manifold keeps any point
  // (within Bullet's breaking threshold): resting contacts hover around zero and would otherwise flicker.
  std::sort(contacts.begin(), contacts.end(), [](auto& x, auto& y) { return x.pair < y.pair; });
  for (size_t i = 0; i < contacts.size();) {
    size_t j = i;
    bool touching = false;
    for (; j < contacts.size() && contacts[j].pair == contacts[i].pair; ++j) touching |= contacts[j].touching;
    const Pair& p = contacts[i].pair;
    if (touching || std::binary_search(pairs_.begin(), pairs_.end(), p)) cur.push_back(p);
    i = j;
  }

  // Diff against the previous tick; the new set becomes current before any handler runs, so handlers that
  // disable colliders remove their pairs from it. Collisions have no stay notification, so their stays are
  // skipped here.
  // The buffers are taken for this tick (a handler that steps the world again gets fresh ones) and given back at
  // the end with their room.
  std::vector<Event> events = std::move(events_);
  std::vector<ContactPoint> points = std::move(points_);
  events.clear();
  points.clear();
  size_t i = 0, j = 0;
  while (i < pairs_.size() || j < cur.size()) {
    if (j == cur.size() || (i < pairs_.size() && pairs_[i] < cur[j])) {
      events.push_back({pairs_[i++], Kind::Exit});
    } else if (i == pairs_.size() || cur[j] < pairs_[i]) {
      events.push_back({cur[j++], Kind::Enter});
    } else {
      if (cur[j].trigger) events.push_back({cur[j], Kind::Stay});
      ++i, ++j;
    }
  }
  pairs_.swap(cur);
  // The contact points are read before any handler runs: a handler may remove a body and with it a manifold.
  for (Event& e : events) {
    if (e.kind != Kind::Enter || e.pair.trigger) continue;
    e.firstPoint = points.size();
    auto it = std::lower_bound(contacts.begin(), contacts.end(), e.pair,
                               [](const RawContact& rc, const Pair& q) { return rc.pair < q; });
    for (; it != contacts.end() && it->pair == e.pair; ++it) {
      const int first = it->point < 0 ? 0 : it->point;
      const int last = it->point < 0 ? it->manifold->getNumContacts() : it->point + 1;
      for (int k = first; k < last; ++k) {
        const btManifoldPoint& pt = it->manifold->getContactPoint(k);
        // Bullet's normal points from body 1 to body 0; the pair's points carry it from b to a.
        ContactPoint cp{FromBt(pt.getPositionWorldOnB()), FromBt(pt.m_normalWorldOnB), pt.getDistance()};
        if (it->flip) cp.normal = -cp.normal;
        points.push_back(cp);
      }
    }
    e.pointCount = points.size() - e.firstPoint;
  }
  for (const Event& e : events)
    Dispatch(e.pair, e.kind, points.data() + e.firstPoint, e.kind == Kind::Enter && !e.pair.trigger ? e.pointCount : 0);
  events_ = std::move(events);
  points_ = std::move(points);
}

namespace {

// Calls `call` on the components of `go` that override the notification's hooks (`hooks`: kHandlesTriggers or
// kHandlesCollisions); the others' hooks do nothing.
template <class F>
void DeliverTo(GameObject* go, unsigned hooks, F&& call) {
  if (!Deliverable(go)) return;
  // Raw pointers are safe here: destruction is deferred to the end of the frame, and a handler that adds a
  // component only grows the object's list (the new one is not called for this notification).
  const auto& list = go->components();
  Component* small[16];
  std::vector<Component*> large;
  Component** comps = small;
  const size_t count = list.size();
  if (count > 16) {
    large.resize(count);
    comps = large.data();
  }
  size_t n = 0;
  for (size_t i = 0; i < count; ++i)
    if (list[i]->phaseMask_ & hooks) comps[n++] = list[i].get();
  for (size_t i = 0; i < n; ++i) {
    Component* c = comps[i];
    if (c->destroyed_) continue;
    try {
      call(*c);
    } catch (const std::exception& e) {
      log::Error("physics: notification handler on '{}' failed: {}", go->name(), e.what());
    }
  }
}

Vec3 VelocityOf(const Collider* c) {
  RigidBody* b = c->attachedRigidbody();
  return b ? b->velocity() : Vec3(0);
}

}  // namespace

void ContactTracker::Dispatch(const Pair& p, Kind kind, const ContactPoint* points, size_t pointCount) {
  for (int side = 0; side < 2; ++side) {
    Collider* self = world_.Lookup(side == 0 ? p.a : p.b);
    Collider* other = world_.Lookup(side == 0 ? p.b : p.a);
    if (!self || !other) return;
    GameObject* own = self->gameObject();
    GameObject* bodyObj = self->attachedRigidbody() ? self->attachedRigidbody()->gameObject() : nullptr;
    GameObject* targetArr[2] = {own, bodyObj && bodyObj != own ? bodyObj : nullptr};
    std::span<GameObject*> targets(targetArr, targetArr[1] ? 2 : 1);
    // Taken when the first handler is about to run (nothing can have happened to `other` before that), and
    // checked before each: a handler may destroy the other collider.
    std::optional<Ref<Collider>> otherRef;
    auto otherAlive = [&] {
      if (!otherRef) otherRef.emplace(other);
      return bool(*otherRef);
    };
    if (p.trigger) {
      for (GameObject* go : targets) {
        DeliverTo(go, kHandlesTriggers, [&](Component& c) {
          if (!otherAlive()) return;
          if (kind == Kind::Enter)
            c.OnTriggerEnter(*other);
          else if (kind == Kind::Stay)
            c.OnTriggerStay(*other);
          else
            c.OnTriggerExit(*other);
        });
      }
      if (!world_.Lookup(side == 0 ? p.a : p.b) || !world_.Lookup(side == 0 ? p.b : p.a)) return;
      (kind == Kind::Enter  ? self->triggerEnter_
       : kind == Kind::Stay ? self->triggerStay_
                            : self->triggerExit_)
          .OnNext(other);
    } else {
      if (kind == Kind::Stay) continue;
      Collision col;
      col.collider = other;
      col.thisCollider = self;
      col.rigidbody = other->attachedRigidbody();
      col.gameObject = other->gameObject();
      col.relativeVelocity = VelocityOf(self) - VelocityOf(other);
      col.contacts.reserve(pointCount);
      for (size_t k = 0; k < pointCount; ++k) {
        const ContactPoint& cp = points[k];
        col.contacts.push_back({cp.point, side == 0 ? cp.normal : -cp.normal, cp.separation});
      }
      for (GameObject* go : targets)
        DeliverTo(go, kHandlesCollisions, [&](Component& c) {
          if (!otherAlive()) return;
          if (kind == Kind::Enter)
            c.OnCollisionEnter(col);
          else
            c.OnCollisionExit(col);
        });
      if (!world_.Lookup(side == 0 ? p.a : p.b) || !world_.Lookup(side == 0 ? p.b : p.a)) return;
      (kind == Kind::Enter ? self->collisionEnter_ : self->collisionExit_).OnNext(&col);
    }
  }
}

void ContactTracker::EndPairsOf(Collider& c) {
  ColliderHandle h = ColliderHandle::Of(c);
  std::vector<Pair> gone;
  auto keep = std::remove_if(pairs_.begin(), pairs_.end(), [&](const Pair& p) {
    if (p.a == h || p.b == h) {
      gone.push_back(p);
      return true;
    }
    return false;
  });
  pairs_.erase(keep, pairs_.end());
  for (const Pair& p : gone) Dispatch(p, Kind::Exit, nullptr, 0);
}

}  // namespace eng
