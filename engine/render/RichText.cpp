/*
 * Splits marked-up text into coloured runs in one left-to-right scan and reads the colour
 * notations its tags carry. Plain characters gather in a pending buffer; each accepted tag flushes
 * them under the colour on top of a stack, then changes that stack. Stripping goes through the
 * same parse, so both agree on what counts as a tag.
 */
#include "engine/render/RichText.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace eng {
namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Merges with the previous run when the colour is equal, so a dropped tag leaves no seam:
// "a<b>b</b>c" gives the single run "abc".
void Append(std::vector<TextRun>& runs, const std::string& text, const std::optional<Color>& color) {
  if (text.empty()) return;
  if (!runs.empty() && runs.back().color == color)
    runs.back().text += text;
  else
    runs.push_back({text, color});
}

}  // namespace

std::optional<Color> ParseColor(const std::string& raw) {
  std::string s = raw;
  // The size check keeps a lone quote from being taken as its own closing partner.
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) s = s.substr(1, s.size() - 2);
  if (!s.empty() && s[0] == '#') {
    const std::string h = s.substr(1);
    std::vector<int> d;
    for (char c : h) {
      if (Hex(c) < 0) return std::nullopt;
      d.push_back(Hex(c));
    }
    // Dividing by 15 equals doubling the digit: 8 gives 8/15, the same as 0x88/255.
    if (d.size() == 3) return Color(d[0] / 15.0f, d[1] / 15.0f, d[2] / 15.0f);
    if (d.size() == 6 || d.size() == 8) {
      const float a = d.size() == 8 ? (d[6] * 16 + d[7]) / 255.0f : 1.0f;
      return Color((d[0] * 16 + d[1]) / 255.0f, (d[2] * 16 + d[3]) / 255.0f, (d[4] * 16 + d[5]) / 255.0f, a);
    }
    return std::nullopt;
  }
  static const std::map<std::string, unsigned> names = {
      {"red", 0xff0000},    {"green", 0x008000},  {"blue", 0x0000ff},  {"white", 0xffffff},   {"black", 0x000000},
      {"yellow", 0xffff00}, {"orange", 0xffa500}, {"cyan", 0x00ffff},  {"magenta", 0xff00ff}, {"purple", 0x800080},
      {"grey", 0x808080},   {"gray", 0x808080},   {"brown", 0xa52a2a}, {"lime", 0x00ff00},    {"pink", 0xffc0cb}};
  auto it = names.find(Lower(s));
  if (it == names.end()) return std::nullopt;
  return Color::FromHex(it->second);
}

std::vector<TextRun> ParseRichText(const std::string& text) {
  std::vector<TextRun> runs;
  // The bottom entry stands for no colour and is never popped, so back() is valid even after
  // surplus closing tags.
  std::vector<std::optional<Color>> stack{std::nullopt};
  std::string pending;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      // In "a < b <b>c" the first '<' pairs with the far '>', matches no tag and stays literal;
      // the scan moves on one character and still finds "<b>".
      const size_t close = text.find('>', i + 1);
      if (close != std::string::npos) {
        const std::string tag = Lower(text.substr(i + 1, close - i - 1));
        bool consumed = true;
        std::optional<Color> push;
        bool doPush = false, doPop = false;
        if (tag.rfind("color=", 0) == 0) {
          push = ParseColor(text.substr(i + 7, close - i - 7));
          doPush = push.has_value();
          consumed = doPush;
        } else if (tag == "/color") {
          doPop = stack.size() > 1;
          consumed = doPop;
        } else if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i" || tag == "/size" ||
                   tag.rfind("size=", 0) == 0) {
          consumed = true;
        } else {
          consumed = false;
        }
        if (consumed) {
          // Flush before touching the stack: the pending text belongs to the colour in force
          // before this tag.
          Append(runs, pending, stack.back());
          pending.clear();
          if (doPush) stack.push_back(push);
          if (doPop) stack.pop_back();
          i = close + 1;
          continue;
        }
      }
    }
    pending += text[i++];
  }
  Append(runs, pending, stack.back());
  return runs;
}

std::string StripRichText(const std::string& text) {
  std::string out;
  for (const TextRun& r : ParseRichText(text)) out += r.text;
  return out;
}

}  // namespace eng
