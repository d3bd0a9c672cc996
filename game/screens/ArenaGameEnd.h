#pragma once
/// The arena end panel's scene references (held by the match view as its arena panel).
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class ArenaPedestal;

class ArenaGameEnd {
 public:
  eng::Ref<eng::GameObject> panel;
  /// The local player's kills.
  eng::Ref<eng::Text> endKillsTxt;
  /// Three flag images, first to third place.
  std::vector<eng::Ref<eng::Image>> winningFlags;
  /// Three name texts, first to third place.
  std::vector<eng::Ref<eng::Text>> winningPlayerNames;
  std::vector<eng::Ref<eng::GameObject>> podiumSpots;
  /// The podium.
  eng::Ref<ArenaPedestal> arenaPedestalAnimCtrl;
  /// "WIN!" or "FAIL!".
  eng::Ref<eng::Text> panelTitle;

  eng::GameObject* Panel() const { return panel.get(); }
  eng::Text* EndKillsTxt() const { return endKillsTxt.get(); }
  const std::vector<eng::Ref<eng::Image>>& WinningFlags() const { return winningFlags; }
  const std::vector<eng::Ref<eng::Text>>& WinningPlayerNames() const { return winningPlayerNames; }
  const std::vector<eng::Ref<eng::GameObject>>& PodiumSpots() const { return podiumSpots; }
  ArenaPedestal* ArenaPedestalAnimCtrl() const { return arenaPedestalAnimCtrl.get(); }
  eng::Text* PanelTitle() const { return panelTitle.get(); }
};
