// Colour tags, font measurement and the shared text layout (wrapping, alignment, preferred size).
#include <gtest/gtest.h>

#include "engine/render/Font.h"
#include "engine/render/RichText.h"

namespace eng {
namespace {

// Every row but one is compared as a whole list of runs, so a wrong split, a lost colour or two
// neighbours left unmerged all fail. Text outside a colour tag carries no colour at all rather
// than a default one, which leaves the colour of the text settings to apply.
TEST(RichText, ParsesColourTags) {
  const Color red(1, 0, 0), blue(0, 0, 1);
  struct Case {
    std::string in;
    std::vector<TextRun> runs;
  } cases[] = {
      {"plain", {{"plain", std::nullopt}}},
      {"<color=#ff0000>x</color>", {{"x", red}}},
      {"a<color=blue>b</color>c", {{"a", std::nullopt}, {"b", blue}, {"c", std::nullopt}}},
      {"<color=#f00>r<color=#0000ff>b</color>r</color>", {{"r", red}, {"b", blue}, {"r", red}}},
      {"<b>bold</b> <i>it</i>", {{"bold it", std::nullopt}}},
      {"<color=#zzz>x</color>", {{"<color=#zzz>x", std::nullopt}}},  // bad colour: literal, stray close kept too
      {"1 < 2 and 3 > 2", {{"1 < 2 and 3 > 2", std::nullopt}}},
      {"open <color=red>never closed", {{"open ", std::nullopt}, {"never closed", red}}},
  };
  for (const Case& c : cases) {
    auto runs = ParseRichText(c.in);
    // Checked by hand: an opening tag whose colour can't be read opens nothing, so the close after
    // it has no partner and both stay in the text as one run.
    if (c.in == "<color=#zzz>x</color>") {
      ASSERT_EQ(runs.size(), 1u);
      EXPECT_EQ(runs[0].text, "<color=#zzz>x</color>");
      continue;
    }
    EXPECT_EQ(runs, c.runs) << c.in;
  }
  EXPECT_EQ(StripRichText("<color=blue> Player Died</color>"), " Player Died");
}

TEST(RichText, ParsesColourValues) {
  // 0x80 is 128, so the channel is 128/255, about 0.502, and not one half. Eight digits, as in the
  // next line, put alpha last.
  EXPECT_EQ(ParseColor("#ff8000"), Color(1, 128 / 255.0f, 0));
  EXPECT_EQ(ParseColor("#00ff0080"), Color(0, 1, 0, 128 / 255.0f));
  EXPECT_EQ(ParseColor("RED"), Color(1, 0, 0));
  EXPECT_EQ(ParseColor("\"#000\""), Color(0, 0, 0));
  // Five digits fit none of the accepted lengths. Failure is an empty optional, so it can't be
  // confused with black.
  EXPECT_FALSE(ParseColor("#12345").has_value());
  EXPECT_FALSE(ParseColor("sky").has_value());
  EXPECT_FALSE(ParseColor("").has_value());
}

class FontTest : public ::testing::Test {
 protected:
  std::shared_ptr<Font> font = Font::Default();
};

TEST_F(FontTest, LoadsTheBundledFont) {
  ASSERT_TRUE(font->valid()) << "content/fonts/Comfortaa-Bold.ttf should be found";
  EXPECT_GT(font->LineHeight(32), 32 * 0.9f);
}

TEST_F(FontTest, WidthsAddUpAndScaleWithSize) {
  const float a = font->MeasureWidth("Plum", 40), b = font->MeasureWidth("bo", 40);
  // The sum only holds if nothing, such as kerning, is added between the "m" and the "b" where the
  // word is cut.
  EXPECT_NEAR(font->MeasureWidth("Plumbo", 40), a + b, 1e-3f);
  EXPECT_NEAR(font->MeasureWidth("Plumbo", 80), 2 * (a + b), 1e-3f);
  EXPECT_GT(font->MeasureWidth("WWW", 40), font->MeasureWidth("iii", 40));
}

TEST_F(FontTest, WrapsAtTheBoxWidthBetweenWords) {
  TextSettings st;
  st.fontSize = 30;
  // The box is one and a half words wide: one word fits and two don't, so three words make three
  // lines.
  const float word = font->MeasureWidth("sausage", 30);
  st.extents = Vec2(word * 1.5f, 500);
  const TextLayout l = font->Layout("sausage sausage sausage", st);
  ASSERT_EQ(l.lineWidths.size(), 3u);
  for (float w : l.lineWidths) EXPECT_LE(w, st.extents.x + 1e-3f);
  EXPECT_NEAR(l.preferredHeight, 3 * font->LineHeight(30), 1e-3f);
  // The preferred width ignores wrapping and measures the text as one line, while the preferred
  // height counts the wrapped lines.
  EXPECT_NEAR(l.preferredWidth, font->MeasureWidth("sausage sausage sausage", 30), 1e-3f);

  st.wrap = false;
  EXPECT_EQ(font->Layout("sausage sausage sausage", st).lineWidths.size(), 1u);
  // A word longer than the box breaks inside the word instead of overflowing.
  st.wrap = true;
  st.extents = Vec2(word * 0.5f, 500);
  const TextLayout broken = font->Layout("sausage", st);
  // Only a lower bound, because where the breaks fall depends on the widths of the letters.
  EXPECT_GE(broken.lineWidths.size(), 2u);
  for (float w : broken.lineWidths) EXPECT_LE(w, st.extents.x + 1e-3f);
  // Explicit newlines always break.
  EXPECT_EQ(font->Layout("a\nb\nc", TextSettings{}).lineWidths.size(), 3u);
}

TEST_F(FontTest, AlignsInsideTheBox) {
  TextSettings st;
  st.fontSize = 30;
  st.extents = Vec2(400, 200);
  // Lays the text out again for the given anchor and returns the box around its glyph quads. The
  // corners start inverted, so the first quad replaces both.
  auto span = [&](TextAnchor a) {
    st.alignment = a;
    const TextLayout l = font->Layout("Hi", st);
    Vec2 lo(1e9f), hi(-1e9f);
    for (const GlyphQuad& q : l.quads) {
      lo = glm::min(lo, q.min);
      hi = glm::max(hi, q.max);
    }
    return std::pair{lo, hi};
  };
  const auto [ulLo, ulHi] = span(TextAnchor::UpperLeft);
  const auto [mcLo, mcHi] = span(TextAnchor::MiddleCenter);
  const auto [lrLo, lrHi] = span(TextAnchor::LowerRight);
  EXPECT_LT(ulLo.x, 10);
  // The box has its origin at the bottom left with y upwards, so upper text lies near y = 200 and
  // lower text near 0.
  EXPECT_GT(ulHi.y, 200 - font->LineHeight(30));
  EXPECT_NEAR((mcLo.x + mcHi.x) * 0.5f, 200, 10);
  EXPECT_NEAR((mcLo.y + mcHi.y) * 0.5f, 100, 15);
  EXPECT_GT(lrHi.x, 390);
  EXPECT_LT(lrLo.y, font->LineHeight(30));
}

TEST_F(FontTest, ColourTagsColourTheirGlyphs) {
  TextSettings st;
  st.color = Color(1, 1, 1);
  const TextLayout l = font->Layout("a<color=#ff0000>b</color>", st);
  // Two quads for two letters: the tags themselves draw nothing.
  ASSERT_EQ(l.quads.size(), 2u);
  EXPECT_EQ(l.quads[0].color, Color(1, 1, 1));
  EXPECT_EQ(l.quads[1].color, Color(1, 0, 0));
  st.richText = false;
  EXPECT_GT(font->Layout("a<color=#ff0000>b</color>", st).quads.size(), 2u);
}

TEST(FontLoad, MissingFileGivesAnEmptyButUsableFont) {
  const auto f = Font::Load("/nonexistent/font.ttf");
  // A failed load still returns an object; valid() tells the difference, and layout and measuring
  // give nothing instead of failing.
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->valid());
  EXPECT_TRUE(f->Layout("text", TextSettings{}).quads.empty());
  EXPECT_EQ(f->MeasureWidth("text", 20), 0.0f);
}

TEST(Utf8, DecodesAndReplacesBadBytes) {
  // The lead byte gives 3 and the next 0x29, so 3 * 64 + 0x29 = 0xE9.
  EXPECT_EQ(DecodeUtf8("a\xc3\xa9"), (std::vector<uint32_t>{'a', 0xe9}));
  EXPECT_EQ(DecodeUtf8("\xe2\x80\x99"), (std::vector<uint32_t>{0x2019}));
  // The literal is split because a hex escape takes every hex digit that follows, and "b" is one.
  // The bad byte costs one replacement character and decoding goes on at the next byte.
  EXPECT_EQ(DecodeUtf8("\xff"
                       "b"),
            (std::vector<uint32_t>{0xFFFD, 'b'}));
  // A sequence cut off by the end of the string also gives one replacement character.
  EXPECT_EQ(DecodeUtf8("\xc3"), (std::vector<uint32_t>{0xFFFD}));
}

}  // namespace
}  // namespace eng
