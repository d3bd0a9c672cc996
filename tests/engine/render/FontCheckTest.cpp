// A damaged font never reaches the TrueType parser unchecked: it loads, or it is a content error naming it.
// Run under AddressSanitizer, the random damage below shows any read the check lets through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "engine/platform/Content.h"
#include "engine/render/Font.h"
#include "engine/render/FontCheck.h"

using namespace eng;

namespace {

std::vector<unsigned char> Shipped() {
  std::ifstream in(Content::PathOf(Font::kDefaultFont), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string WriteTemp(const std::vector<unsigned char>& bytes) {
  // One file per process: ctest runs these tests side by side.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("plumbo-damaged-font-" + std::to_string(getpid()) + ".ttf")).string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

/// "" when the font loaded with glyphs, "content error" when refused; anything else fails the test.
std::string Outcome(const std::vector<unsigned char>& bytes) {
  const std::string path = WriteTemp(bytes);
  try {
    auto f = Font::LoadChecked(path, 32, "damaged.ttf");
    return f->valid() ? "" : "loaded without glyphs";
  } catch (const ContentError& e) {
    const std::string m = e.what();
    return m.rfind("damaged.ttf: ", 0) == 0 ? "content error" : "an error not naming the font: " + m;
  }
}

}  // namespace

TEST(FontCheck, TheShippedFontPassesAndLoads) {
  const auto ttf = Shipped();
  ASSERT_GT(ttf.size(), 10000u);
  TrueTypeCheck check(ttf);
  EXPECT_EQ(check.fault(), "");
  EXPECT_EQ(Outcome(ttf), "");
}

TEST(FontCheck, CutOffFontsAreRefusedNamingTheFile) {
  const auto ttf = Shipped();
  for (size_t len : {size_t(0), size_t(4), size_t(11), size_t(12), size_t(100), size_t(1000), ttf.size() / 4,
                     ttf.size() / 2, ttf.size() - 1}) {
    std::vector<unsigned char> cut(ttf.begin(), ttf.begin() + static_cast<std::ptrdiff_t>(len));
    EXPECT_EQ(Outcome(cut), "content error") << "cut at " << len;
  }
}

TEST(FontCheck, OtherFilesAreRefused) {
  const std::string json = "{\"font\": true}";
  EXPECT_EQ(Outcome({json.begin(), json.end()}), "content error");
  std::vector<unsigned char> collection = Shipped();
  collection[0] = 't', collection[1] = 't', collection[2] = 'c', collection[3] = 'f';
  EXPECT_EQ(Outcome(collection), "content error");
}

// Random damage anywhere: the font still loads, or it is refused; never a read outside the file.
TEST(FontCheck, RandomDamageLoadsOrIsRefused) {
  const auto ttf = Shipped();
  std::mt19937 rng(2026);
  int refused = 0;
  for (int round = 0; round < 60; ++round) {
    auto bad = ttf;
    const size_t span = round % 2 ? std::min<size_t>(2048, bad.size()) : bad.size();
    const int n = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) bad[rng() % span] = static_cast<unsigned char>(rng());
    const std::string o = Outcome(bad);
    EXPECT_TRUE(o.empty() || o == "content error") << "round " << round << ": " << o;
    refused += o == "content error";
  }
  EXPECT_GT(refused, 0);  // the damage does reach the checks
}

TEST(FontCheck, ADamagedInterfaceFontIsAContentErrorAndOtherFontsStayEmpty) {
  std::vector<unsigned char> cut = Shipped();
  cut.resize(cut.size() / 3);
  const std::string path = WriteTemp(cut);
  EXPECT_THROW(Font::LoadChecked(path), ContentError);
  auto f = Font::Load(path);  // the lenient loader: logged, no glyphs, never null
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->valid());
}
