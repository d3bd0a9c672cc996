#pragma once
/// A TrueType font baked into a glyph atlas with stb_truetype (CPU only; the atlas uploads on first draw),
/// and the text layout shared by interface texts and world labels: alignment, wrapping, colour tags.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace eng {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

struct TextSettings {
  float fontSize = 32;  // pixels from ascender to descender line
  TextAnchor alignment = TextAnchor::UpperLeft;
  /// Box the text is laid out in; with wrap, lines break at its width (width ≤ 0: no wrapping).
  Vec2 extents{0, 0};
  bool wrap = true;
  float lineSpacing = 1.0f;
  bool richText = true;
  Color color = Color(1, 1, 1, 1);
};

/// One glyph rectangle in the layout box (origin bottom-left, y up) with its atlas uvs.
struct GlyphQuad {
  Vec2 min, max;
  Vec2 uvMin, uvMax;
  Color color;
};

struct TextLayout {
  std::vector<GlyphQuad> quads;
  std::vector<float> lineWidths;
  /// Width the text needs without wrapping, and height it needs as laid out.
  float preferredWidth = 0;
  float preferredHeight = 0;
};

class Font {
 public:
  /// Loads a .ttf; on failure (unreadable, damaged) logs and returns a font without glyphs (texts lay out
  /// empty), never null.
  static std::shared_ptr<Font> Load(const std::string& path, float bakePixelHeight = 64);
  /// Loads a .ttf, checked before the parser sees it; throws eng::ContentError naming `shownName` (else `path`)
  /// when it is unreadable, damaged or of an unsupported kind.
  static std::shared_ptr<Font> LoadChecked(const std::string& path, float bakePixelHeight = 64,
                                           const std::string& shownName = "");
  /// The interface font's file inside the content folder.
  static constexpr const char* kDefaultFont = "fonts/Comfortaa-Bold.ttf";
  /// The interface font (content/fonts/Comfortaa-Bold.ttf), loaded once; throws eng::ContentError when it is
  /// missing or damaged.
  static const std::shared_ptr<Font>& Default();

  bool valid() const { return !glyphs_.empty(); }
  const std::shared_ptr<Texture>& atlas() const { return atlas_; }
  /// Line height in pixels for `fontSize` (before line spacing).
  float LineHeight(float fontSize) const;
  /// Width in pixels of one line of plain text (tags are not parsed).
  float MeasureWidth(const std::string& text, float fontSize) const;
  TextLayout Layout(const std::string& text, const TextSettings& settings) const;

 private:
  struct Glyph {
    float x0, y0, x1, y1;  // relative to the pen on the baseline, y down, bake pixels
    float s0, t0, s1, t1;
    float advance;
  };
  const Glyph* Find(uint32_t codepoint) const;
  float bake_ = 64;
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;
  std::unordered_map<uint32_t, Glyph> glyphs_;
  std::shared_ptr<Texture> atlas_;
};

/// Decodes UTF-8 (invalid bytes read as U+FFFD).
std::vector<uint32_t> DecodeUtf8(const std::string& s);

}  // namespace eng
