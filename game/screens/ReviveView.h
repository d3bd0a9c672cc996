#pragma once
/// The revive offer shown after a loss: a countdown with its fill, a revive control that asks for a rewarded
/// video and a continue control that declines. The back key declines too.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace eng {
class Button;
class GameObject;
class Image;
class Text;
class Transform;
}  // namespace eng

class ReviveView : public eng::Component {
 public:
  /// Length of the countdown in seconds.
  float countDownTime = 5.0f;
  /// The countdown number.
  eng::Ref<eng::Text> countdownLbl;
  /// Radial fill of the time left (1 → 0).
  eng::Ref<eng::Image> countdownMainFill;
  /// Declines the offer.
  eng::Ref<eng::Button> continueBtn;
  /// Asks for the video.
  eng::Ref<eng::Button> reviveBtn;
  /// The running countdown.
  eng::RoutineHandle countdownRoutine;
  /// Called when the countdown has run out, and on the back key.
  std::function<void()> onCountdownEnd;
  /// Called when the countdown reaches 0.
  std::function<void()> onReviveCounterTimeout;

  /// Adds the first two as click listeners of the continue and revive controls and keeps the other two.
  void SetUp(std::function<void()> onContinuePressed, std::function<void()> onReviveButton,
             std::function<void()> onCountdownEnd, std::function<void()> onReviveCounterTimeout);
  /// Activates the view and starts the countdown.
  void Show();
  /// Deactivates the view, removes the controls' click listeners and stops the countdown.
  void Hide();
  /// Counts `countDownTime` down in scaled time; at 0 the revive control stops working, and 15 frames later
  /// `act` runs.
  eng::Routine StartCountdown(std::function<void()> act);
  /// The back key while the view is up: the countdown-end action, and the view goes away.
  void HandleBackPressed();
  /// Tests the back key every frame.
  void Update() override;

  /// Whether the view is on screen.
  bool Shown() const;
};

/// Builds the offer (inactive) under the match canvas and returns its view.
ReviveView* BuildReviveView(eng::Transform* canvas);
