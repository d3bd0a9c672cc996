#pragma once
// The joystick on a running engine with scripted input, as the match scene builds it, for the joystick's tests and
// those of the keys and controller that steer through it: the bus messages and steering events are counted.
#include <gtest/gtest.h>

#include <memory>

#include "../core/CoreTestSupport.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "game/core/DebugData.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/input/OnscreenJoyStick.h"

namespace input_test {

/// Fixed frame time of every run.
constexpr float kDt = 0.05f;

class JoystickRig : public ::testing::Test {
 protected:
  void SetUp() override {
    core_test::ResetMatchStatics();
    eng::Screen::SetSize(720, 1280);
    eng::Screen::SetSafeArea(eng::Rect{});  // a window made by an earlier test may have left its own
    input = engine.AddOwnedSystem(std::make_unique<eng::Input>());
    input->SetScreenSize(720, 1280);
    script = engine.AddOwnedSystem(std::make_unique<eng::ScriptedInput>());
    eng::EventSystem::Install(engine);
    settings = std::make_shared<DebugData>(DebugData::Load());
    settings->DebugFloatSettings().Set("JoystickSensitivity", 12.0f);
    settings->DebugFloatSettings().Set("JoystickMagnitude", 0.5f);
    GameLogic::gameData = settings;
    GameEvents::Init();
    subs.Add(GameEvents::Receive<GameEvents::PlayerInput::Touch>().Subscribe([this](const auto&) { ++touches; }));
    subs.Add(GameEvents::Receive<GameEvents::PlayerInput::Drag>().Subscribe([this](const auto&) { ++drags; }));
    subs.Add(GameEvents::Receive<GameEvents::PlayerInput::Release>().Subscribe([this](const auto&) { ++releases; }));
    canvasObj = eng::GameObject::Create("Canvas");
    canvasObj->AddComponent<eng::RectTransform>();
    canvasObj->AddComponent<eng::Canvas>();
  }
  void TearDown() override {
    subs.Dispose();
    core_test::ResetMatchStatics();
  }

  /// Builds and shows the joystick as the match scene does, and counts its steering and release events.
  OnscreenJoyStick* Make() {
    eng::GameObject* obj = BuildJoystick(canvasObj->transform());
    obj->SetActive(true);
    stick = obj->GetComponent<OnscreenJoyStick>();
    moveSub = stick->JoyStickMoved.Subscribe([this](eng::Vec2 d, float p) {
      lastDir = d;
      lastPercent = p;
      ++moves;
    });
    releaseSub = stick->ReleaseTap.Subscribe([this] { ++releaseTaps; });
    engine.Frame(kDt);
    return stick;
  }

  eng::Engine engine;
  eng::Input* input = nullptr;
  eng::ScriptedInput* script = nullptr;
  std::shared_ptr<DebugData> settings;
  eng::GameObject* canvasObj = nullptr;
  OnscreenJoyStick* stick = nullptr;
  eng::CompositeSubscription subs;
  eng::Subscription moveSub, releaseSub;
  int touches = 0, drags = 0, releases = 0, moves = 0, releaseTaps = 0;
  eng::Vec2 lastDir{0, 0};
  float lastPercent = -1;
};

}  // namespace input_test
