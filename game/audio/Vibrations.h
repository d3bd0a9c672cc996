#pragma once
/// Haptic feedback of the game's seven kinds, all silenced by the player's vibration switch.
#include "engine/platform/Device.h"

class Vibrations {
 public:
  /// The settings screen's vibration switch; true at every launch.
  static inline bool canVibrate = true;
  /// Whether the program runs on an iPhone.
  static inline bool isIphone = eng::Device::platform() == "iOS";

  static void LightVibration();
  static void MediumVibration();
  static void HeavyVibration();
  static void FailureVibration();
  static void SelectionVibration();
  static void SuccessVibration();
  static void WarningVibration();
  /// Prepares the platform's haptics service; only an iPhone needs it.
  static void InitIphoneHaptic();
};
