#pragma once
/// The local services' stand-in for an ad: a full-screen overlay with a countdown and a close control, shown in
/// windowed runs while a simulated rewarded video or interstitial plays. It runs on real time (the game is
/// paused under it).
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace eng {
class Button;
class Image;
class Text;
}  // namespace eng

class VelkAdOverlay : public eng::Component {
 public:
  /// Seconds the overlay stays after its countdown when nobody closes it.
  static constexpr float kLinger = 3.0f;

  /// Builds the overlay as a persistent top-most canvas and starts its countdown.
  static VelkAdOverlay* Open(bool rewarded, float seconds, std::function<void(bool)> done);
  /// The overlay on screen, if any.
  static VelkAdOverlay* Current();
  /// Makes VelkMgr show its ads on this overlay.
  static void Install();

  bool rewarded = false;
  float secondsLeft = 0;
  eng::Ref<eng::Text> countdownText;
  eng::Ref<eng::Button> closeButton;
  /// The close control's label: "Skip" before the end of the countdown, "X" after it.
  eng::Ref<eng::Text> closeLabel;
  /// The bar filling up as the ad plays.
  eng::Ref<eng::Image> progressFill;

  void Update() override;
  void OnDestroy() override;
  /// The countdown stands still while the program is in the background.
  void OnApplicationFocus(bool focused) override;
  /// The back key reached the services: closes the ad once its countdown is over, else does nothing.
  void BackPressed();
  bool paused() const { return paused_; }
  /// The close control: ends the ad (a rewarded video closed early earns nothing).
  void Close();
  bool countdownDone() const { return secondsLeft <= 0; }

 private:
  void Refresh();
  std::function<void(bool)> done_;
  float linger_ = kLinger;
  float totalSeconds_ = 0;
  bool closed_ = false;
  bool paused_ = false;
  static inline eng::Ref<VelkAdOverlay> current_;
};
