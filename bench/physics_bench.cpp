// Physics step cost: a stage of static colliders with 30 capsule characters and 30 four-bone ragdolls, stepped
// through the engine and, for the same bodies, with bare Bullet in the same program.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace {

using namespace eng;

// Layers of the benchmark's stage and ragdolls.
namespace layer {
constexpr int kRagdoll = 9, kStage = 18;
}

constexpr float kDt = 0.02f;
constexpr int kCharacters = 30;
constexpr int kRagdolls = 30;
// At 0.02 s a step this is 5 s of simulated time. Ten warm-up steps and 3000 timed ones give 12
// redrops, at steps 250, 500 and so on to 3000.
constexpr int kRedropEvery = 250;  // steps; keeps ragdolls falling and colliding instead of asleep
// Fixed, so that both benchmarks cover the same stretch of simulation. A count chosen by the
// library would let the faster one run further into the scene.
constexpr int kIterations = 3000;

struct Box {
  Vec3 center, size;
};

// 40 static boxes: a floor, four walls and 35 obstacles on a grid.
std::vector<Box> StageBoxes() {
  // The floor is 1 thick and centred at -0.5, which puts its top at y = 0. Sizes are full extents,
  // not halves.
  std::vector<Box> v{{{0, -0.5f, 0}, {60, 1, 60}},
                     {{30, 2, 0}, {1, 4, 60}},
                     {{-30, 2, 0}, {1, 4, 60}},
                     {{0, 2, 30}, {60, 4, 1}},
                     {{0, 2, -30}, {60, 4, 1}}};
  // Seven columns 8 apart and five rows 10 apart. For i = 9, column 2 and row 1 give x = -8, z =
  // -10. The integer division picks the row.
  for (int i = 0; i < 35; ++i) v.push_back({{-24.0f + (i % 7) * 8, 0.75f, -20.0f + (i / 7) * 10}, {1.5f, 1.5f, 1.5f}});
  return v;
}

// Rows lie 3 units past the obstacle rows in z, so no character starts inside a box. With a height
// of 1.8 and a centre at 1.0, the capsule starts 0.1 above the floor.
Vec3 CharacterStart(int i) { return {-20.0f + (i % 6) * 8 + 4, 1.0f, -22.0f + (i / 6) * 10 + 5}; }
Vec3 RagdollStart(int i) { return {-22.0f + (i % 6) * 8 + 2, 3.0f + (i % 3), -18.0f + (i / 6) * 8}; }
// Characters run in circles so they stay awake and meet the obstacles.
Vec3 CharacterVelocity(int i, int step) {
  // A full turn takes about 126 steps (2π / 0.05), and i shifts the phase by one radian per
  // character. At speed 4 the circle has a radius of about 1.6.
  float a = 0.05f * step + i;
  return {4 * std::cos(a), 0, 4 * std::sin(a)};
}

struct BoneDef {
  int parent;
  Vec3 local;
  int axis;
};
// A parent must stand before its children, because both scenes look it up among the bones already
// built. The last bone hangs off bone 1, not bone 2, and lies along x. The root's offset is
// unused, as RagdollStart replaces it.
const BoneDef kBones[4] = {{-1, {0, 0, 0}, 1}, {0, {0, 0.6f, 0}, 1}, {1, {0, 0.6f, 0}, 1}, {1, {0.4f, 0.3f, 0}, 0}};

// ---------------------------------------------------------------- through the engine

class Runner : public Component {
 public:
  int index = 0;
  int step = 0;
  RigidBody* body = nullptr;
  void FixedUpdate() override {
    Vec3 v = CharacterVelocity(index, step++);
    // Keeps the vertical speed the simulation produced. Writing the zero from CharacterVelocity
    // would cancel gravity on each call.
    v.y = body->velocity().y;
    body->SetVelocity(v);
  }
};

