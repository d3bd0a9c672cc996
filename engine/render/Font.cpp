/*
 * Bakes a TrueType file into one texture atlas and lays text out as quads that sample it.
 * LoadChecked checks the file, packs the ranges in kBakeRanges at one pixel size and stores each
 * glyph's box, texture coordinates and advance at that size; measuring and layout then scale by
 * fontSize / bake_. Layout decodes the text, breaks it into lines, aligns them and emits the
 * quads. A bad font file throws ContentError from LoadChecked; Load turns that into an empty font,
 * while Default lets it through.
 */
#include "engine/render/Font.h"

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/platform/Content.h"
#include "engine/render/FontCheck.h"
#include "engine/render/RichText.h"

namespace eng {

// Never fails: a bad lead byte, a cut-off sequence or a wrong continuation byte becomes U+FFFD.
std::vector<uint32_t> DecodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits. For C3 A9 the length is 2, C3 & 1F is 3, and 3
    // << 6 | 29 gives E9.
    uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 2) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    out.push_back(ok ? cp : 0xFFFD);
    // After a bad sequence only one byte is skipped, so C3 41 gives U+FFFD and then the 'A' is
    // still read.
    i += ok ? len : 1;
  }
  return out;
}

namespace {

/// The characters baked into the atlas.
struct BakeRange {
  int first, count;
};
// Covers 32 to 126, 160 to 255, the right single quote and the ellipsis. Find answers with '?' for
// characters outside these ranges.
constexpr BakeRange kBakeRanges[] = {{32, 95}, {160, 96}, {0x2019, 1}, {0x2026, 1}};

/// The content folder's copy first (Content::Root honours --content), then the source tree's.
std::string FindContent(const std::string& rel) {
  namespace fs = std::filesystem;
  // With an error code exists() reports failure as false instead of throwing.
  std::error_code ec;
  const std::string viaContent = Content::PathOf(rel);
  if (fs::exists(viaContent, ec)) return viaContent;
#ifdef PLUMBO_SOURCE_DIR
  const fs::path src = fs::path(PLUMBO_SOURCE_DIR) / "content" / rel;
  if (fs::exists(src, ec)) return src.string();
#endif
  return viaContent;
}

}  // namespace

std::shared_ptr<Font> Font::Load(const std::string& path, float bake) {
  try {
    return LoadChecked(path, bake);
  } catch (const ContentError& e) {
    log::Error("Font: {}; texts with it stay empty", e.what());
    auto font = std::make_shared<Font>();
    font->bake_ = bake;
    font->atlas_ = Texture::White();
    return font;
  }
}

