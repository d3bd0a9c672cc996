#pragma once
/// The lobby of the game scene, shown over the stage between matches: the main menu (play, arena, name, level),
/// the skin menu, the map menu, the settings menu, the quit popup and the arena-unlocked popup, and the back key
/// that closes them in turn. The layout follows the screen's safe area in portrait and in landscape.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

class CameraController;
class SkinSelection;
class StageSelection;
class SettingsUI;
class SetingsPanel;
class UnlockScreen;
class PlayerState;
namespace eng {
class RectTransform;
}

/// The sound bank's clip every lobby button plays when pressed (on the interface source, Effects group).
inline constexpr const char* kLobbyClickSound = "ui_click";

/// Where a lobby widget sits in one orientation: anchor in its parent, position from the anchor and size.
struct LobbyPlacement {
  eng::Vec2 anchor;
  eng::Vec2 pos;
  eng::Vec2 size;
};

class LobbyView : public eng::Component {
 public:
  /// The follow camera (its skin-menu view).
  eng::Ref<CameraController> cam;
  /// The main menu (title, play, arena, name, the menu buttons); hidden while another menu is open.
  eng::Ref<eng::GameObject> mainMenu;
  eng::Ref<eng::GameObject> settingMenu;
  eng::Ref<eng::GameObject> quitPopup;
  /// Shown when the arena has just been unlocked.
  eng::Ref<eng::GameObject> arenaUnlockedPopup;
  /// Glow of the arena control while the arena is unlocked and not entered yet.
  eng::Ref<eng::GameObject> arenaBtnGlow;
  eng::Ref<SkinSelection> skinMenu;
  eng::Ref<StageSelection> mapMenu;
  /// Plays a regular match (wired to GManager::StartGame).
  eng::Ref<eng::Button> levelsBtn;
  /// Enters the arena (wired to GManager::SwitchGameMode); shown once the arena is unlocked.
  eng::Ref<eng::Button> arenaBtn;
  eng::Ref<eng::Button> skinsBtn;
  eng::Ref<eng::Button> settingsBtn;
  eng::Ref<eng::Button> skinsCloseBtn;
  eng::Ref<eng::Button> mapCloseBtn;
  eng::Ref<eng::Button> mapsBtn;
  /// The player's name; its changes go to GManager's name handler.
  eng::Ref<eng::InputField> nameField;
  /// "Level {0}" over the play control, shown once the tutorial is cleared.
  eng::Ref<eng::Text> levelTitle;
  /// The dark rounded badge behind the level title (shown and hidden with it), so the title reads over the stage.
  eng::Ref<eng::GameObject> levelBadge;
  /// Seconds of the camera's move into and out of the skin menu.
  float camLerpTime = 0.45f;
  bool skinMenuOpened = false;
  bool skinMenuAnimationActive = false;

  /// The settings menu's parts (set up when the scene is created) and the reveal screen.
  eng::Ref<SettingsUI> settingsUI;
  eng::Ref<SetingsPanel> settingsPanel;
  eng::Ref<UnlockScreen> unlockScreen;
  /// Yaw of the lobby character in the lobby and in the skin menu (the game manager's characterRot and
  /// characterRotSkin).
  float characterRot = 180.0f;
  float characterRotSkin = 160.0f;

  /// Cleans the name field before anyone else hears its changes.
  void Awake() override;
  /// Wires the menu buttons, the arena check and the level title.
  void Start() override;
  /// The back key; the layout when the screen turns.
  void Update() override;
  /// Shows or hides the whole lobby.
  void Show(bool on);
  bool shown() const;

  /// Asks DataHolder::CheckArenaUnlock with need = "LevelsNeededForArena" and level = the stored
  /// DifficultyFactor; the popup shows when that check unlocked the arena; the arena control is interactable
  /// exactly when need <= level and shown once the arena is unlocked; its glow shows exactly while "ArenaUnlocked"
  /// is 1.
  void CheckArenaUnlocked();
  /// The level title's text: "Level {0}" with DifficultyFactor + 1, or 0 before the tutorial is cleared.
  static std::string LevelTitleText();

  /// Opens (true) or closes the skin menu: the camera glides to the skin view over camLerpTime, then the menu
  /// shows (or the main menu comes back with the worn skin put back on).
  void SkinMenuActive(bool value);
  /// Opens or closes the map menu (opening also counts the consecutive days played).
  void MapMenuActive(bool value);
  void SettingsMenuActive(bool value);
  void QuitPopupActive(bool value);
  void ArenaUnlockedPopupActive(bool value);
  /// The back key: the services and the no-connection popup first, then the open menu, then the quit popup.
  void HandleBackPressed();
  /// The quit popup's controls.
  void QuitPopupYesClicked();
  void QuitPopupNoClicked();

  /// Set-up when the game scene is created: the vibration switch.
  void InitSettings();
  /// The reveal of a new rank and new skins (the game manager calls it 0.15 s after the scene is created).
  void RevealUnlocks();

  /// The name as typed without control characters.
  static std::string CleanName(const std::string& typed);
  /// Shows the map menu's theme (its picture, colour and name) when it changed.
  void RefreshMapMenu(bool force = false);

  /// Whether the layout is the landscape one (the screen wider than tall).
  bool landscape() const { return landscape_; }
  /// Places the menus for portrait or landscape inside the safe area.
  void ApplyLayout(bool landscape);
  /// Registers a widget placed by ApplyLayout.
  void AddLayout(eng::RectTransform* widget, const LobbyPlacement& portrait, const LobbyPlacement& landscape);
  /// Registers a text whose size ApplyLayout sets per orientation.
  void AddFontLayout(eng::Text* text, float portrait, float landscape);
  /// The rectangle that follows the screen's safe area; every menu hangs under it.
  eng::Ref<eng::RectTransform> safeArea;

 private:
  eng::Routine SkinMenuRoutine(bool value);
  PlayerState* LobbyCharacter() const;
  void FitSafeArea();
  bool wired_ = false;
  bool landscape_ = false;
  bool layoutApplied_ = false;
  bool rankPlaced_ = false;
  int shownStage_ = -1;
  eng::RoutineHandle skinRoutine_;
  struct Placed {
    eng::Ref<eng::RectTransform> widget;
    LobbyPlacement portrait, landscape;
  };
  std::vector<Placed> layout_;
  struct Sized {
    eng::Ref<eng::Text> text;
    float portrait, landscape;
  };
  std::vector<Sized> fonts_;
};

/// Builds the lobby under the canvas `canvas` (active) and returns its object.
eng::GameObject* BuildLobbyView(eng::Transform* canvas);
