#pragma once
/// Colour tags in texts: "<color=#ff0000>red</color>", "<color=blue>…</color>"; <b>, <i> and <size=…> are
/// accepted and dropped. Malformed tags stay as literal text.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

/// A stretch of text with the colour in force (none: the widget's own colour).
struct TextRun {
  std::string text;
  std::optional<Color> color;
  bool operator==(const TextRun&) const = default;
};

/// "#rgb", "#rrggbb", "#rrggbbaa" or a colour name (red, green, blue, white, black, yellow, orange, cyan,
/// magenta, purple, grey/gray, brown, lime, pink); empty for anything else.
std::optional<Color> ParseColor(const std::string& s);
/// Splits `text` into runs; nested colours restore the outer colour when closed.
std::vector<TextRun> ParseRichText(const std::string& text);
/// The text without its tags.
std::string StripRichText(const std::string& text);

}  // namespace eng
