/*
 * Tests the memo that spares the match configuration files a second parse. A counting loader shows
 * when the memo really loads: the file's text decides, separately for each content folder and
 * name, and a failed load leaves nothing behind. The later tests go through the real users of such
 * caching, bot names and country flags, where an edited file must show at once. Flags add a second
 * level, since their definitions may be reused while sprites are made anew and pixel data is
 * shared only between equal designs. The content root is static state that the fixture points at
 * its temporary folders.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Content.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "game/core/ContentMemo.h"
#include "game/core/MatchConfigs.h"
#include "tests/support/TempDir.h"

namespace {

/// A loader that counts its calls and returns the file's "value".
struct CountingLoader {
  int calls = 0;
  std::string operator()(const std::string& name) {
    ++calls;
    const eng::ContentFile f = eng::Content::Load(name);
    return f.root().String("value");
  }
};

// Two folders allow the same file name to exist with different contents. TearDown changes the root
// while both still exist, so no later test is left with a root inside a removed folder.
struct ContentMemoTest : ::testing::Test {
  test_support::TempDir a, b;
  void SetUp() override { eng::Content::SetRoot(a.path()); }
  void TearDown() override { eng::Content::SetRoot(""); }
  // The value is pasted into the JSON unescaped, so it must hold no quotes or backslashes.
  static std::string Value(const std::string& v) { return R"({"value": ")" + v + R"("})"; }
};

TEST_F(ContentMemoTest, ServesTheSameTextFromMemoryAndAChangedFileFresh) {
  ContentMemo<std::string> memo;
  CountingLoader load;
  // The loader is wrapped by reference, so the calls are counted in this one object even if the
  // callable itself is copied.
  auto get = [&](const std::string& name) { return memo.Get(name, [&](const std::string& n) { return load(n); }); };
  struct Step {
    const char* what;
    const char* root;  // "a" or "b"
    const char* file;
    const char* text;  // written before the step, or nullptr to leave the file as it is
    const char* expect;
    // The count is cumulative: a number equal to the previous row's means the step was answered
    // from memory.
    int loads;  // loader calls so far
  };
  const Step steps[] = {
      {"first load", "a", "x.json", "one", "one", 1},
      {"same text again", "a", "x.json", nullptr, "one", 1},
      {"the file rewritten", "a", "x.json", "two", "two", 2},
      {"rewritten with the same text", "a", "x.json", "two", "two", 2},
      {"another file", "a", "y.json", "three", "three", 3},
      {"the first file still kept", "a", "x.json", nullptr, "two", 3},
      {"the same name in another content folder", "b", "x.json", "four", "four", 4},
      {"back in the first folder", "a", "x.json", nullptr, "two", 4},
  };
  for (const Step& s : steps) {
    const test_support::TempDir& dir = std::string(s.root) == "a" ? a : b;
    // Written before the root is switched and the value asked for. Rewriting "two" with the same
    // text must not cause a load, so the contents count and not the act of writing.
    if (s.text) dir.Write(s.file, Value(s.text));
    eng::Content::SetRoot(dir.path());
    EXPECT_EQ(get(s.file), s.expect) << s.what;
    EXPECT_EQ(load.calls, s.loads) << s.what;
  }
  // Eight steps with four loads leave four served. The last step is among them, so loading x.json
  // from folder b did not displace the entry for folder a.
  EXPECT_EQ(memo.served(), 4u);  // the steps whose loads stayed the same
}

TEST_F(ContentMemoTest, AFailedLoadIsNotKeptAndItsFaultComesBackEachTime) {
  ContentMemo<std::string> memo;
  CountingLoader load;
  auto get = [&] { return memo.Get("bad.json", [&](const std::string& n) { return load(n); }); };
  a.Write("bad.json", "{ not json");
  EXPECT_THROW(get(), eng::ContentError);
  EXPECT_THROW(get(), eng::ContentError);
  // Two failures, two loader calls: if the first had left an entry, the second request could
  // return it instead of throwing.
  EXPECT_EQ(load.calls, 2);
  // A missing file goes to the loader too, which reports it.
  EXPECT_THROW(memo.Get("missing.json", [&](const std::string& n) { return load(n); }), eng::ContentError);
  EXPECT_EQ(load.calls, 3);
  a.Write("bad.json", Value("mended"));
  EXPECT_EQ(get(), "mended");
  // All four requests of this test went to the loader, including the one for the mended file, so
  // none counts as served.
  EXPECT_EQ(memo.served(), 0u);
}

TEST_F(ContentMemoTest, BotNamesFollowAnEditedFile) {
  const std::string twelve = R"({"botNames": ["A","B","C","D","E","F","G","H","I","J","K","L"]})";
  const std::string other = R"({"botNames": ["M","N","O","P","Q","R","S","T","U","V","W","X"]})";
  a.Write(BotNamesConfig::kFileName, twelve);
  // This counter is not tied to the test's own objects and may already be above zero, so only its
  // growth is compared.
  const size_t servedBefore = MatchConfigLoadsServedFromMemory();
  EXPECT_EQ(BotNamesConfig::Load().botNames.front(), "A");
  EXPECT_EQ(BotNamesConfig::Load().botNames.back(), "L");
  // The first Load reads the new file and the second is served, hence exactly one more.
  EXPECT_EQ(MatchConfigLoadsServedFromMemory(), servedBefore + 1);
  a.Write(BotNamesConfig::kFileName, other);
  EXPECT_EQ(BotNamesConfig::Load().botNames.front(), "M");
  // A fault written into the file is reported, not hidden behind the list kept from before.
  a.Write(BotNamesConfig::kFileName, R"({"botNames": ["A","B"]})");
  EXPECT_THROW(BotNamesConfig::Load(), eng::ContentError);
}

TEST_F(ContentMemoTest, FlagsKeepTheirDefinitionsAndGetSpritesOfTheirOwnEachLoad) {
  a.Write(CountryFlags::kFileName,
          R"({"flags": [{"code": "AA", "stripes": "vertical", "colors": ["#ff0000", "#00ff00"]}]})");
  const CountryFlags first = CountryFlags::Load();
  const CountryFlags second = CountryFlags::Load();
  ASSERT_EQ(first.flags.size(), 1u);
  ASSERT_EQ(second.flags.size(), 1u);
  EXPECT_EQ(second.defs.front().code, "AA");
  // Both results are still alive here, so differing pointers really mean two sprites and not one
  // address used twice.
  EXPECT_NE(first.flags.front(), second.flags.front());
  a.Write(CountryFlags::kFileName, R"({"flags": [{"code": "BB", "stripes": "horizontal", "colors": ["#0000ff"]}, )"
                                   R"({"code": "CC", "stripes": "vertical", "colors": ["#ffffff"]}]})");
  const CountryFlags edited = CountryFlags::Load();
  ASSERT_EQ(edited.defs.size(), 2u);
  EXPECT_EQ(edited.defs.front().code, "BB");
  EXPECT_TRUE(edited.defs.front().horizontal);
  EXPECT_EQ(edited.flags.size(), 2u);
}

/// The colour of a flag sprite's pixel at (x, y), rows bottom first, as 0xRRGGBB.
unsigned FlagPixelAt(const CountryFlags& flags, size_t index, int x, int y) {
  const eng::Texture& t = *flags.flags.at(index)->texture;
  // Four bytes per pixel, of which the first three are red, green and blue. In a 24 by 16 flag,
  // pixel (23, 15) starts at (15 * 24 + 23) * 4 = 1532, the last four of 1536 bytes.
  const uint8_t* p = &t.pixels()[static_cast<size_t>((y * t.width() + x) * 4)];
  return (unsigned{p[0]} << 16) | (unsigned{p[1]} << 8) | unsigned{p[2]};
}

TEST(CountryFlagPixels, AreReusedOnlyForTheSameStripesAndColours) {
  // Flags of one code with other colours or another stripe direction: none may be given another's pixels.
  struct Case {
    bool horizontal;
    std::vector<unsigned> colours;
    unsigned bottomLeft, topRight;
  };
  // Vertical stripes run from left to right, so red and green give red at bottom left. Horizontal
  // ones run from the top down and rows are stored bottom first, so the same colours give green
  // there and red at top right.
  const std::vector<Case> cases = {
      {false, {0xff0000, 0x00ff00}, 0xff0000, 0x00ff00}, {false, {0x0000ff, 0x00ff00}, 0x0000ff, 0x00ff00},
      {true, {0xff0000, 0x00ff00}, 0x00ff00, 0xff0000},  {false, {0xff0000}, 0xff0000, 0xff0000},
      {false, {0xff0000, 0x00ff00}, 0xff0000, 0x00ff00},  // the first again, after the others
  };
  // The second round asks for the same designs once the first has made them all, so reused pixels
  // are checked against the same corners as new ones.
  for (int round = 0; round < 2; ++round) {
    CountryFlags flags;
    for (const Case& c : cases) {
      // All the flags carry the code "AA", so pixels looked up by code alone would give the wrong
      // corner colours below.
      FlagDef def{"AA", c.horizontal, {}};
      for (unsigned rgb : c.colours) def.colors.push_back(eng::Color::FromHex(rgb));
      flags.defs.push_back(def);
    }
    flags.MakeSprites();
    ASSERT_EQ(flags.flags.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE("round " + std::to_string(round) + ", flag " + std::to_string(i));
      const eng::Texture& t = *flags.flags[i]->texture;
      ASSERT_EQ(t.width(), 24);
      ASSERT_EQ(t.height(), 16);
      EXPECT_EQ(FlagPixelAt(flags, i, 0, 0), cases[i].bottomLeft);
      EXPECT_EQ(FlagPixelAt(flags, i, 23, 15), cases[i].topRight);
      EXPECT_EQ(t.name, "flag_AA");
    }
    // Equal flags share pixels, never a texture.
    EXPECT_NE(flags.flags[0]->texture, flags.flags[4]->texture);
    EXPECT_EQ(flags.flags[0]->texture->pixels(), flags.flags[4]->texture->pixels());
  }
}

}  // namespace