std::shared_ptr<Font> Font::LoadChecked(const std::string& path, float bake, const std::string& shownName) {
  const std::string& name = shownName.empty() ? path : shownName;
  auto font = std::make_shared<Font>();
  font->bake_ = bake;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ContentError(name + ": cannot read the font (" + path + ")");
  std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // stb_truetype trusts every offset in the file: check what it will read before it reads it.
  const TrueTypeCheck check(ttf);
  if (!check.fault().empty()) throw ContentError(name + ": a damaged or unsupported font: " + check.fault());
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, ttf.data(), 0)) throw ContentError(name + ": a damaged or unsupported font");
  for (const BakeRange& r : kBakeRanges)
    for (int cp = r.first; cp < r.first + r.count; ++cp) {
      // A character the font lacks maps to glyph 0, which is checked like the others.
      const int glyph = stbtt_FindGlyphIndex(&info, cp);
      if (std::string fault = check.Glyph(static_cast<uint32_t>(glyph)); !fault.empty())
        throw ContentError(name + ": a damaged font: " + fault + fmt::format(" (character U+{:04X})", cp));
    }
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
  // Chosen so that ascent minus descent spans `bake` pixels. descent_ is normally negative, which
  // is why LineHeight subtracts it.
  const float scale = stbtt_ScaleForPixelHeight(&info, bake);
  font->ascent_ = asc * scale;
  font->descent_ = desc * scale;
  font->lineGap_ = gap * scale;

  const int size = 1024;
  std::vector<unsigned char> alpha(size * size);
  stbtt_pack_context pc;
  // The padding of 2 pixels keeps filtered sampling from picking up a neighbouring glyph.
  stbtt_PackBegin(&pc, alpha.data(), size, size, 0, 2, nullptr);
  stbtt_PackSetOversampling(&pc, 1, 1);
  for (const BakeRange& r : kBakeRanges) {
    std::vector<stbtt_packedchar> chars(r.count);
    if (!stbtt_PackFontRange(&pc, ttf.data(), 0, bake, r.first, r.count, chars.data()))
      log::Warn("Font '{}': glyphs from U+{:04X} did not all fit the atlas", path, r.first);
    for (int i = 0; i < r.count; ++i) {
      float x = 0, y = 0;
      stbtt_aligned_quad q;
      // x and y restart at 0 for each glyph, so the stored box is relative to the pen position on
      // the baseline, with y pointing down.
      stbtt_GetPackedQuad(chars.data(), size, size, i, &x, &y, &q, 0);
      // An entry still zero was not packed; leaving it out lets Find fall back to '?'.
      if (chars[i].x1 == 0 && chars[i].xadvance == 0) continue;
      font->glyphs_[r.first + i] = {q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1, chars[i].xadvance};
    }
  }
  stbtt_PackEnd(&pc);
  std::vector<uint8_t> rgba(size * size * 4);
  for (int i = 0; i < size * size; ++i) {
    // White everywhere with the coverage in alpha, so filtering at glyph edges mixes in no dark
    // colour.
    rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
    rgba[i * 4 + 3] = alpha[i];
  }
  font->atlas_ = Texture::FromPixels(size, size, std::move(rgba));
  font->atlas_->wrapMode = WrapMode::Clamp;
  font->atlas_->name = path;
  return font;
}

const std::shared_ptr<Font>& Font::Default() {
  // A missing or damaged interface font is a content fault (the program stops with its content exit code).
  static std::shared_ptr<Font> font = LoadChecked(FindContent(kDefaultFont), 64, kDefaultFont);
  return font;
}

// Null only when '?' is absent too, as in the empty font from Load, so callers must test the
// result.
const Font::Glyph* Font::Find(uint32_t cp) const {
  auto it = glyphs_.find(cp);
  if (it != glyphs_.end()) return &it->second;
  it = glyphs_.find('?');
  return it == glyphs_.end() ? nullptr : &it->second;
}

float Font::LineHeight(float fontSize) const {
  if (!valid()) return 0;
  return (ascent_ - descent_ + lineGap_) * fontSize / bake_;
}

float Font::MeasureWidth(const std::string& text, float fontSize) const {
  float w = 0;
  for (uint32_t cp : DecodeUtf8(text))
    if (const Glyph* g = Find(cp)) w += g->advance;
  return w * fontSize / bake_;
}

