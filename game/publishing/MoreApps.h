#pragma once
/// The more-apps button and the home-screen video slot: two small pieces of the publishing bridge on screens.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class Button;
class RectTransform;
}  // namespace eng

/// Asks the services for their more-apps placement when pressed.
class MoreApps : public eng::Component {
 public:
  /// The button on the same object (found when not set).
  eng::Ref<eng::Button> button;

  /// Shows itself (logged) and wires its click.
  void Awake() override;
  void OnDestroy() override;
  /// Stops when the services are not ready or the placement is not (offline: the no-internet popup shows);
  /// else makes the button non-interactable until the request resolves.
  void OnClick();

 private:
  eng::Subscription click_;
};

/// The home-screen video slot: shows the services' native campaign while enabled.
class NativeCampaignActivator : public eng::Component {
 public:
  /// Its own rectangle, scaled to show or hide the slot.
  eng::Ref<eng::RectTransform> ncHolder;
  /// Scale on tall phones (screen height / width strictly between 2.1 and 2.2).
  eng::Vec3 iPhoneXScale{1, 1, 1};

  void Awake() override;
  void OnDestroy() override;
  /// Waits 0.1 s of real time and asks for the video.
  void OnEnable() override;
  /// Hides the video and the slot.
  void OnDisable() override;

  /// The scale the slot takes once the video shows, for a screen of that size.
  eng::Vec3 ShownScale(int screenWidth, int screenHeight) const;

 private:
  eng::Routine ShowAfterDelay();
  eng::Routine ScaleAfterDelay();
  void SetScale(const eng::Vec3& s);
  eng::CompositeSubscription subs_;
};
