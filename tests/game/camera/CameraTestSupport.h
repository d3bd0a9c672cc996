#pragma once
// Shared set-up of the camera tests: a headless engine with the settings asset published and the game scene's
// main camera built by its builder.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "game/camera/CameraController.h"
#include "game/core/DebugData.h"
#include "game/core/GameLogic.h"

namespace camera_test {

/// Frame time of every camera test (one physics step per frame).
constexpr float kDt = 0.02f;

inline float LobbyFov() { return GameLogic::Data().DebugFloatSettings()["LobbyCamFOV MK"]; }

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameLogic::gameData = std::make_shared<DebugData>(DebugData::Load());
    GameLogic::gameRunning = false;
    camObj = BuildCameraRig();
    cam = camObj->GetComponent<CameraController>();
    ASSERT_NE(cam, nullptr);
    Frame();  // the first frame builds the rig
  }
  void TearDown() override {
    eng::Time::SetTimeScale(1.0f);
    GameLogic::gameRunning = false;
    GameLogic::currentPlayers.Clear();
    GameLogic::gameData.reset();
  }

  void Frame(int n = 1) { engine.RunFrames(n, kDt); }
  eng::Transform* Pivot() const { return cam->pivot->transform(); }
  eng::Transform* Lower() const { return cam->lowerArm->transform(); }
  eng::Transform* Upper() const { return cam->upperArm->transform(); }
  eng::Camera* Camera() const { return camObj->GetComponent<eng::Camera>(); }

  /// An empty scene object at `pos` to follow or glide to.
  eng::Transform* Marker(const eng::Vec3& pos, const char* name = "Marker") {
    eng::GameObject* g = eng::GameObject::Create(name);
    g->transform()->SetPosition(pos);
    return g->transform();
  }

  eng::Engine engine;
  eng::GameObject* camObj = nullptr;
  CameraController* cam = nullptr;
};

inline void ExpectNear(const eng::Vec3& a, const eng::Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace camera_test
