// The broadphase boxes of objects only the engine poses: kept when unchanged, recomputed when moved.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/BulletConvert.h"
#include "engine/physics/DynamicsWorld.h"
#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsTestUtil.h"

using namespace eng;
using namespace physics_test;

namespace {

// ---------------------------------------------------------------- the same scene in plain Bullet and in ours

// Keeps the revisions by the objects' user index.
class IndexedRevisionWorld final : public DynamicsWorld {
 public:
  using DynamicsWorld::DynamicsWorld;
  mutable std::vector<int> revisions = std::vector<int>(64, -1);

 protected:
  int* BoxRevisionOf(btCollisionObject* obj) const override {
    if (!(obj->getUserIndex3() & bt::kEnginePosed)) return nullptr;
    return &revisions[obj->getUserIndex()];
  }
};

// Static pillars on a floor, a trigger and a kinematic body the test moves now and then, and dynamic balls and
// boxes falling on all of it (they come to rest and fall asleep as the run goes on).
template <class WorldT>
struct BoxScene {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<WorldT> world;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;  // every object, in the order they were added
  std::vector<btCollisionObject*> pillars;
  btCollisionObject* trigger = nullptr;
  btRigidBody* kinematic = nullptr;

  static btTransform At(float x, float y, float z) {
    return btTransform(btQuaternion::getIdentity(), btVector3(x, y, z));
  }
  btCollisionShape* Shape(btCollisionShape* s) {
    shapes.emplace_back(s);
    return s;
  }
  btCollisionObject* Fixed(btCollisionShape* s, const btTransform& t, int extraFlags) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(s);
    o->setWorldTransform(t);
    o->setCollisionFlags(o->getCollisionFlags() | extraFlags);
    o->setUserIndex(static_cast<int>(objects.size()));
    o->setUserIndex3(bt::kEnginePosed);
    world->addCollisionObject(o.get());
    objects.push_back(std::move(o));
    return objects.back().get();
  }
  btRigidBody* Body(btCollisionShape* s, float mass, const btTransform& t) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) s->calculateLocalInertia(mass, inertia);
    auto b = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, s, inertia));
    b->setWorldTransform(t);
    b->setUserIndex(static_cast<int>(objects.size()));
    btRigidBody* raw = b.get();
    objects.push_back(std::move(b));
    return raw;
  }

  BoxScene() {
    world = std::make_unique<WorldT>(&dispatcher, &broadphase, &solver, &config);
    world->setGravity(btVector3(0, -9.81f, 0));
    Fixed(Shape(new btBoxShape(btVector3(20, 0.5f, 20))), At(0, -0.5f, 0), btCollisionObject::CF_STATIC_OBJECT);
    for (int i = 0; i < 6; ++i)
      pillars.push_back(Fixed(Shape(new btBoxShape(btVector3(0.5f, 1, 0.5f))), At(-5.0f + 2 * i, 1, 0),
                              btCollisionObject::CF_STATIC_OBJECT));
    trigger = Fixed(Shape(new btBoxShape(btVector3(1, 1, 1))), At(0, 1, 4),
                    btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    trigger->setActivationState(DISABLE_DEACTIVATION);
    kinematic = Body(Shape(new btSphereShape(0.6f)), 0, At(3, 0.6f, -3));
    kinematic->setCollisionFlags(kinematic->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    kinematic->setActivationState(DISABLE_DEACTIVATION);
    kinematic->setUserIndex3(bt::kBody | bt::kEnginePosed);
    world->addRigidBody(kinematic);
    for (int i = 0; i < 10; ++i) {
      btCollisionShape* s = i % 2 ? Shape(new btBoxShape(btVector3(0.3f, 0.3f, 0.3f))) : Shape(new btSphereShape(0.3f));
      btRigidBody* b = Body(s, 1, At(-5.0f + 1.1f * i, 3.0f + 0.5f * (i % 3), 0.2f * (i % 4) - 0.3f));
      b->setUserIndex3(bt::kBody | bt::kDynamic);
      world->addRigidBody(b);
    }
  }
  ~BoxScene() {
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
      if (auto* b = btRigidBody::upcast(it->get()))
        world->removeRigidBody(b);
      else
        world->removeCollisionObject(it->get());
    }
  }

  // How the engine moves an object: a new pose, and (when `now`) its box updated at once.
  void Move(btCollisionObject* o, const btTransform& t, bool now) {
    o->setWorldTransform(t);
    if (auto* b = btRigidBody::upcast(o)) b->setInterpolationWorldTransform(t);
    if (!now) return;
    if constexpr (std::is_same_v<WorldT, btDiscreteDynamicsWorld>)
      world->updateSingleAabb(o);
    else
      world->UpdateBox(o);
  }

  // The script: pillars teleported or slid at some steps, the trigger swept along, the kinematic body moved in
  // bursts with rests between; some moves update the box at once, others leave it to the step.
  void Step(int step) {
    if (step % 23 == 5) {
      btCollisionObject* p = pillars[step % pillars.size()];
      btTransform t = p->getWorldTransform();
      t.getOrigin() += btVector3(step % 2 ? 0.3f : -6.0f, 0, 0.5f);
      Move(p, t, step % 3 != 0);
    }
    if (step % 7 == 0) Move(trigger, At(-6.0f + 0.05f * (step % 240), 1, 4 - 0.01f * (step % 100)), step % 2 == 0);
    if ((step / 40) % 2 == 0) Move(kinematic, At(3 - 0.02f * (step % 200), 0.6f, -3 + 0.015f * step), step % 5 != 0);
    world->stepSimulation(1.0f / 60, 0, 1.0f / 60);
  }
};

