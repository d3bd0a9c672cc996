/*
 * Sets up the settings menu when it starts: it picks which privacy entries to show, connects their
 * buttons and brings the sound switches in line with the stored volumes.
 */
#include "game/screens/SettingsUI.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/audio/AudioManager.h"
#include "game/publishing/VelkWrapper.h"

bool SettingsUI::OpenPage(const std::string& url) {
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
    eng::log::Warn("SettingsUI: not opening \"{}\": only http(s) pages are opened", url);
    return false;
  }
  return eng::OpenURL(url);
}

void SettingsUI::Start() {
  const bool showOption = VelkWrapper::Exists() && VelkWrapper::Instance()->ShouldShowPrivacyPolicyOption();
  if (privacySettings) privacySettings->gameObject()->SetActive(showOption);
  if (privacyPolicy) privacyPolicy->gameObject()->SetActive(!showOption);
  if (termsOfUse) termsOfUse->gameObject()->SetActive(!showOption);
  // A second Start must not add the listeners again, or one press would open a page twice.
  if (!wired_) {
    wired_ = true;
    if (privacyPolicy) privacyPolicy->onClick.Add([this] { OpenPage(privacyPolicyURL); });
    if (termsOfUse) termsOfUse->onClick.Add([this] { OpenPage(termsOfUseURL); });
    if (privacySettings)
      privacySettings->onClick.Add([] {
        if (VelkWrapper::Exists()) VelkWrapper::Instance()->ShowPrivacySettings();
      });
  }
  // A stored 0 is applied as one press, which assumes the switch is still in its starting state.
  if (eng::PlayerPrefs::GetInt(AudioManager::kMusicVolumeKey, 1) == 0)
    if (ToggleAction* m = btnMusic.get()) m->CallNextToggleableAction();
  if (eng::PlayerPrefs::GetInt(AudioManager::kEffectsVolumeKey, 1) == 0)
    if (ToggleAction* s = btnSounds.get()) s->CallNextToggleableAction();
}
