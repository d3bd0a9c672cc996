/*
 * Sends every haptic request through one check of canVibrate, so a request made while it is off is
 * dropped, not queued. SetCanVibrate and LoadPreference both write that flag; until LoadPreference
 * runs, a stored "off" has no effect.
 */
#include "game/audio/Vibrations.h"

#include "engine/input/Haptics.h"
#include "engine/platform/PlayerPrefs.h"

namespace {

void Play(eng::HapticKind kind) {
  if (Vibrations::canVibrate) eng::Haptics::Play(kind);
}

}  // namespace

void Vibrations::LightVibration() { Play(eng::HapticKind::LightImpact); }
void Vibrations::MediumVibration() { Play(eng::HapticKind::MediumImpact); }
void Vibrations::HeavyVibration() { Play(eng::HapticKind::HeavyImpact); }
void Vibrations::FailureVibration() { Play(eng::HapticKind::Failure); }
void Vibrations::SelectionVibration() { Play(eng::HapticKind::Selection); }
void Vibrations::SuccessVibration() { Play(eng::HapticKind::Success); }
void Vibrations::WarningVibration() { Play(eng::HapticKind::Warning); }

// Does not look at canVibrate, so the service is set up even while the switch is off.
void Vibrations::InitIphoneHaptic() {
  if (isIphone) eng::Haptics::Init();
}

void Vibrations::SetCanVibrate(bool on) {
  canVibrate = on;
  eng::PlayerPrefs::SetInt(kPreferenceKey, on ? 1 : 0);
}

void Vibrations::LoadPreference() { canVibrate = eng::PlayerPrefs::GetInt(kPreferenceKey, 1) != 0; }
