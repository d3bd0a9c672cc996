// The camera's forward sample shared by the callers of one frame: a repeated question is answered without a new
// ray, and any change to the question (another frame, camera, position, direction, reach or layers) reads the
// scene again.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "game/core/CameraSample.h"

namespace {

constexpr uint32_t kFloorA = 1u << 15, kFloorB = 1u << 16;

class CameraSampleTest : public ::testing::Test {
 protected:
  eng::Engine engine;
  eng::PhysicsWorld& physics = eng::PhysicsWorld::Instance();
  eng::GameObject* floorA = Floor("a", 0.0f, 15);
  eng::GameObject* floorB = Floor("b", -3.0f, 16);
  eng::Camera* cam = MakeCamera("cam", eng::Vec3(0, 10, 0));

  static eng::GameObject* Floor(const std::string& name, float top, int layer) {
    eng::GameObject* g = eng::GameObject::Create(name);
    g->transform()->SetPosition(eng::Vec3(0, top - 0.5f, 0));
    g->AddComponent<eng::BoxCollider>()->SetSize(eng::Vec3(40, 1, 40));
    g->SetLayer(layer);
    return g;
  }
  static eng::Camera* MakeCamera(const std::string& name, const eng::Vec3& at) {
    eng::GameObject* g = eng::GameObject::Create(name);
    g->transform()->SetPosition(at);
    g->transform()->LookAt(at + eng::Vec3(0.5f, -1, 0));
    return g->AddComponent<eng::Camera>();
  }
  /// The sample, and whether a ray was cast for it.
  std::pair<std::optional<eng::Vec3>, bool> Ask(eng::Camera& c, float distance, uint32_t mask) {
    const int64_t before = CameraSample::cast();
    const auto p = CameraSample::Forward(c, distance, mask);
    return {p, CameraSample::cast() != before};
  }
  /// The answer of a plain ray for the same question.
  static std::optional<eng::Vec3> Truth(eng::Camera& c, float distance, uint32_t mask) {
    const auto h = eng::Physics::Raycast(c.transform()->position(), c.transform()->forward(), distance, mask);
    return h ? std::optional<eng::Vec3>(h->point) : std::nullopt;
  }
};

TEST_F(CameraSampleTest, ARepeatedQuestionInOneFrameCastsOnce) {
  engine.Frame(1.0f / 60);
  const auto [first, castFirst] = Ask(*cam, 600, kFloorA);
  ASSERT_TRUE(first.has_value());
  EXPECT_NEAR(first->y, 0.0f, 1e-3f);
  EXPECT_TRUE(castFirst);
  for (int i = 0; i < 5; ++i) {
    const auto [again, castAgain] = Ask(*cam, 600, kFloorA);
    EXPECT_FALSE(castAgain);
    EXPECT_EQ(again, first);
  }
}

TEST_F(CameraSampleTest, AnyOtherQuestionReadsTheSceneAgain) {
  eng::Camera* other = MakeCamera("other", eng::Vec3(0, 10, 0));  // the same pose, another camera
  struct Case {
    const char* what;
    std::function<void()> change;
    eng::Camera* camera;
    float distance;
    uint32_t mask;
  };
  const Case cases[] = {
      {"another layer", [] {}, cam, 600, kFloorB},
      {"a shorter reach", [] {}, cam, 5, kFloorA},
      {"another camera", [] {}, other, 600, kFloorA},
      {"a moved camera", [&] { cam->transform()->SetPosition(eng::Vec3(1, 8, 2)); }, cam, 600, kFloorA},
      {"a turned camera", [&] { cam->transform()->LookAt(eng::Vec3(-3, 0, 1)); }, cam, 600, kFloorA},
      {"a moved floor in the next frame",
       [&] {
         floorA->transform()->SetPosition(eng::Vec3(0, 1.5f, 0));
         engine.Frame(1.0f / 60);
       },
       cam, 600, kFloorA},
  };
  engine.Frame(1.0f / 60);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Ask(*cam, 600, kFloorA).first.has_value());  // the cache holds the plain question
    c.change();
    const auto [p, cast] = Ask(*c.camera, c.distance, c.mask);
    EXPECT_TRUE(cast);
    EXPECT_EQ(p, Truth(*c.camera, c.distance, c.mask));
  }
}

TEST_F(CameraSampleTest, ACameraOfAnotherSceneNeverGetsTheOldAnswer) {
  engine.Frame(1.0f / 60);
  ASSERT_TRUE(Ask(*cam, 600, kFloorA).first.has_value());
  // The camera goes and in the next frame a new one stands where it stood, over a floor that moved.
  engine.Destroy(cam->gameObject());
  floorA->transform()->SetPosition(eng::Vec3(0, 2.5f, 0));
  engine.Frame(1.0f / 60);
  eng::Camera* next = MakeCamera("next", eng::Vec3(0, 10, 0));
  const auto [p, cast] = Ask(*next, 600, kFloorA);
  EXPECT_TRUE(cast);
  ASSERT_TRUE(p.has_value());
  EXPECT_NEAR(p->y, 3.0f, 1e-3f);
}

// What stands in front of the sampled floor, on the sampled layer or not, with colliders on the object itself or
// below it: the sample is always the plain ray's nearest point on the sampled layers.
TEST_F(CameraSampleTest, WhatStandsInFrontGivesThePlainRaysAnswer) {
  struct Case {
    const char* what;
    int rootLayer, childLayer;  // the child's collider is used when childLayer >= 0
    bool body, trigger;
    float expectedY;  // where the sample lands
  };
  const Case cases[] = {
      {"a prop on another layer", 0, -1, false, false, 0.0f},
      {"a body on another layer", 0, -1, true, false, 0.0f},
      {"a body on another layer with a part on the sampled one", 0, 15, true, false, 4.0f},
      {"a body on the sampled layer with its part on another", 15, 0, true, false, 0.0f},
      {"an object on another layer with a child collider on the sampled one", 0, 15, false, false, 4.0f},
      {"a trigger on the sampled layer", 15, -1, false, true, 4.0f},
      {"a prop on the sampled layer", 15, -1, false, false, 4.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Straight under the camera's ray, 4 units over floor a.
    const eng::Vec3 ahead = cam->transform()->position() + cam->transform()->forward() * 6.0f;
    eng::GameObject* root = eng::GameObject::Create(std::string("blocker ") + c.what);
    root->SetLayer(c.rootLayer);
    root->transform()->SetPosition(eng::Vec3(ahead.x, 3.5f, ahead.z));
    eng::GameObject* holder = root;
    if (c.childLayer >= 0) {
      holder = eng::GameObject::Create("part", root->transform());
      holder->SetLayer(c.childLayer);
    }
    auto* box = holder->AddComponent<eng::BoxCollider>();
    box->SetSize(eng::Vec3(3, 1, 3));
    box->SetTrigger(c.trigger);
    if (c.body) root->AddComponent<eng::RigidBody>()->SetKinematic(true);
    engine.Frame(1.0f / 60);
    const auto [p, cast] = Ask(*cam, 600, kFloorA);
    EXPECT_TRUE(cast);
    const auto truth = Truth(*cam, 600, kFloorA);
    ASSERT_TRUE(truth.has_value());
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(*p, *truth);
    EXPECT_NEAR(p->y, c.expectedY, 1e-3f);
    engine.Destroy(root);
    engine.Frame(1.0f / 60);
  }
}

}  // namespace
