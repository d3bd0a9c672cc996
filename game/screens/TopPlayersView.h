#pragma once
/// The arena's live board: the three most grown characters, first at the top, with a crown over the leader;
/// rewritten after every death.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class PlayerState;

/// One line of the board: place, flag and name.
class TopPlayerCardView : public eng::Component {
 public:
  eng::Ref<eng::Text> playerName;
  eng::Ref<eng::Text> placement;
  eng::Ref<eng::Image> flag;
};

class TopPlayersView : public eng::Component {
 public:
  /// Template of a line of the board.
  eng::Prefab leaderboardCardTemplate;
  /// The lines made so far: entries[0] the third place, entries[2] the first.
  std::vector<eng::Ref<TopPlayerCardView>> entries;
  /// Where the lines are made (the field keeps its authored spelling).
  eng::Ref<eng::Transform> cointainer;
  /// The character wearing the crown.
  eng::Ref<PlayerState> topPlayer;

  /// Name colour of the local player's line (yellow); bots' lines are white.
  static eng::Color PlayerNameColour() { return eng::Color(1.0f, 0.92f, 0.016f, 1.0f); }

  /// Shows the board for `allPlayers` (most grown first) and crowns the first.
  void InitView(const std::vector<PlayerState*>& allPlayers);
  /// The crown moves to the new first; the three lines are rewritten (their place numbers stay).
  void RefreshView(const std::vector<PlayerState*>& allPlayers);
  /// Hides the board and takes the crown off.
  void DeactivateView();

 private:
  /// Writes `who` into `card`; an empty place (fewer than three characters) hides the line.
  static void Fill(TopPlayerCardView* card, PlayerState* who);
  TopPlayerCardView* AddCard(PlayerState* who, int place);
  void Crown(PlayerState* who);
  /// Stacks the shown lines from the top in their order.
  void Layout();
};

/// The board's scene object under `parent` (top left of the match display), inactive until a match starts.
eng::GameObject* BuildTopPlayersView(eng::Transform* parent);
