#pragma once
/// The rank widget of the lobby: the player's rank title, its emblem and a bar filling with the wins counted
/// towards the next of ten ranks. Showing it performs a due rank-up, which queues the new-rank reveal for the
/// next scene start (GameLogic::rankUp and GameLogic::newRank).
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/Rank.h"

class PlayerRankView : public eng::Component {
 public:
  /// The rank's title.
  eng::Ref<eng::Text> playerRank;
  /// The progress bar (a filled image).
  eng::Ref<eng::Image> playerProgressBar;
  /// The rank's emblem.
  eng::Ref<eng::Image> playerRankImage;
  /// The ten ranks.
  std::shared_ptr<PlayerRanks> ranksConfig;
  /// The rank the widget shows.
  Rank currentRank;

  /// Shows the widget's rank the first time it is shown.
  void Start() override;
  /// Every later showing refreshes it.
  void OnEnable() override;

  /// Refreshes the widget and performs a due rank-up: with rank at most 8 and "MatchesPlayed" (not 0) at least
  /// the current rank's `rankUpAmount`.
  void SetRankView();
  /// One rank up (at most 9); "MatchesPlayed" back to 0; the new rank is queued for its reveal.
  void RankUp();
  /// One more counted win: "MatchesPlayed" + 1.
  static void CountMatchPlayed();
  /// One more game won: "TotalMatchesPlayed" + 1, through the persistent holder when there is one.
  static void IncreaseTotalWins();
  /// The stored rank of `ranksConfig` ("PlayerRank", 0 when absent).
  Rank GetRank() const;

 private:
  void Show(float fill);
  bool started_ = false;
};

/// Builds the rank widget (title, emblem, bar) under `parent` with the ranks of content/ranks.json, its rank
/// taken from the preference store.
eng::GameObject* BuildPlayerRankView(eng::Transform* parent);