struct EngineScene {
  Engine engine;
  std::vector<GameObject*> pelvises;
  // Same order as kBones within a ragdoll; Step pairs the two by index.
  std::vector<std::vector<RigidBody*>> bones;
  int steps = 0;
  EngineScene() {
    GameObject* stage = GameObject::Create("stage");
    for (const Box& b : StageBoxes()) {
      GameObject* g = GameObject::Create("block", stage->transform());
      g->SetLayer(layer::kStage);
      g->transform()->SetPosition(b.center);
      g->AddComponent<BoxCollider>()->SetSize(b.size);
    }
    for (int i = 0; i < kCharacters; ++i) {
      GameObject* g = GameObject::Create("character");
      g->transform()->SetPosition(CharacterStart(i));
      auto* cap = g->AddComponent<CapsuleCollider>();
      cap->SetRadius(0.4f);
      cap->SetHeight(1.8f);
      auto* rb = g->AddComponent<RigidBody>();
      rb->SetFreezeRotation(true);
      auto* r = g->AddComponent<Runner>();
      r->index = i;
      r->body = rb;
    }
    for (int i = 0; i < kRagdolls; ++i) {
      std::vector<GameObject*> objs;
      std::vector<RigidBody*> bodies;
      for (const BoneDef& d : kBones) {
        GameObject* g = GameObject::Create("bone", d.parent < 0 ? nullptr : objs[d.parent]->transform());
        g->SetLayer(layer::kRagdoll);
        g->transform()->SetLocalPosition(d.parent < 0 ? RagdollStart(i) : d.local);
        auto* cap = g->AddComponent<CapsuleCollider>();
        cap->SetRadius(0.15f);
        cap->SetHeight(0.5f);
        cap->SetDirection(d.axis);
        auto* rb = g->AddComponent<RigidBody>();
        rb->SetMass(2);
        if (d.parent >= 0) {
          auto* j = g->AddComponent<CharacterJoint>();
          j->SetConnectedBody(bodies[d.parent]);
          // Halfway back along the 0.6 offset of bones 1 and 2. BareScene repeats this anchor, the
          // limits, masses and capsule sizes by hand, so a change here must be made there too, or
          // the two sides stop being comparable.
          j->SetAnchor({0, -0.3f, 0});
          j->SetLimits(30, 30, 15);
        }
        objs.push_back(g);
        bodies.push_back(rb);
      }
      pelvises.push_back(objs[0]);
      bones.push_back(bodies);
    }
  }
  void Step() {
    // Counts before testing, so the first redrop comes at step 250 and not on the first step.
    if (++steps % kRedropEvery == 0) {
      for (int i = 0; i < kRagdolls; ++i) {
        for (size_t k = 1; k < 4; ++k) {
          bones[i][k]->transform()->SetLocalPosition(kBones[k].local);
          bones[i][k]->transform()->SetLocalRotation(Identity());
        }
        pelvises[i]->transform()->SetPositionAndRotation(RagdollStart(i), Identity());
        // Without the reset the bones would carry their old speed into the new fall, and a
        // sleeping body could stay hanging in the air.
        for (RigidBody* b : bones[i]) b->SetVelocity({0, 0, 0}), b->SetAngularVelocity({0, 0, 0}), b->WakeUp();
      }
    }
    engine.Frame(kDt);
  }
};

// ---------------------------------------------------------------- bare Bullet

struct BareScene {
  // Declaration order matters: the dispatcher and world take pointers to the members above them.
  // Destruction runs in reverse, so joints, bodies, statics and shapes are freed while the world
  // still exists.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btTypedConstraint>> joints;
  std::vector<btRigidBody*> characters;
  std::vector<std::vector<btRigidBody*>> ragdolls;
  int steps = 0;