// Quads are placed in a box of size extents with its origin at the bottom left and y up. Text that
// does not fit is not clipped and simply runs past the box.
TextLayout Font::Layout(const std::string& text, const TextSettings& st) const {
  TextLayout out;
  if (!valid() || text.empty()) return out;
  const float scale = st.fontSize / bake_;
  struct Ch {
    uint32_t cp;
    Color color;
  };
  std::vector<Ch> chars;
  if (st.richText) {
    for (const TextRun& r : ParseRichText(text))
      for (uint32_t cp : DecodeUtf8(r.text)) chars.push_back({cp, r.color.value_or(st.color)});
  } else {
    for (uint32_t cp : DecodeUtf8(text)) chars.push_back({cp, st.color});
  }
  auto adv = [&](uint32_t cp) {
    if (cp == '\n' || cp == '\r') return 0.0f;
    const Glyph* g = Find(cp);
    return g ? g->advance * scale : 0.0f;
  };

  // Lines as index ranges into `chars`; greedy breaks at spaces, long words break anywhere.
  const bool wrap = st.wrap && st.extents.x > 0;
  // `end` is exclusive. The newline or space at which a line was broken belongs to neither line.
  struct Line {
    size_t begin, end;
    float width;
  };
  std::vector<Line> lines;
  // Counted apart from lineW, because preferredWidth is the widest line the text would have with
  // no wrapping.
  float unwrappedMax = 0, unwrapped = 0;
  size_t lineStart = 0;
  float lineW = 0;
  size_t lastSpace = SIZE_MAX;
  for (size_t i = 0; i < chars.size(); ++i) {
    const uint32_t cp = chars[i].cp;
    if (cp == '\n') {
      lines.push_back({lineStart, i, lineW});
      unwrappedMax = std::max(unwrappedMax, unwrapped);
      unwrapped = lineW = 0;
      lineStart = i + 1;
      lastSpace = SIZE_MAX;
      continue;
    }
    const float a = adv(cp);
    unwrapped += a;
    // 0.01 absorbs rounding. i > lineStart gives each line at least one character, so the loop
    // advances even in a box narrower than a glyph. Spaces may hang over the edge, as they are
    // trimmed later.
    if (wrap && lineW + a > st.extents.x + 0.01f && i > lineStart && cp != ' ') {
      // With "aa bb", 10 units per character and a box of 45, the last 'b' would reach 50: the
      // line becomes "aa" with width 20 and the next starts at index 3. A space at the very start
      // of a line is no break point, since it would leave an empty line.
      if (lastSpace != SIZE_MAX && lastSpace > lineStart) {
        float w = 0;
        for (size_t k = lineStart; k < lastSpace; ++k) w += adv(chars[k].cp);
        lines.push_back({lineStart, lastSpace, w});
        lineStart = lastSpace + 1;
      } else {
        lines.push_back({lineStart, i, lineW});
        lineStart = i;
      }
      // Characters from the new start up to i were already passed, so their width is summed again;
      // in the example that is 10 for the first 'b'.
      lineW = 0;
      for (size_t k = lineStart; k < i; ++k) lineW += adv(chars[k].cp);
      lastSpace = SIZE_MAX;
    }
    if (cp == ' ') lastSpace = i;
    lineW += a;
  }
  // Added even when empty, so text ending in a newline gets a last blank line that counts towards
  // the height.
  lines.push_back({lineStart, chars.size(), lineW});
  unwrappedMax = std::max(unwrappedMax, unwrapped);
  // Trailing spaces do not count towards alignment.
  for (Line& l : lines)
    while (l.end > l.begin && chars[l.end - 1].cp == ' ') l.width -= adv(chars[--l.end].cp);

  const float lineH = LineHeight(st.fontSize) * st.lineSpacing;
  const float blockH = lineH * lines.size();
  out.preferredWidth = unwrappedMax;
  out.preferredHeight = blockH;
  const int a = static_cast<int>(st.alignment);
  // Relies on the alignment values running left to right, then top to bottom: 5 gives column 2 and
  // row 1, right-aligned in the middle row.
  const int col = a % 3, row = a / 3;
  // Upper edge of the text block. With a box height of 100 and a block of 40 it is 100, 70 or 40
  // for top, middle and bottom.
  float top = row == 0 ? st.extents.y : row == 1 ? (st.extents.y + blockH) * 0.5f : blockH;
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& l = lines[li];
    out.lineWidths.push_back(l.width);
    float x = col == 0 ? 0 : col == 1 ? (st.extents.x - l.width) * 0.5f : st.extents.x - l.width;
    const float baseline = top - li * lineH - ascent_ * scale;
    for (size_t k = l.begin; k < l.end; ++k) {
      const uint32_t cp = chars[k].cp;
      const Glyph* g = Find(cp);
      if (!g) continue;
      // Blank glyphs get no quad but still move the pen below.
      if (cp != ' ' && g->x1 > g->x0) {
        GlyphQuad q;
        // Glyph boxes have y down and the layout has y up, so y1 becomes the lower edge and t1
        // goes with it. With baseline 50, scale 0.5, y0 -40 and y1 8, the quad spans 46 to 70.
        q.min = Vec2(x + g->x0 * scale, baseline - g->y1 * scale);
        q.max = Vec2(x + g->x1 * scale, baseline - g->y0 * scale);
        q.uvMin = Vec2(g->s0, g->t1);
        q.uvMax = Vec2(g->s1, g->t0);
        q.color = chars[k].color;
        out.quads.push_back(q);
      }
      x += g->advance * scale;
    }
  }
  return out;
}

}  // namespace eng
