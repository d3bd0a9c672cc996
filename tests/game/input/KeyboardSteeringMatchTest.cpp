// A desktop player in a real headless match: scripted keys and a controller stick go through Input, the
// joystick's keyboard and controller source and the locomotion; the test reads the player's body and swing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "../match/GManagerTestSupport.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "game/characters/Movement.h"
#include "game/characters/PlayerState.h"
#include "game/input/OnscreenJoyStick.h"

namespace {

class KeyboardSteeringMatchTest : public spine_test::SpineTest {
 protected:
  void SetUp() override {
    SpineTest::SetUp();
    script = engine.AddOwnedSystem(std::make_unique<eng::ScriptedInput>());
  }

  /// A regular match with the tutorial cleared, run past "go"; the local player's locomotion.
  Movement* PlayPastGo() {
    ClearTutorial();
    Boot().startGame = true;
    if (!BootToLobby()) return nullptr;
    if (!RunUntil([] { return GameLogic::gameRunning; }, 15.0)) return nullptr;
    // A moment after "go", as a person would start steering.
    RunFor(0.2);
    PlayerState* p = GManager::Instance ? GManager::Instance->LocalPlayer() : nullptr;
    OnscreenJoyStick* stick = p && p->Move() ? p->Move()->Joystick() : nullptr;
    if (!stick || !stick->gameObject()->activeInHierarchy()) return nullptr;
    releaseSub = stick->ReleaseTap.Subscribe([this] { ++releaseTaps; });
    // What is measured is the steering: the stage's traps and the bots' hits, which have their own tests, are
    // kept off the player (on some draws a fire jet stands a few steps to the right of its spawn).
    p->isInvincible = true;
    p->canBeHit = false;
    return p->Move();
  }

  void RunFor(double seconds) {
    const double end = eng::Time::time() + seconds;
    while (eng::Time::time() < end - 1e-6) engine.Frame(spine_test::kDt);
  }
  void At(double fromNow, const eng::InputEvent& e) { script->Add(eng::Time::time() + fromNow, e); }
  static eng::InputEvent KeyEvent(eng::InputEvent::Kind kind, eng::Key k) {
    eng::InputEvent e;
    e.kind = kind;
    e.key = k;
    return e;
  }
  static eng::InputEvent StickEvent(float x) {
    eng::InputEvent e;
    e.kind = eng::InputEvent::ControllerAxis;
    e.id = static_cast<int>(eng::ControllerAxis::LeftX);
    e.value = x;
    return e;
  }

  /// The camera's right on the ground: where the joystick's +x steers.
  static eng::Vec3 ScreenRight() {
    eng::Vec3 r = eng::Camera::main()->transform()->right();
    r.y = 0;
    return glm::normalize(r);
  }
  static float HorizontalSpeed(const Movement& m) {
    const eng::Vec3 v = m.rBody->velocity();
    return glm::length(eng::Vec2(v.x, v.z));
  }

  /// Runs frames until the swing starts (or `seconds` pass); true when it did.
  bool SwingWithin(const Movement& m, double seconds) {
    return RunUntil([&m] { return m.isAttacking; }, seconds);
  }

  eng::ScriptedInput* script = nullptr;
  /// The joystick's releases (the automatic attack may swing too when a bot comes close; it raises none).
  eng::Subscription releaseSub;
  int releaseTaps = 0;
};

TEST_F(KeyboardSteeringMatchTest, HoldingDRunsRightAndLettingGoAttacks) {
  Movement* move = PlayPastGo();
  ASSERT_NE(move, nullptr) << "a match past \"go\"";
  ASSERT_NE(eng::Camera::main(), nullptr);
  eng::Transform* body = move->transform();
  const eng::Vec3 right = ScreenRight();
  EXPECT_GT(right.x, 0.9f) << "the follow camera looks along +z: the screen's right is world +x";
  const eng::Vec3 p0 = body->position();

  At(0.0, KeyEvent(eng::InputEvent::KeyDown, eng::Key::D));
  At(0.5, KeyEvent(eng::InputEvent::KeyUp, eng::Key::D));
  RunFor(0.45);
  EXPECT_EQ(releaseTaps, 0) << "no release while D is held";
  EXPECT_GT(HorizontalSpeed(*move), 1.0f) << "still running";
  const eng::Vec3 d = body->position() - p0;
  EXPECT_GT(glm::dot(d, right), 1.5f) << "0.45 s of D carries the player well to the right";
  EXPECT_GT(d.x, 1.5f);
  EXPECT_LT(std::abs(d.z), 0.5f * std::abs(d.x)) << "and mostly sideways";

  ASSERT_TRUE(SwingWithin(*move, 0.2)) << "letting go of D swings the attack";
  EXPECT_EQ(releaseTaps, 1);
  RunFor(0.05);
  EXPECT_LT(HorizontalSpeed(*move), 0.5f) << "and stops the player";
}

TEST_F(KeyboardSteeringMatchTest, SpaceAttacksOnTheSpot) {
  Movement* move = PlayPastGo();
  ASSERT_NE(move, nullptr);
  const eng::Vec3 p0 = move->transform()->position();
  At(0.0, KeyEvent(eng::InputEvent::KeyDown, eng::Key::Space));
  At(0.1, KeyEvent(eng::InputEvent::KeyUp, eng::Key::Space));
  ASSERT_TRUE(SwingWithin(*move, 0.1)) << "Space swings";
  EXPECT_EQ(releaseTaps, 1);
  RunFor(0.3);
  const eng::Vec3 d = move->transform()->position() - p0;
  EXPECT_LT(glm::length(eng::Vec2(d.x, d.z)), 0.3f) << "without moving the player";
}

TEST_F(KeyboardSteeringMatchTest, TheControllerStickRunsLeftAndCentringAttacks) {
  Movement* move = PlayPastGo();
  ASSERT_NE(move, nullptr);
  eng::Transform* body = move->transform();
  const eng::Vec3 right = ScreenRight();
  const eng::Vec3 p0 = body->position();
  At(0.0, StickEvent(-0.1f));  // resting in the dead zone
  At(0.2, StickEvent(-1.0f));
  At(0.7, StickEvent(-0.08f));
  RunFor(0.15);
  EXPECT_LT(glm::length(body->position() - p0), 0.3f) << "a stick in its dead zone does not steer";
  RunFor(0.5);
  EXPECT_EQ(releaseTaps, 0);
  const eng::Vec3 d = body->position() - p0;
  EXPECT_LT(glm::dot(d, right), -1.5f) << "the stick to the left runs the player left";
  ASSERT_TRUE(SwingWithin(*move, 0.2)) << "the stick back to centre swings";
  EXPECT_EQ(releaseTaps, 1);
}

}  // namespace
