#pragma once
/// The lobby's settings menu: the music and effects switches, and the publisher's privacy-policy and terms pages
/// (or, where the consent service offers it, its privacy-settings screen).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "game/screens/ToggleAction.h"

class SettingsUI : public eng::Component {
 public:
  std::string privacyPolicyURL = "https://www.plumbo-games.example/privacy";
  std::string termsOfUseURL = "https://www.plumbo-games.example/terms";
  eng::Ref<eng::Button> privacyPolicy;
  eng::Ref<eng::Button> termsOfUse;
  eng::Ref<eng::Button> privacySettings;
  eng::Ref<ToggleAction> btnSounds;
  eng::Ref<ToggleAction> btnMusic;

  /// Shows the privacy entries the consent service asks for, wires them, and puts the two sound switches in the
  /// state stored by the audio manager ("Music Volume" / "Effects Volume", 1 when absent).
  void Start() override;

  /// Opens `url` in the system browser when it is an http(s) address; false (logged) otherwise.
  static bool OpenPage(const std::string& url);

 private:
  bool wired_ = false;
};
