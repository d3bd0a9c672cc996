#pragma once
/// Texts that must stay on one line in their element: a long name shrinks until it fits.
#include <string>

#include "engine/ui/Text.h"

/// Shows `text` on one line at `fontSize`, or smaller when that is wider than the element (less `margin` on each
/// side). The text's width grows with its size, so one scale brings it inside.
inline void FitOnOneLine(eng::Text& t, const std::string& text, float fontSize, float margin = 4.0f) {
  t.text = text;
  t.wrap = false;
  t.fontSize = fontSize;
  const float room = t.rectTransform()->rect().width - 2.0f * margin;
  const float needed = t.preferredWidth();
  if (needed > room && needed > 0.0f && room > 0.0f) t.fontSize = fontSize * room / needed;
}
