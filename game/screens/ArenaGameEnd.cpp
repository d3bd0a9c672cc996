#include "game/screens/ArenaGameEnd.h"

#include <algorithm>

#include "engine/core/Transform.h"

eng::Image* ArenaGameEnd::TitleBand() const {
  eng::Text* title = panelTitle.get();
  eng::Transform* band = title ? title->transform()->parent() : nullptr;
  return band ? band->gameObject()->GetComponent<eng::Image>() : nullptr;
}

void ArenaGameEnd::SetOutcome(bool won) {
  if (eng::Text* title = panelTitle.get()) title->text = won ? "WIN!" : "FAIL!";
  if (eng::Image* band = TitleBand()) band->color = won ? kArenaWinBandColour : kArenaFailBandColour;
}

void ArenaGameEnd::FitName(eng::Text& name, const std::string& text) {
  name.text = text;
  name.wrap = false;
  name.fontSize = kPodiumNameFontSize;
  // The text's width grows with its size, so one scale brings it inside the spot (a little margin each side).
  const float room = name.rectTransform()->rect().width - 8.0f;
  const float needed = name.preferredWidth();
  if (needed > room && needed > 0.0f && room > 0.0f) name.fontSize = kPodiumNameFontSize * room / needed;
}
