/*
 * Runs a Bullet simulation behind the engine's components and keeps their Transforms and Bullet's
 * objects in step. Registration calls mostly queue colliders or set dirty flags; Flush then finds
 * owners and rebuilds bodies, and FixedStep runs PreStep, Bullet, PostStep and contact collection
 * in that order. A collider ends up either as part of a body's shape or as a standalone Bullet
 * object, and user index 3 tells the two kinds of object apart. Versions, layers and scales
 * remembered from the last sync show what changed since. The lists hold plain pointers, so
 * components must unregister before they are destroyed.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/DynamicsWorld.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/RigidBody.h"

namespace eng {

using namespace bt;

namespace {

// Both are set together. Find uses the cached world only while the current engine matches, which
// spares it the system lookup.
Engine* gCachedEngine = nullptr;
PhysicsWorld* gCachedWorld = nullptr;

// The kBody bit must be tested before the cast: the user pointer holds a RigidBody for body
// objects and a Collider for standalone ones.
RigidBody* BodyOf(const btCollisionObject* o) {
  return (o->getUserIndex3() & kBody) ? static_cast<RigidBody*>(o->getUserPointer()) : nullptr;
}

// Rejects pairs nothing would come of: two non-moving solids, or a body and a trigger riding on it.
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    // Merging the kind bits lets one trigger or one dynamic body on either side pass the pair. A
    // static collider against a kinematic body has neither bit and is dropped.
    int k = o0->getUserIndex3() | o1->getUserIndex3();
    if (!(k & (kTrigger | kDynamic))) return false;
    auto owner = [](const btCollisionObject* o) -> const void* {
      if (RigidBody* b = BodyOf(o)) return b;
      return static_cast<Collider*>(o->getUserPointer())->attachedRigidbody();
    };
    // A trigger attached to body B, paired with B itself, gives B on both sides and is rejected.
    // Two colliders without a body give null here and pass.
    const void* b0 = owner(o0);
    return !b0 || b0 != owner(o1);
  }
};

// The engine's world: an object only the engine poses keeps its last box update's revision on its component.
class PhysicsWorldBullet final : public DynamicsWorld {
 public:
  using DynamicsWorld::DynamicsWorld;

 protected:
  // Dynamic bodies lack kEnginePosed and get nullptr. For the others the pointer leads into the
  // component itself, where AddStandalone and RebuildBody write -1 whenever they add the object
  // anew.
  int* BoxRevisionOf(btCollisionObject* obj) const override {
    const int kind = obj->getUserIndex3();
    if (!(kind & kEnginePosed)) return nullptr;
    if (kind & kBody) return &static_cast<RigidBody*>(obj->getUserPointer())->boxRevision_;
    return &static_cast<Collider*>(obj->getUserPointer())->boxRevision_;
  }
};

// Counts ancestors: a root gives 0, its grandchild 2. PreStep sorts bodies by this so that parents
// come before children.
int DepthOf(const Transform* t) {
  int d = 0;
  for (t = t->parent(); t; t = t->parent()) ++d;
  return d;
}

}  // namespace

// Declaration order matters: the world takes pointers to the four members above it, so it must be
// constructed after them and destroyed before them.
struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  PhysicsWorldBullet world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;
  std::vector<Collider*> pending;  // colliders whose place (body part or standalone) must be worked out
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()), contacts_(*this) {
  impl_->world.setGravity(ToBt(gravity_));
  impl_->world.getPairCache()->setOverlapFilterCallback(&impl_->filter);
}

// Components can outlive the world, so everything they hold is unhooked here while the Bullet
// world still exists. Joints go first because their constraints refer to the bodies. Clearing
// registered_ makes later removal calls from the components return early.
PhysicsWorld::~PhysicsWorld() {
  auto& w = impl_->world;
  for (CharacterJoint* j : joints_) DropJoint(*j);
  for (RigidBody* b : bodies_) {
    if (b->inWorld_) w.removeRigidBody(b->body_.get());
    b->inWorld_ = false;
    b->registered_ = false;
  }
  for (Collider* c : colliders_) {
    if (c->standalone_) w.removeCollisionObject(c->standalone_.get());
    c->standalone_.reset();
    c->registered_ = false;
    c->owner_ = nullptr;
  }
  if (gCachedWorld == this) gCachedWorld = nullptr, gCachedEngine = nullptr;
}

// May return nullptr and creates nothing, which suits teardown paths. A failed lookup is not
// cached, so a world added later is still found.
PhysicsWorld* PhysicsWorld::Find() {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  if (e == gCachedEngine && gCachedWorld) return gCachedWorld;
  PhysicsWorld* w = e->GetSystem<PhysicsWorld>();
  if (w) gCachedEngine = e, gCachedWorld = w;
  return w;
}

PhysicsWorld& PhysicsWorld::Instance() {
  if (PhysicsWorld* w = Find()) return *w;
  PhysicsWorld* w = Engine::Get().AddOwnedSystem(std::make_unique<PhysicsWorld>());
  gCachedEngine = &Engine::Get();
  gCachedWorld = w;
  return *w;
}

btDiscreteDynamicsWorld* PhysicsWorld::bullet() const { return &impl_->world; }

// gravity_ is kept beside Bullet's own copy because ApplyMassAndFlags reads it when it sets the
// gravity of a single body.
void PhysicsWorld::SetGravity(const Vec3& g) {
  if (!IsFinite(g)) {
    log::Warn("physics: ignoring non-finite gravity");
    return;
  }
  gravity_ = g;
  impl_->world.setGravity(ToBt(g));
}

// ---------------------------------------------------------------- layers

std::string PhysicsWorld::LayerToName(int l) { return LayerTable::Name(l); }

int PhysicsWorld::NameToLayer(const std::string& name) { return LayerTable::Index(name); }

void PhysicsWorld::SetLayerName(int l, const std::string& name) { LayerTable::SetName(l, name); }

uint32_t PhysicsWorld::GetMask(std::initializer_list<const char*> names) { return LayerTable::Mask(names); }

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (layers_.SetIgnored(a, b, ignore)) RefreshFilters();
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const { return layers_.Ignored(a, b); }

uint32_t PhysicsWorld::CollisionMask(int l) const { return layers_.CollisionMask(l); }

// Nothing is re-added right here: -1 differs from the object's real layer, so the next PreStep
// takes it for a layer change and rebuilds. Flush alone does not look at layers.
void PhysicsWorld::RefreshFilters() {
  // Re-adding objects drops the pairs the new matrix forbids and lets the broadphase find the allowed ones.
  for (RigidBody* b : bodies_) b->seenLayer_ = -1;
  for (Collider* c : colliders_) c->seenLayer_ = -1;
}

// ---------------------------------------------------------------- registration

Collider* PhysicsWorld::Lookup(ColliderHandle h) const {
  // A handle names a slot and the generation it was issued for. If slot 3 had generation 1 and its
  // collider was removed, the slot is now at 2, so handle {3, 1} gives nullptr even after another
  // collider moves in.
  if (h.slot >= slots_.size() || generations_[h.slot] != h.gen) return nullptr;
  return slots_[h.slot];
}

// Takes a freed slot before growing the arrays, which keeps slots_ and generations_ the same
// length. The collider has no Bullet object yet; it waits in pending until ResolveOwners decides
// where it belongs.
void PhysicsWorld::AddCollider(Collider& c) {
  if (c.registered_) return;
  uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<uint32_t>(slots_.size());
    slots_.push_back(nullptr);
    generations_.push_back(1);
  }
  slots_[slot] = &c;
  c.slot_ = slot;
  c.generation_ = generations_[slot];
  c.registered_ = true;
  c.owner_ = nullptr;
  colliders_.push_back(&c);
  impl_->pending.push_back(&c);
}

// Contact pairs are ended first, while the collider is still registered and its handle still
// resolves. The shape is released only after the body or standalone object using it has left the
// world.
void PhysicsWorld::RemoveCollider(Collider& c) {
  if (!c.registered_) return;
  contacts_.EndPairsOf(c);
  DetachFromOwner(c);
  RemoveStandalone(c);
  c.shape_.reset();
  c.owner_ = nullptr;
  auto& p = impl_->pending;
  // Without this, a collider removed before the next Flush would leave a dangling pointer in the
  // queue.
  p.erase(std::remove(p.begin(), p.end(), &c), p.end());
  colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), &c), colliders_.end());
  slots_[c.slot_] = nullptr;
  // Raising the generation invalidates every handle issued for this slot before the slot is
  // offered again.
  ++generations_[c.slot_];
  freeSlots_.push_back(c.slot_);
  c.registered_ = false;
}

// Takes the collider out of its current place and queues it, so type, shape and owner are all
// worked out anew by ResolveOwners. Calling it twice only queues a second entry, which does no
// harm.
void PhysicsWorld::ColliderChanged(Collider& c) {
  if (!c.registered_) return;
  DetachFromOwner(c);
  RemoveStandalone(c);
  impl_->pending.push_back(&c);
}

// Only solid convex colliders are listed in the body's colliders_. A trigger or mesh collider
// merely has an owner_, so for it the body stays in the world untouched.
void PhysicsWorld::DetachFromOwner(Collider& c) {
  if (RigidBody* b = c.owner_) {
    auto& v = b->colliders_;
    auto it = std::find(v.begin(), v.end(), &c);
    if (it != v.end()) {
      v.erase(it);
      // The body's shape may point at this collider's shape: take it out of the world until it is rebuilt.
      if (b->inWorld_) impl_->world.removeRigidBody(b->body_.get());
      b->inWorld_ = false;
      // With parts_ empty, Resolve returns nullptr for this body instead of a collider that may be
      // gone.
      b->parts_.clear();
      b->shapeDirty_ = true;
    }
  }
  c.owner_ = nullptr;
  c.childIndex_ = -1;
}

// Requeues the colliders below the body and places them at once. Those of a nested body are
// requeued too, but go back to it because FindOwnerBody picks the nearest body upwards.
void PhysicsWorld::AddBody(RigidBody& b) {
  if (b.registered_) return;
  b.registered_ = true;
  b.shapeDirty_ = true;
  b.seenLayer_ = b.gameObject()->layer();
  b.depth_ = DepthOf(b.transform());
  bodies_.push_back(&b);
  bodiesUnsorted_ = true;
  // Colliders below this body may have belonged to a body further up or been static until now.
  for (Collider* c : b.gameObject()->GetComponentsInChildren<Collider>(true))
    if (c->registered_) ColliderChanged(*c);
  // Must run before RebuildBody, which builds the shape from the b.colliders_ list filled here.
  ResolveOwners();
  RebuildBody(b);
  for (CharacterJoint* j : joints_)
    if (j->gameObject() == b.gameObject() || j->connectedBody() == &b) j->dirty_ = true;
}

// Joints are dropped before the body leaves the world, since their constraints refer to it. They
// stay dirty, and AddBody marks them again when the body returns.
void PhysicsWorld::RemoveBody(RigidBody& b) {
  if (!b.registered_) return;
  for (CharacterJoint* j : joints_)
    if (j->builtA_ == &b || j->builtB_ == &b) {
      DropJoint(*j);
      j->dirty_ = true;
    }
  if (b.inWorld_) impl_->world.removeRigidBody(b.body_.get());
  b.inWorld_ = false;
  // Must be cleared before the colliders are resolved again, or FindOwnerBody would hand them back
  // to this body.
  b.registered_ = false;
  // Iterates over a copy because ColliderChanged erases each collider from b.colliders_.
  auto parts = b.colliders_;
  for (Collider* c : parts) ColliderChanged(*c);
  // The second pass catches triggers and mesh colliders, which name this body as owner without
  // being in its list.
  for (Collider* c : colliders_)
    if (c->owner_ == &b) ColliderChanged(*c);
  b.colliders_.clear();
  b.parts_.clear();
  bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), &b), bodies_.end());
}

void PhysicsWorld::BodyChanged(RigidBody& b) {
  if (b.registered_) b.shapeDirty_ = true;
}

// Adding a joint again creates no second entry but still marks it for rebuilding in the next
// PreStep.
void PhysicsWorld::AddJoint(CharacterJoint& j) {
  if (std::find(joints_.begin(), joints_.end(), &j) == joints_.end()) joints_.push_back(&j);
  j.dirty_ = true;
}

void PhysicsWorld::RemoveJoint(CharacterJoint& j) {
  DropJoint(j);
  joints_.erase(std::remove(joints_.begin(), joints_.end(), &j), joints_.end());
}

// Starts at the collider's own object and climbs, so the nearest registered body wins. Bodies that
// are not registered are passed over, and the search goes on above them.
static RigidBody* FindOwnerBody(const Collider& c) {
  for (const Transform* t = c.transform(); t; t = t->parent())
    for (RigidBody* b : t->gameObject()->GetComponents<RigidBody>())
      if (b->registered_) return b;
  return nullptr;
}

void PhysicsWorld::ResolveOwners() {
  auto pending = std::move(impl_->pending);
  impl_->pending.clear();
  for (Collider* c : pending) {
    // The same collider can be queued more than once; an entry whose collider already has an owner
    // or a standalone object is skipped.
    if (!c->registered_ || c->standalone_ || c->owner_) continue;
    RigidBody* b = FindOwnerBody(*c);
    bool mesh = dynamic_cast<MeshCollider*>(c) != nullptr;
    if (b && mesh && !b->isKinematic())
      log::Warn("physics: mesh collider on '{}' is static; moving bodies need convex colliders", c->name());
    c->owner_ = b;
    // Solid convex colliders become part of the body's shape, which Flush or AddBody then
    // rebuilds. Triggers and meshes get their own Bullet object even below a body, but keep it as
    // owner_.
    if (b && !c->isTrigger() && !mesh) {
      b->colliders_.push_back(c);
      b->shapeDirty_ = true;
    } else {
      AddStandalone(*c);
    }
  }
}

void PhysicsWorld::AddStandalone(Collider& c) {
  Vec3 scale = c.transform()->lossyScale();
  c.shape_ = c.CreateShape(scale);
  c.builtScale_ = scale;
  c.seenVersion_ = c.transform()->version();
  // Without a shape there is no Bullet object. PreStep passes over such a collider, and it stays
  // out of the world until it is queued again.
  if (!c.shape_) return;
  auto obj = std::make_unique<btCollisionObject>();
  obj->setCollisionShape(c.shape_.get());
  int kind = kEnginePosed;
  if (c.isTrigger()) {
    obj->setCollisionFlags(obj->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE |
                           btCollisionObject::CF_KINEMATIC_OBJECT);
    // Bullet skips a pair when both objects are inactive. A trigger that never deactivates is
    // therefore still tested against bodies that have fallen asleep.
    obj->setActivationState(DISABLE_DEACTIVATION);
    kind |= kTrigger;
  } else {
    obj->setCollisionFlags(obj->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
  }
  obj->setUserPointer(&c);
  // Slot and generation let Resolve go through Lookup, so an outdated object yields nullptr. The
  // raw user pointer above has no such check and serves the pair filter and BoxRevisionOf.
  obj->setUserIndex(static_cast<int>(c.slot_));
  obj->setUserIndex2(static_cast<int>(c.generation_));
  obj->setUserIndex3(kind);
  c.boxRevision_ = -1;  // a new object: its box is computed on the next step
  Transform* t = c.transform();
  obj->setWorldTransform(Pose(t->TransformPoint(c.localCenter()), t->rotation()));
  int l = c.gameObject()->layer();
  c.seenLayer_ = l;
  impl_->world.addCollisionObject(obj.get(), static_cast<int>(layers::Bit(l)),
                                  static_cast<int>(layers_.CollisionMask(l)));
  c.standalone_ = std::move(obj);
}

// The object leaves the world before it is freed, and the shape goes last because the object
// points to it.
void PhysicsWorld::RemoveStandalone(Collider& c) {
  if (!c.standalone_) return;
  impl_->world.removeCollisionObject(c.standalone_.get());
  c.standalone_.reset();
  c.shape_.reset();
}

void PhysicsWorld::SyncStandalone(Collider& c) {
  Transform* t = c.transform();
  c.seenVersion_ = t->version();
  Vec3 scale = t->lossyScale();
  int l = c.gameObject()->layer();
  // Scale is baked into the shape and the layer into the broadphase entry, so a change of either
  // needs a new object. A plain move only updates the pose and the box.
  if (glm::any(glm::notEqual(scale, c.builtScale_)) || l != c.seenLayer_) {
    RemoveStandalone(c);
    AddStandalone(c);
    return;
  }
  if (!c.standalone_) return;
  c.standalone_->setWorldTransform(Pose(t->TransformPoint(c.localCenter()), t->rotation()));
  impl_->world.UpdateBox(c.standalone_.get());
}

// Builds the body's shape from its colliders and puts it back into the world with current mass,
// flags, pose and layer. The btRigidBody itself is created once and reused, so its velocity and
// the joints that refer to it survive a rebuild.
void PhysicsWorld::RebuildBody(RigidBody& b) {
  auto& w = impl_->world;
  b.shapeDirty_ = false;
  // The body is out of the world while its shape is replaced, and Bullet takes a body's layer
  // filter when it is added.
  if (b.inWorld_) w.removeRigidBody(b.body_.get());
  b.inWorld_ = false;
  Transform* bt = b.transform();
  Vec3 bodyPos = bt->position();
  Quat bodyRot = bt->rotation();
  Quat inv = glm::inverse(bodyRot);
  b.builtScale_ = bt->lossyScale();
  b.parts_.clear();
  struct Part {
    Collider* c;
    btTransform local;
  };
  std::vector<Part> parts;
  for (Collider* c : b.colliders_) {
    Transform* ct = c->transform();
    Vec3 scale = ct->lossyScale();
    c->shape_ = c->CreateShape(scale);
    c->builtScale_ = scale;
    c->childIndex_ = -1;
    // Colliders without a shape keep childIndex_ -1 and are left out of parts, so child indices
    // stay free of gaps.
    if (!c->shape_) continue;
    Vec3 center = ct->TransformPoint(c->localCenter());
    // Converts the collider's world pose into the body's frame. With the body at (10, 0, 0),
    // unrotated, and a collider centre at (12, 0, 0), the local origin is (2, 0, 0). Body scale is
    // not divided out, because the shapes already carry world scale.
    parts.push_back({c, Pose(inv * (center - bodyPos), inv * ct->rotation())});
  }
  btCollisionShape* shape = nullptr;
  b.compound_.reset();
  auto identity = [](const btTransform& t) {
    // The squared length means offsets below 1e-5 units count as none; the angle limit is in
    // radians.
    return t.getOrigin().length2() < 1e-10f && t.getRotation().getAngle() < 1e-4f;
  };
  // A single part sitting exactly on the body needs no compound. Resolve relies on this: without a
  // compound_ it returns parts_[0] whatever the child index.
  if (parts.size() == 1 && identity(parts[0].local)) {
    shape = parts[0].c->shape_.get();
    parts[0].c->childIndex_ = 0;
    b.parts_.push_back(parts[0].c);
  } else if (!parts.empty()) {
    b.compound_ = std::make_unique<btCompoundShape>(true, static_cast<int>(parts.size()));
    for (auto& p : parts) {
      // Each part's position in parts_ must equal its child index in the compound, because Resolve
      // uses one to look up the other.
      p.c->childIndex_ = b.compound_->getNumChildShapes();
      b.compound_->addChildShape(p.local, p.c->shape_.get());
      b.parts_.push_back(p.c);
    }
    shape = b.compound_.get();
  } else {
    // Bullet needs a shape even for a body without colliders, which can still fall and be moved.
    if (!b.emptyShape_) b.emptyShape_ = std::make_unique<btEmptyShape>();
    shape = b.emptyShape_.get();
  }

  float mass = b.isKinematic() ? 0.0f : b.mass();
  // Inertia stays zero for kinematic bodies and bodies without parts. Bullet turns zero inertia
  // into zero inverse inertia, so torque does not spin them.
  btVector3 inertia(0, 0, 0);
  if (mass > 0 && !parts.empty()) shape->calculateLocalInertia(mass, inertia);
  if (!b.body_) {
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_linearDamping = 0;
    info.m_angularDamping = 0;
    b.body_ = std::make_unique<btRigidBody>(info);
  } else {
    b.body_->setCollisionShape(shape);
    b.body_->setMassProps(mass, inertia);
    b.body_->updateInertiaTensor();
  }
  btRigidBody& rb = *b.body_;
  // Bullet treats this pose as the centre of mass, so a body balances around its Transform's
  // position, not around the middle of its colliders.
  rb.setWorldTransform(Pose(bodyPos, bodyRot));
  rb.setInterpolationWorldTransform(rb.getWorldTransform());
  b.writtenVersion_ = bt->version();
  // Has to follow the mass update: Bullet marks a body of zero mass as static, which would be
  // wrong for a kinematic one, and it scales gravity by the mass set at that time.
  b.ApplyMassAndFlags();
  int kind = kBody | (b.isKinematic() ? kEnginePosed : kDynamic);
  b.boxRevision_ = -1;
  rb.setUserPointer(&b);
  rb.setUserIndex3(kind);
  int l = b.gameObject()->layer();
  b.seenLayer_ = l;
  w.addRigidBody(&rb, static_cast<int>(layers::Bit(l)), static_cast<int>(layers_.CollisionMask(l)));
  b.inWorld_ = true;
  if (!b.isKinematic()) rb.activate(true);
}

// For a body the child index selects the part, and an index outside parts_ gives nullptr.
// Standalone objects ignore the index and go through their handle.
Collider* PhysicsWorld::Resolve(const btCollisionObject* obj, int childIndex) const {
  if (!obj) return nullptr;
  if (RigidBody* b = BodyOf(obj)) {
    if (b->parts_.empty()) return nullptr;
    if (!b->compound_) return b->parts_[0];
    return childIndex >= 0 && childIndex < static_cast<int>(b->parts_.size()) ? b->parts_[childIndex] : nullptr;
  }
  return Lookup({static_cast<uint32_t>(obj->getUserIndex()), static_cast<uint32_t>(obj->getUserIndex2())});
}

bool PhysicsWorld::Accepts(const Collider* c, uint32_t mask, QueryTriggerInteraction triggers) const {
  if (!c) return false;
  if (c->isTrigger() && triggers == QueryTriggerInteraction::Ignore) return false;
  return (layers::Bit(c->gameObject()->layer()) & mask) != 0;
}

// True means leave out. For a body, the skip callback receives the body's object, not that of the
// collider that would be hit, because the exact test has not run yet.
bool PhysicsWorld::Excludes(const btCollisionObject* obj, const QueryFilter& filter) const {
  if (!obj) return true;
  if (RigidBody* b = BodyOf(obj)) {
    if (filter.triggersOnly &&
        std::none_of(b->parts_.begin(), b->parts_.end(), [](const Collider* c) { return c->isTrigger(); }))
      return true;
    return filter.skip && filter.skip(b->gameObject());
  }
  const Collider* c = Lookup({static_cast<uint32_t>(obj->getUserIndex()), static_cast<uint32_t>(obj->getUserIndex2())});
  if (!c) return true;  // nothing a query could report
  if (filter.triggersOnly && !c->isTrigger()) return true;
  return filter.skip && filter.skip(c->gameObject());
}

// ---------------------------------------------------------------- joints

void PhysicsWorld::DropJoint(CharacterJoint& j) {
  if (j.constraint_) impl_->world.removeConstraint(j.constraint_.get());
  j.constraint_.reset();
  j.builtA_ = j.builtB_ = nullptr;
}

void PhysicsWorld::RebuildJoint(CharacterJoint& j) {
  DropJoint(j);
  // Cleared before the early returns, so a joint that cannot be built is not retried each step.
  // AddBody marks it again once one of its bodies arrives.
  j.dirty_ = false;
  if (!j.isActiveAndEnabled()) return;
  RigidBody* a = nullptr;
  const auto bodies = j.gameObject()->GetComponents<RigidBody>();
  for (RigidBody* r : bodies)
    if (r->registered_ && r->body_) a = r;
  RigidBody* b = j.connectedBody();
  if (!a) {
    // A body kept out of the world (a ragdoll at rest) joins later and the joint is built then; only an object with
    // no body at all is a mistake.
    if (bodies.empty()) log::Warn("physics: character joint on '{}' has no body on its object", j.name());
    return;
  }
  if (!b || !b->registered_ || !b->body_) return;
  if (a == b) {
    log::Warn("physics: character joint on '{}' is connected to its own body", j.name());
    return;
  }
  Vec3 twist = j.axis(), swing = j.swingAxis();
  // The third axis is perpendicular to both inputs, and swing is then recomputed from it, so the
  // inputs need not be at right angles. Twist (1, 0, 0) with swing (1, 1, 0) gives third (0, 0, 1)
  // and swing (0, 1, 0).
  Vec3 third = glm::cross(twist, swing);
  if (glm::length(twist) < 1e-6f || glm::length(third) < 1e-6f) {
    log::Warn("physics: character joint on '{}' has degenerate axes; using x and y", j.name());
    twist = vec3::right, swing = vec3::up, third = glm::cross(twist, swing);
  }
  twist = glm::normalize(twist);
  third = glm::normalize(third);
  swing = glm::cross(third, twist);
  // The constructor takes rows, so the three axes end up as columns, with twist as the x axis,
  // around which Bullet's cone-twist constraint twists.
  btMatrix3x3 basis(twist.x, swing.x, third.x, twist.y, swing.y, third.y, twist.z, swing.z, third.z);
  btTransform frameA(basis, ToBt(j.anchor() * j.transform()->lossyScale()));
  // Expresses the same world frame relative to b, so the joint's rest pose is however the bodies
  // stand now. With unrotated bodies at x = 2 and x = 5 and the anchor at 1, the frame lies at 3
  // in the world and at -2 in b.
  btTransform frameB = b->body_->getWorldTransform().inverse() * a->body_->getWorldTransform() * frameA;
  j.constraint_ = std::make_unique<btConeTwistConstraint>(*a->body_, *b->body_, frameA, frameB);
  j.constraint_->setLimit(j.swing1Limit() * kDeg2Rad, j.swing2Limit() * kDeg2Rad, j.twistLimit() * kDeg2Rad);
  // The second argument turns off collisions between the two linked bodies, which often overlap at
  // the joint.
  impl_->world.addConstraint(j.constraint_.get(), true);
  j.builtA_ = a;
  j.builtB_ = b;
  a->body_->activate(true);
  b->body_->activate(true);
}

// ---------------------------------------------------------------- stepping

void PhysicsWorld::Flush() {
  if (!impl_->pending.empty()) ResolveOwners();
  for (RigidBody* b : bodies_)
    if (b->shapeDirty_) RebuildBody(*b);
}

// Brings engine-side changes into Bullet. Bodies come before joints, since RebuildJoint derives
// its frames from the bodies' current poses.
void PhysicsWorld::PreStep(float dt) {
  Flush();
  auto& w = impl_->world;
  if (bodiesUnsorted_) {
    for (RigidBody* b : bodies_) b->depth_ = DepthOf(b->transform());
    // PostStep writes poses in this order. Were a child written before its parent, the parent's
    // write would drag it away from its simulated pose.
    std::stable_sort(bodies_.begin(), bodies_.end(), [](RigidBody* x, RigidBody* y) { return x->depth_ < y->depth_; });
    bodiesUnsorted_ = false;
  }
  for (RigidBody* b : bodies_) {
    if (!b->inWorld_) continue;
    Transform* t = b->transform();
    btRigidBody& rb = *b->body_;
    if (b->gameObject()->layer() != b->seenLayer_) {
      RebuildBody(*b);
      continue;
    }
    // PostStep records the version it wrote, so a difference here means something else moved the
    // Transform. The body then jumps to the new pose and, if dynamic, is woken.
    if (t->version() != b->writtenVersion_) {
      if (glm::any(glm::notEqual(t->lossyScale(), b->builtScale_))) {
        RebuildBody(*b);  // also takes the new pose
      } else {
        rb.setWorldTransform(Pose(t->position(), t->rotation()));
        rb.setInterpolationWorldTransform(rb.getWorldTransform());
        b->writtenVersion_ = t->version();
        if (!b->isKinematic()) rb.activate(true);
      }
    }
    if (b->movePosition_ || b->moveRotation_) {
      btTransform cur = rb.getWorldTransform();
      // The half of the move that was not requested keeps the body's current value, so
      // MovePosition alone does not turn it.
      btVector3 target = b->movePosition_ ? ToBt(*b->movePosition_) : cur.getOrigin();
      btQuaternion targetRot = b->moveRotation_ ? ToBt(*b->moveRotation_) : cur.getRotation();
      if (b->isKinematic()) {
        // Bullet pushes touching bodies with a kinematic body's velocity, so give it the one of this move.
        rb.setLinearVelocity((target - cur.getOrigin()) / dt);
      }
      rb.setWorldTransform(btTransform(targetRot, target));
      rb.setInterpolationWorldTransform(rb.getWorldTransform());
    }
  }
  for (Collider* c : colliders_) {
    if (!c->standalone_) continue;
    if (c->transform()->version() != c->seenVersion_ || c->gameObject()->layer() != c->seenLayer_) SyncStandalone(*c);
  }
  for (CharacterJoint* j : joints_)
    if (j->dirty_) RebuildJoint(*j);
  (void)w;
}

// Applies drag and copies simulated poses back to the Transforms. Kinematic bodies without a
// queued move are skipped because their Transform is already the source of the pose.
void PhysicsWorld::PostStep(float dt) {
  for (RigidBody* b : bodies_) {
    if (!b->inWorld_) continue;
    btRigidBody& rb = *b->body_;
    bool moved = b->movePosition_ || b->moveRotation_;
    if (b->isKinematic()) {
      if (!moved) continue;
      rb.setLinearVelocity(btVector3(0, 0, 0));
    } else {
      if (!rb.isActive()) continue;
      // Drag 2 with dt 0.02 keeps 0.96 of the speed per step. Drag 100 would give -1, and the
      // clamp to 0 stops the body instead of reversing it. Bullet's own damping is set to 0 in
      // RebuildBody, so drag is not applied twice.
      float lin = std::max(0.0f, 1.0f - b->drag() * dt);
      float ang = std::max(0.0f, 1.0f - b->angularDrag() * dt);
      if (lin != 1.0f) rb.setLinearVelocity(rb.getLinearVelocity() * lin);
      if (ang != 1.0f) rb.setAngularVelocity(rb.getAngularVelocity() * ang);
    }
    b->movePosition_.reset();
    b->moveRotation_.reset();
    const btTransform& pose = rb.getWorldTransform();
    Vec3 p = FromBt(pose.getOrigin());
    Quat q = FromBt(pose.getRotation());
    Transform* t = b->transform();
    // The Transform still holds the last good pose, so it serves as the reset point, and the bad
    // values never reach the scene.
    if (!IsFinite(p) || !IsFinite(q)) {
      log::Error("physics: body '{}' left the finite range; reset to its last pose", b->name());
      rb.setWorldTransform(Pose(t->position(), t->rotation()));
      rb.setLinearVelocity(btVector3(0, 0, 0));
      rb.setAngularVelocity(btVector3(0, 0, 0));
      b->writtenVersion_ = t->version();
      continue;
    }
    t->SetPositionAndRotation(p, q);
    // Without this, the next PreStep would take our own write for an outside move and wake the
    // body each step, so it could never fall asleep.
    b->writtenVersion_ = t->version();
  }
}

void PhysicsWorld::FixedStep(float dt) {
  // Written as a negation so that NaN is rejected along with zero and negative steps.
  if (!(dt > 0)) return;
  lastDt_ = dt;
  PreStep(dt);
  // With zero substeps allowed, Bullet advances once by exactly dt instead of accumulating time
  // and interpolating.
  impl_->world.stepSimulation(dt, 0, dt);
  ++steps_;
  PostStep(dt);
  // Collected after PostStep, so the Transforms already hold the new poses when contacts are
  // processed.
  contacts_.Collect(*impl_->world.getDispatcher());
}

}  // namespace eng
