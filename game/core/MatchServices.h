#pragma once
/// What the layers below the match may ask of the match in progress, and the notifications it raises for them.
/// The match manager implements it; characters, stages, camera, audio, analytics and screens reach the match
/// only through this interface (GameLogic::gameManager, MatchServices::current) and never include the manager.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "game/core/Enums.h"
#include "game/core/GameSession.h"

namespace eng {
class Camera;
class GameObject;
}  // namespace eng

class PlayerState;
class PlumboSkins;

class MatchServices : public eng::Component {
 public:
  /// The manager of the current game scene (read by the match manager as GManager::Instance).
  static inline eng::Ref<MatchServices>& current = GameSession::state.currentMatch;

  /// Raised when a match or a revived match starts: (missionName, usedRevive).
  static inline eng::Event<std::string, bool> OnMissionStart;
  /// Raised when the local player loses: (score, missionName, deathType, usedRevive, isRvAvailable, puH, puF, puI).
  static inline eng::Event<int, std::string, std::string, bool, bool, int, int, int> OnMissionFailed;
  /// Raised when the local player wins: (score, missionName, usedRevive, puH, puF, puI).
  static inline eng::Event<int, std::string, bool, int, int, int> OnMissionCompleted;
  /// Raised at the end of an arena match.
  static inline eng::Event<> OnArenaGameOver;
  /// Stage lighting switch, read by the stage controller.
  static inline bool& useLightColors = GameSession::state.useLightColors;

  /// The local player's character (empty before it is spawned).
  virtual PlayerState* LocalPlayer() const = 0;
  /// The skin table of this scene (may be null: callers fall back to the default table).
  virtual PlumboSkins* Skins() const = 0;
  /// The main camera of this scene.
  virtual eng::Camera* MainCamera() const = 0;
  /// The on-screen joystick object.
  virtual eng::GameObject* Joystick() const = 0;
  /// Value the start countdown counts down from.
  virtual float StartTime() const = 0;
  /// Mode of this scene's match.
  virtual GameMode CurrentGameMode() const = 0;
  /// Tutorial state of this match.
  virtual TutorialStage GetTutorialStage() const = 0;
  /// The stage controller's layout index.
  virtual int GetLayoutIndex() const = 0;
  /// True while the local player's loss is being shown.
  virtual bool LossBeingShown() const = 0;
  /// The local player activated a power-up of `type` (counted for the mission report).
  virtual void CountPowerUp(PowerUpType type) = 0;
  /// A character has left the match: one of the live icons of the match display turns dead (a random one).
  virtual void MarkOneIconDead() = 0;
  /// Reloads the game scene, with or without the loading overlay.
  virtual void ResetGame(bool showLoading) = 0;
  /// The start countdown has shown "go" (after CountdownEnded).
  virtual void LevelStarted() = 0;
  /// A countdown (the start or a revive countdown) has shown "go": the match runs.
  virtual void CountdownEnded() = 0;
  /// The match display shows the results: the match no longer runs.
  virtual void ResultsShown() = 0;
};
