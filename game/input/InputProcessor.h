#pragma once
/// Turns the touch tracker's fingers into taps and holds (a finger down for `MaxTapTime` holds), forwards the
/// first finger's moves while it holds, and passes the joystick's steering on.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class Text;
}
class TouchTrack;
class OnscreenJoyStick;

class InputProcessor : public eng::Component {
 public:
  eng::Ref<eng::Text> output;
  eng::Ref<TouchTrack> touchTracker;
  eng::Ref<OnscreenJoyStick> joyStick;
  float MaxTapTime = 0.2f;
  float fingerOneTapStart = 0;
  bool fingerOnePressed = false;
  bool fingerOneHold = false;
  float fingerTwoTapStart = 0;
  bool fingerTwoPressed = false;
  bool fingerTwoHold = false;
  eng::Vec2 fingerOneTapPosition{0, 0};
  eng::Vec2 fingerTwoTapPosition{0, 0};

  eng::Event<eng::Vec2> FingerOneHoldStarted;
  eng::Event<> FingerOneHoldReleased;
  eng::Event<eng::Vec2> FingerOneTapped;
  eng::Event<eng::Vec2> FirstTouchPosition;
  eng::Event<eng::Vec2> FingerTwoHoldStarted;
  eng::Event<> FingerTwoHoldReleased;
  eng::Event<eng::Vec2> FingerTwoTapped;
  eng::Event<eng::Vec2, float> OnJoyStick;
  eng::Event<> OnJoyStickHidden;

  void Start() override;
  void Update() override;
  void OnDestroy() override { subscriptions_.clear(); }
  /// Switches the joystick's object off.
  void DisableUI();

  void FingerOnePress(eng::Vec3 p);
  void FingerOneMove(eng::Vec3 p);
  void FingerOneRelease();
  void FingerTwoPress(eng::Vec3 p);
  void FingerTwoRelease();

 private:
  void Label(const char* text);
  std::vector<eng::Subscription> subscriptions_;
};
