#include "game/screens/SetingsPanel.h"

#include "engine/platform/PlayerPrefs.h"
#include "game/audio/Vibrations.h"

void SetingsPanel::Init() {
  if (eng::GameObject* d = debugBtn.get()) d->SetActive(debugBuild);
  ToggleAction* t = toggle.get();
  const char* key = Vibrations::kPreferenceKey;
  bool on = true;
  if (!eng::PlayerPrefs::HasKey(key)) {
    eng::PlayerPrefs::SetInt(key, 1);
  } else {
    on = eng::PlayerPrefs::GetInt(key, 1) == 1;
  }
  // The switch's events carry the setting itself, so the state holds even without a control in the scene.
  if (t) {
    if (on)
      t->onEvents.Raise();
    else
      t->offEvents.Raise();
    t->toggleOn = !on;
  } else {
    Vibrations::canVibrate = on;
  }
}

void SetingsPanel::ToggleVibrations(bool vibrate) { Vibrations::SetCanVibrate(vibrate); }
