#pragma once
/// The reveal at the start of a game scene: a new rank first, then each newly earned skin in turn, with a use
/// control that wears the new skin at once (reloading the scene) and a continue control that moves on.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/Enums.h"

class PlumboSkins;
class Rank;

/// The veils of the new-skin reveal: the fractions of the screen's height dimmed above and below the skin, and
/// their colour.
inline constexpr float kRevealVeilTop = 0.42f;
inline constexpr float kRevealVeilBottom = 0.34f;
inline constexpr eng::Color kRevealVeilColour{0.06f, 0.04f, 0.16f, 0.55f};

class UnlockScreen : public eng::Component {
 public:
  eng::Ref<eng::GameObject> newSkinPanel, newRankPanel;
  /// World object the new skin stands on (put where the lobby character stands, which is hidden meanwhile).
  eng::Ref<eng::GameObject> skinSpot;
  eng::Ref<eng::Image> rankImage;
  eng::Ref<eng::Button> useBtn, continueBtn;
  eng::Ref<eng::Text> skinTxt, unlockReqTxt, rankTxt;
  /// The skin table (the match's).
  std::shared_ptr<PlumboSkins> plumboSkins;

  /// The reveal (= CheckUnlocks).
  void init();
  /// Shows the pending rank-up, else the first queued skin, else hides the screen.
  void CheckUnlocks();
  /// The new-rank panel: the rank's title and emblem.
  void NewRank(const Rank& rank);
  /// The new-skin panel: a copy of the skin on the spot, its name and requirement.
  void NewSkin(PlumboType type);
  /// Wears `type` ("ChosenPlumbo") and loads the game scene again.
  void SetNewSkin(PlumboType type);
  /// The back key while the screen shows: hides it (the same reveal returns at the next scene start).
  void HandleBackPressed();
  /// Hides the screen and puts the lobby character back; the rank flag and the queue stay for the next scene.
  void Close() { Hide(); }
  /// Whether the screen shows.
  bool showing() const { return gameObject()->activeSelf(); }

 private:
  void Hide();
  void ShowScreen();
  void SetLobbyCharacterShown(bool on);
  /// Continue sits under the rank card, or beside use under the new skin.
  void PlaceContinue(bool underRankCard);
  eng::Ref<eng::GameObject> copy_;
};

/// Builds the reveal screen under `canvas` (hidden) with its skin spot in the world.
eng::GameObject* BuildUnlockScreen(eng::Transform* canvas);
