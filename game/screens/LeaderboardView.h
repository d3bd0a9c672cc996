#pragma once
/// The end-of-match placement list of the regular mode: one card per character, numbered from the last place up to
/// 1, the card added last at the top, the local player named "YOU" in yellow.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

/// One card of a standings board: the name, the place and the flag.
class LeaderboardCardView : public eng::Component {
 public:
  eng::Ref<eng::Text> playerName;
  eng::Ref<eng::Text> placement;
  eng::Ref<eng::Image> flag;
  /// The card's face and its place badge (tinted by place: gold, silver, bronze, then plain).
  eng::Ref<eng::Image> face;
  eng::Ref<eng::Image> badge;

  /// Fills the card: `name` as shown, in `colour`, the place, and the flag (hidden when there is none).
  void Set(const std::string& name, const eng::Color& colour, int place, std::shared_ptr<eng::Sprite> flagSprite,
           bool highlighted);
};

/// The name colour of the local player's card (red 1, green 0.92, blue 0.016).
inline constexpr eng::Color kPlayerNameColour{1.0f, 0.92f, 0.016f, 1.0f};
/// The name a card shows: "YOU" for the player, else the name, in upper case.
std::string CardName(const std::string& playerName, bool isPlayer);

class LeaderboardView : public eng::Component {
 public:
  /// Builds one card (a LeaderboardCardView on its root).
  eng::Prefab leaderboardCardTemplate;
  /// The cards made so far, in the order they were added.
  std::vector<eng::Ref<LeaderboardCardView>> entries;
  /// Where the cards are made (the field is spelled so).
  eng::Ref<eng::Transform> cointainer;

  /// A card for a character at place `remainingPlayer`, made the first child of the container.
  void AddLeaderboardEntry(const std::string& playerName, std::shared_ptr<eng::Sprite> playerFlag, int remainingPlayer,
                           bool isPlayer);
  /// A card for a vacant place: "-----" and no flag.
  void AddEmptyEntry(int remainingPlayer);
  void Show();
  void Hide();

  /// Stacks the cards from the top of the container in their order there.
  void LateUpdate() override;
  void Arrange();

 private:
  LeaderboardCardView* MakeCard();
};

/// The card template of the boards (a rounded face, a place badge, a flag and the name).
eng::GameObject* BuildLeaderboardCard();
/// Builds the placement list (hidden) under `parent` and returns its object.
eng::GameObject* BuildLeaderboardView(eng::Transform* parent);
