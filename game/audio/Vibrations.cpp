#include "game/audio/Vibrations.h"

#include "engine/input/Haptics.h"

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

void Vibrations::InitIphoneHaptic() {
  if (isIphone) eng::Haptics::Init();
}
