#pragma once
/// The arena end panel's scene references (held by the match view as its arena panel).
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class ArenaPedestal;

/// Colour of the arena panel's title band for a won and a lost match.
inline constexpr eng::Color kArenaWinBandColour{1.0f, 0.824f, 0.247f, 1.0f};
inline constexpr eng::Color kArenaFailBandColour{0.435f, 0.455f, 0.886f, 1.0f};
/// Size of a podium name that fits on its line; longer names shrink until they fit.
inline constexpr float kPodiumNameFontSize = 30.0f;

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
  /// The band behind the title.
  eng::Image* TitleBand() const;
  /// Titles the panel "WIN!" on its win colour or "FAIL!" on its fail colour.
  void SetOutcome(bool won);
  /// Sets a podium name on one line, at the podium size or smaller so the whole name fits its spot's width.
  static void FitName(eng::Text& name, const std::string& text);
};
