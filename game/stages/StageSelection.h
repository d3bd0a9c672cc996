#pragma once
/// The stage chooser panel of the lobby's map menu: a picture and title of a theme, left and right buttons that
/// toggle between the Kitchen and Garden themes, and a select button that remembers the choice under
/// "ChosenStage" (the level order, not this choice, decides the stage of a match).
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/Enums.h"
#include "game/stages/StageData.h"

class LobbyView;

/// A theme's pictures in the chooser and the description of its unlock.
struct StageInfo {
  std::shared_ptr<eng::Sprite> locked;
  std::shared_ptr<eng::Sprite> unlocked;
  /// What unlocks the theme (the unlock record's text).
  std::string info;
};

/// Theme → its chooser entry.
using StageInfoByType = std::map<StageTheme, StageInfo>;

class StageSelection : public eng::Component {
 public:
  eng::Ref<eng::Button> rightBtn;
  eng::Ref<eng::Button> leftBtn;
  eng::Ref<eng::Button> selectBtn;
  eng::Ref<eng::Image> stageImg;
  eng::Ref<eng::GameObject> lockImage;
  eng::Ref<eng::Text> stageTxt;
  eng::Ref<eng::Text> unlockText;
  /// The stage settings asset.
  std::shared_ptr<Stages> stages;
  /// The pictures per theme.
  StageInfoByType stageSpr;
  /// The lobby screen the panel belongs to.
  eng::Ref<LobbyView> lobbyView;
  /// Opens or closes the lobby's map menu (the lobby wires it to its map-menu switch).
  std::function<void(bool)> mapMenuActive;
  /// The theme shown (a StageTheme value).
  int currentStage = 0;
  /// The theme last selected (a StageTheme value).
  int chosenStage = 0;

  /// The preference the selection is stored under.
  static constexpr const char* kChosenStageKey = "ChosenStage";

  /// Binds the three buttons.
  void Start() override;

  /// Both arrows toggle between Kitchen (0) and Garden (1).
  void OnLeftClick();
  void OnRightClick();
  /// Closes the map menu; stores the shown theme as "ChosenStage" when it changed (or always with the setting
  /// "LayoutSwitching").
  void OnSelectClick();
  /// Shows the chosen theme again when another one is shown: its unlocked picture and its name with spaces.
  void SetCurrentStage();

 private:
  eng::CompositeSubscription clicks_;
};
