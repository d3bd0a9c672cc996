#pragma once
/// The vibration switch of the settings menu (and the debug menu's button in debug builds).
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/screens/ToggleAction.h"

class SetingsPanel : public eng::Component {
 public:
  /// The vibration control.
  eng::Ref<ToggleAction> toggle;
  /// Opens the debug menu; shown only in a debug build.
  eng::Ref<eng::GameObject> debugBtn;
  /// Whether this is a debug build (tests set it to try both).
  static inline bool debugBuild =
#ifdef NDEBUG
      false;
#else
      true;
#endif

  /// Called when the game scene is created: puts the switch and Vibrations::canVibrate in the stored state
  /// ("Vibrations", written as 1 on the first run).
  void Init();
  /// The switch's events: sets Vibrations::canVibrate and stores it under "Vibrations" as 1 or 0.
  void ToggleVibrations(bool vibrate);
};
