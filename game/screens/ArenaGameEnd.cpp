/*
 * Writes the arena panel's result title and colours the image on the title's parent, which is
 * looked up through the hierarchy on each call.
 */
#include "game/screens/ArenaGameEnd.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "game/screens/TextFit.h"

eng::Image* ArenaGameEnd::TitleBand() const {
  eng::Text* title = panelTitle.get();
  eng::Transform* band = title ? title->transform()->parent() : nullptr;
  return band ? band->gameObject()->GetComponent<eng::Image>() : nullptr;
}

void ArenaGameEnd::SetOutcome(bool won) {
  if (eng::Text* title = panelTitle.get()) title->text = won ? "WIN!" : "FAIL!";
  // With no parent, or no Image on it, only the text changes.
  if (eng::Image* band = TitleBand()) band->color = won ? kArenaWinBandColour : kArenaFailBandColour;
}

void ArenaGameEnd::FitName(eng::Text& name, const std::string& text) {
  FitOnOneLine(name, text, kPodiumNameFontSize);
}
