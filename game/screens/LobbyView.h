#pragma once
/// The lobby of the game scene: the play control, the arena control (shown once the arena is unlocked), the
/// player's name field and the level title, drawn large in the bundled font over the stage. The skin, settings
/// and map menus are not part of this lobby yet.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

class LobbyView : public eng::Component {
 public:
  /// The main menu (title, play, arena, name); hidden while a match is played.
  eng::Ref<eng::GameObject> mainMenu;
  /// Shown when the arena has just been unlocked.
  eng::Ref<eng::GameObject> arenaUnlockedPopup;
  /// Glow of the arena control while the arena is unlocked and not entered yet.
  eng::Ref<eng::GameObject> arenaBtnGlow;
  /// Plays a regular match (wired to GManager::StartGame).
  eng::Ref<eng::Button> levelsBtn;
  /// Enters the arena (wired to GManager::SwitchGameMode); shown once the arena is unlocked.
  eng::Ref<eng::Button> arenaBtn;
  /// The player's name; its changes go to GManager's name handler.
  eng::Ref<eng::InputField> nameField;
  /// "Level {0}" over the play control, shown once the tutorial is cleared.
  eng::Ref<eng::Text> levelTitle;

  /// The arena check and the level title.
  void Start() override;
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
};

/// Builds the lobby under the canvas `canvas` (active) and returns its object.
eng::GameObject* BuildLobbyView(eng::Transform* canvas);