std::vector<int> StageUids(btDbvtProxy* head) {
  std::vector<int> v;
  for (btDbvtProxy* p = head; p; p = p->links[1]) v.push_back(p->m_uniqueId);
  return v;
}

std::vector<std::pair<int, int>> PairUids(btOverlappingPairCache* cache) {
  std::vector<std::pair<int, int>> v;
  const btBroadphasePairArray& a = cache->getOverlappingPairArray();
  for (int i = 0; i < a.size(); ++i) v.push_back({a[i].m_pProxy0->m_uniqueId, a[i].m_pProxy1->m_uniqueId});
  return v;
}

bool SameBits(const btVector3& a, const btVector3& b) { return std::memcmp(&a, &b, sizeof(float) * 3) == 0; }

TEST(BroadphaseBoxes, KeepingUnchangedBoxesLeavesTheBroadphaseAndTheSimulationAsTheFullUpdateDoes) {
  BoxScene<btDiscreteDynamicsWorld> plain;
  BoxScene<IndexedRevisionWorld> ours;
  ASSERT_EQ(plain.objects.size(), ours.objects.size());
  for (int step = 0; step < 600; ++step) {
    plain.Step(step);
    ours.Step(step);
    SCOPED_TRACE("step " + std::to_string(step));
    for (size_t i = 0; i < plain.objects.size(); ++i) {
      const btCollisionObject& a = *plain.objects[i];
      const btCollisionObject& b = *ours.objects[i];
      ASSERT_TRUE(SameBits(a.getWorldTransform().getOrigin(), b.getWorldTransform().getOrigin())) << "object " << i;
      for (int r = 0; r < 3; ++r)
        ASSERT_TRUE(SameBits(a.getWorldTransform().getBasis()[r], b.getWorldTransform().getBasis()[r]));
      ASSERT_EQ(a.getActivationState(), b.getActivationState()) << "object " << i;
      const btBroadphaseProxy* pa = a.getBroadphaseHandle();
      const btBroadphaseProxy* pb = b.getBroadphaseHandle();
      ASSERT_TRUE(SameBits(pa->m_aabbMin, pb->m_aabbMin) && SameBits(pa->m_aabbMax, pb->m_aabbMax)) << "object " << i;
      ASSERT_EQ(static_cast<const btDbvtProxy*>(pa)->stage, static_cast<const btDbvtProxy*>(pb)->stage);
    }
    for (int s = 0; s <= btDbvtBroadphase::STAGECOUNT; ++s)
      ASSERT_EQ(StageUids(plain.broadphase.m_stageRoots[s]), StageUids(ours.broadphase.m_stageRoots[s]));
    ASSERT_EQ(PairUids(plain.broadphase.getOverlappingPairCache()),
              PairUids(ours.broadphase.getOverlappingPairCache()));
    ASSERT_EQ(plain.broadphase.m_updates_call, ours.broadphase.m_updates_call);
    ASSERT_EQ(plain.dispatcher.getNumManifolds(), ours.dispatcher.getNumManifolds());
  }
  // Both ways were taken: the floor, the pillars at rest and the kinematic body between bursts kept their boxes;
  // every moved object had its box computed.
  EXPECT_GT(ours.world->boxesKept(), 600u * 5);
  EXPECT_GT(ours.world->boxesComputed(), 600u * 10);
  // The run is not trivially equal: balls have come to rest on the floor and pillars, some asleep.
  int sleeping = 0;
  for (auto& o : ours.objects) sleeping += o->getActivationState() == ISLAND_SLEEPING;
  EXPECT_GT(sleeping, 0);
}