  static btTransform At(const Vec3& p) { return btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)); }
  // With no motion state the pose is set by hand, and before the body joins the world, so that it
  // enters the broadphase at its real place. The bodies vector owns it; the returned pointer stays
  // valid as the vector grows.
  btRigidBody* Body(btCollisionShape* s, float mass, const btTransform& t) {
    btVector3 inertia(0, 0, 0);
    s->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, s, inertia);
    bodies.push_back(std::make_unique<btRigidBody>(info));
    btRigidBody* b = bodies.back().get();
    b->setWorldTransform(t);
    world.addRigidBody(b);
    return b;
  }
  BareScene() {
    world.setGravity(btVector3(0, -9.81f, 0));
    for (const Box& b : StageBoxes()) {
      shapes.push_back(std::make_unique<btBoxShape>(btVector3(b.size.x, b.size.y, b.size.z) * 0.5f));
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(shapes.back().get());
      o->setWorldTransform(At(b.center));
      // Static boxes skip pairs with other static ones, so touching walls and floor cost nothing
      // in the narrow phase.
      world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                               btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
      statics.push_back(std::move(o));
    }
    for (int i = 0; i < kCharacters; ++i) {
      // Bullet's capsule height leaves out the caps: 1.0 + 2 × 0.4 = 1.8, the engine side's
      // height.
      shapes.push_back(std::make_unique<btCapsuleShape>(0.4f, 1.0f));
      btRigidBody* b = Body(shapes.back().get(), 1, At(CharacterStart(i)));
      b->setAngularFactor(btVector3(0, 0, 0));
      characters.push_back(b);
    }
    for (int i = 0; i < kRagdolls; ++i) {
      std::vector<btRigidBody*> rd;
      Vec3 world0 = RagdollStart(i);
      std::vector<Vec3> pos;
      for (const BoneDef& d : kBones) {
        Vec3 p = d.parent < 0 ? world0 : pos[d.parent] + d.local;
        pos.push_back(p);
        if (d.axis == 0)
          shapes.push_back(std::make_unique<btCapsuleShapeX>(0.15f, 0.2f));
        else
          shapes.push_back(std::make_unique<btCapsuleShape>(0.15f, 0.2f));
        btRigidBody* b = Body(shapes.back().get(), 2, At(p));
        if (d.parent >= 0) {
          btTransform fa = At({0, -0.3f, 0});
          // Expresses the child's anchor in the parent's space, so both frames coincide at the
          // start and the joint begins unstrained. For bone 1 that is 0.6 - 0.3 = 0.3 above the
          // parent's centre.
          btTransform fb = rd[d.parent]->getWorldTransform().inverse() * b->getWorldTransform() * fa;
          auto c = std::make_unique<btConeTwistConstraint>(*b, *rd[d.parent], fa, fb);
          c->setLimit(30 * kDeg2Rad, 30 * kDeg2Rad, 15 * kDeg2Rad);
          world.addConstraint(c.get(), true);
          joints.push_back(std::move(c));
        }
        rd.push_back(b);
      }
      ragdolls.push_back(rd);
    }
  }
  // The world holds raw pointers, so everything is detached before the vectors free it. Joints go
  // first because they refer to the bodies.
  ~BareScene() {
    for (auto& j : joints) world.removeConstraint(j.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
    for (auto& o : statics) world.removeCollisionObject(o.get());
  }
  void Step() {
    if (++steps % kRedropEvery == 0) {
      for (int i = 0; i < kRagdolls; ++i) {
        Vec3 p = RagdollStart(i);
        for (size_t k = 0; k < 4; ++k) {
          // Walks the chain in world space; bone 3 first steps back from bone 2 to bone 1. For
          // ragdoll 0, y goes 3.0, 3.6, 4.2, then 3.6 + 0.3 = 3.9.
          if (k > 0) p = (k == 3 ? p - kBones[2].local : p) + kBones[k].local;
          btRigidBody* b = ragdolls[i][k];
          b->setWorldTransform(At(p));
          b->setLinearVelocity(btVector3(0, 0, 0));
          b->setAngularVelocity(btVector3(0, 0, 0));
          b->activate(true);
        }
      }
    }
    for (int i = 0; i < kCharacters; ++i) {
      Vec3 v = CharacterVelocity(i, steps);
      btRigidBody* b = characters[i];
      b->setLinearVelocity(btVector3(v.x, b->getLinearVelocity().y(), v.z));
      b->activate(true);
    }
    // Zero substeps makes Bullet take exactly one step of kDt, with no accumulator or
    // interpolation.
    world.stepSimulation(kDt, 0, kDt);
  }
};

// Building the scene and ten warm-up steps stay outside the timed loop. A repetition calls the
// function again, so it starts from a new scene.
void BM_EngineStep(benchmark::State& state) {
  EngineScene scene;
  for (int i = 0; i < 10; ++i) scene.Step();
  for (auto _ : state) scene.Step();
  state.counters["contact_pairs"] = static_cast<double>(PhysicsWorld::Instance().contactPairCount());
}
BENCHMARK(BM_EngineStep)->Iterations(kIterations)->Repetitions(6)->Unit(benchmark::kMicrosecond);

void BM_BareBulletStep(benchmark::State& state) {
  BareScene scene;
  for (int i = 0; i < 10; ++i) scene.Step();
  for (auto _ : state) scene.Step();
}
BENCHMARK(BM_BareBulletStep)->Iterations(kIterations)->Repetitions(6)->Unit(benchmark::kMicrosecond);

// Keeps the per-run times so main can print the goal line.
class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, std::vector<double>> times;
  // Takes single runs and leaves out the aggregates, which would otherwise mix means and
  // deviations into the times. The bare function name is the key main looks up.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) times[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
    ConsoleReporter::ReportRuns(runs);
  }
};

// The fastest repetition is the one least disturbed by other load. Empty input gives 0, which main
// reads as no result.
double Min(const std::vector<double>& v) {
  double m = v.empty() ? 0 : v[0];
  for (double x : v) m = std::min(m, x);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  eng::log::Init("", true);
  // Interleaved repetitions: both sides see the same machine load, so the ratio is not skewed by a busy spell.
  std::vector<char*> args(argv, argv + argc);
  // A named string, because the library wants mutable char pointers that stay alive through
  // Initialize.
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.push_back(interleave.data());
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  Collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  double engine = Min(reporter.times["BM_EngineStep"]);
  double bare = Min(reporter.times["BM_BareBulletStep"]);
  // A benchmark left out by a filter has time 0, so no line is printed and nothing is divided by
  // zero. Times of 420 and 400 would print 1.050. Missing the goal does not change the exit code.
  if (engine > 0 && bare > 0) std::printf("GOAL step_ratio %.3f <= 1.05\n", engine / bare);
  return 0;
}
