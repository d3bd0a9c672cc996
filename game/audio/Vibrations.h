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

  /// The preference key of the settings screen's vibration switch (1 on, 0 off).
  static constexpr const char* kPreferenceKey = "Vibrations";
  /// The settings screen's switch: sets canVibrate and stores it under "Vibrations".
  static void SetCanVibrate(bool on);
  /// What the settings screen does when it is set up: canVibrate = the stored switch (on when absent).
  static void LoadPreference();
};