// ---------------------------------------------------------------- through the engine

struct RestingThenMoved : ::testing::Test {
  World w;
  GameObject* wall = Box("wall", {5, 0, 0}, {1, 4, 4});
  GameObject* zone = Box("zone", {0, 0, -6}, {2, 2, 2}, true);
  GameObject* post = Ball("post", {0, 0, 6}, 0.5f, true);  // kinematic, left alone
  static std::string NameOf(const std::optional<RaycastHit>& h) { return h ? h->collider->name() : "none"; }
  static std::string Along(const Vec3& origin, const Vec3& dir) {
    return NameOf(Physics::Raycast(origin, dir, 100, layers::kEverything, QueryTriggerInteraction::Collide));
  }
};

TEST_F(RestingThenMoved, ObjectsAtRestForManyStepsAreFoundWhereTheyWereMoved) {
  // Long at rest: their boxes are kept step after step.
  w.Step(30);
  ASSERT_EQ(Along({0, 0, 0}, {1, 0, 0}), "wall");
  ASSERT_EQ(Along({0, 0, 0}, {0, 0, -1}), "zone");
  ASSERT_EQ(Along({0, 0, 0}, {0, 0, 1}), "post");

  struct Case {
    GameObject* object;
    Vec3 to;
    Vec3 oldDir, newDir;
  };
  const Case cases[] = {
      {wall, {-5, 0, 0}, {1, 0, 0}, {-1, 0, 0}},
      {zone, {0, 6, 0}, {0, 0, -1}, {0, 1, 0}},
      {post, {0, -6, 0}, {0, 0, 1}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object->name());
    c.object->transform()->SetPosition(c.to);
    w.Step();
    EXPECT_EQ(Along({0, 0, 0}, c.oldDir), "none");
    EXPECT_EQ(Along({0, 0, 0}, c.newDir), c.object->name());
    // And still there after more steps at rest in the new place.
    w.Step(10);
    EXPECT_EQ(Along({0, 0, 0}, c.newDir), c.object->name());
  }
}

TEST_F(RestingThenMoved, ABodyMeetsAStaticWallAndATriggerMovedIntoItsWay) {
  w.physics.SetGravity({0, 0, 0});
  GameObject* runner = Ball("runner", {0, 0, 0}, 0.5f);
  auto* rec = runner->AddComponent<Recorder>();
  auto* body = runner->GetComponent<RigidBody>();
  w.Step(30);  // wall, zone and post at rest long enough to keep their boxes
  ASSERT_TRUE(rec->log.empty());
  // The trigger comes over the body; then the wall is put across the body's path, which it runs into.
  zone->transform()->SetPosition({0, 0, 0});
  w.Step();
  EXPECT_EQ(rec->log, std::vector<std::string>{"Enter:zone"});
  wall->transform()->SetPosition({0, 0, -4});
  w.Step(5);
  body->SetVelocity({0, 0, -8});
  w.Step(40);
  EXPECT_NE(std::find(rec->log.begin(), rec->log.end(), "CollisionEnter:wall"), rec->log.end());
  EXPECT_GT(runner->transform()->position().z, -2.5f) << "the body went through the moved wall";
}

}  // namespace
