#pragma once
// Small builders shared by the physics tests.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"

namespace physics_test {

using namespace eng;

constexpr float kDt = 0.02f;

/// Layers the tests put objects on (the engine gives layers no meaning; these are only distinct numbers).
namespace layer {
inline constexpr int kDefault = 0, kWater = 4, kRagdoll = 9, kStage = 18, kDeath = 23;
}

/// Records every notification its object receives, as "Enter:other" and so on.
class Recorder : public Component {
 public:
  std::vector<std::string> log;
  std::vector<Collision> collisions;
  void OnTriggerEnter(Collider& c) override { log.push_back("Enter:" + c.name()); }
  void OnTriggerStay(Collider& c) override { stays.push_back(c.name()); }
  void OnTriggerExit(Collider& c) override { log.push_back("Exit:" + c.name()); }
  void OnCollisionEnter(const Collision& c) override {
    log.push_back("CollisionEnter:" + c.collider->name());
    collisions.push_back(c);
  }
  void OnCollisionExit(const Collision& c) override { log.push_back("CollisionExit:" + c.collider->name()); }
  std::vector<std::string> stays;
};

inline GameObject* Box(const std::string& name, const Vec3& pos, const Vec3& size, bool trigger = false) {
  GameObject* g = GameObject::Create(name);
  g->transform()->SetPosition(pos);
  auto* b = g->AddComponent<BoxCollider>();
  b->SetSize(size);
  b->SetTrigger(trigger);
  return g;
}

inline GameObject* Ball(const std::string& name, const Vec3& pos, float radius, bool kinematic = false) {
  GameObject* g = GameObject::Create(name);
  g->transform()->SetPosition(pos);
  g->AddComponent<SphereCollider>()->SetRadius(radius);
  auto* rb = g->AddComponent<RigidBody>();
  rb->SetKinematic(kinematic);
  return g;
}

/// A fresh engine with a physics world and one frame per fixed step.
struct World {
  Engine engine;
  PhysicsWorld& physics = PhysicsWorld::Instance();
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) engine.Frame(kDt);
  }
};

}  // namespace physics_test
