/*
 * Checks that content files are read through typed accessors which either return a valid value or
 * throw an error naming the file, the entry and the fault. The fixture writes one settings file to
 * a temporary folder and points the content root at it. Tests load the file, walk from the root
 * object into nested objects and arrays, and compare values or complete error messages. The
 * content root is static and shared, so it has to be set back after each test.
 */
#include <gtest/gtest.h>

#include "engine/platform/Content.h"
#include "tests/support/TempDir.h"

using eng::Content;
using eng::ContentError;
using eng::ContentFile;

namespace {

// Good and bad entries are mixed on purpose. The number among the names, the numeric stage name
// and a value above the int limit of 2147483647 feed the error cases, so an edit here can change
// the expected messages.
const char* kSettings = R"({
  "regular": { "Speed": 4.5, "Bots": 9, "GrowthIncrement MK": 0.25, "Name": "level", "Hunt": true },
  "names": ["Ann", "Bob", 3],
  "stages": [ { "name": "Kitchen", "size": 12 }, { "name": 7 } ],
  "big": 3000000000,
  "frac": 2.5
})";

struct ContentTest : ::testing::Test {
  plumbo_test::TempDir dir;
  // The file is written first and the root set second, so a Load in the test body finds it.
  // TearDown moves the root away again because the temporary folder belongs to this fixture alone.
  void SetUp() override {
    dir.Write("settings.json", kSettings);
    Content::SetRoot(dir.path());
  }
  void TearDown() override { Content::SetRoot(""); }
};

// Returns a visible marker when nothing is thrown, so a case that wrongly succeeds shows up
// clearly in the comparison.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ContentError& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

TEST_F(ContentTest, ReadsCheckedValues) {
  ContentFile f = Content::Load("settings.json");
  auto regular = f.root().Object("regular");
  EXPECT_FLOAT_EQ(regular.Float("Speed"), 4.5f);
  EXPECT_FLOAT_EQ(regular.Float("Speed", 0, 10), 4.5f);
  EXPECT_FLOAT_EQ(regular.Float("Bots"), 9.0f);  // an integer is a number too
  // The bounds are part of the read. The value 9 passes for 1 to 29 and is refused for 10 to 29 in
  // the error cases below.
  EXPECT_EQ(regular.Int("Bots", 1, 29), 9);
  EXPECT_FLOAT_EQ(regular.Float("GrowthIncrement MK"), 0.25f);
  EXPECT_EQ(regular.String("Name"), "level");
  EXPECT_TRUE(regular.Bool("Hunt"));
  EXPECT_TRUE(regular.Has("Speed"));
  EXPECT_FALSE(regular.Has("Missing"));
  // The fallback stands in for a missing key only. The line after it shows that a present value
  // wins, and the error cases show that a present value of the wrong type still throws.
  EXPECT_FLOAT_EQ(regular.FloatOr("Missing", -1), -1);
  EXPECT_EQ(regular.IntOr("Bots", -1), 9);
  EXPECT_EQ(regular.StringOr("Missing", "d"), "d");
  EXPECT_TRUE(regular.BoolOr("Missing", true));

  auto stages = f.root().Array("stages");
  ASSERT_EQ(stages.size(), 2u);
  EXPECT_EQ(stages.At(0).String("name"), "Kitchen");
  EXPECT_EQ(stages.Elements()[0].Int("size"), 12);
  EXPECT_EQ(f.root().Array("names").At(1).AsString(), "Bob");
  EXPECT_EQ(regular.Keys().size(), 5u);
  EXPECT_EQ(f.name(), "settings.json");
}

// Each failing access names the file, the entry's path and the fault.
TEST_F(ContentTest, ErrorsNameFileEntryAndFault) {
  ContentFile f = Content::Load("settings.json");
  auto root = f.root();
  // The accesses are stored and run later in the loop, and they capture root by reference, so root
  // must outlive the table. In the messages the last key is quoted, while the containers before it
  // are not: a bad name in the second stage reads stages[1]."name". An index past the end also
  // reports the array's size.
  struct Case {
    std::function<void()> access;
    std::string message;
  } cases[] = {
      {[&] { root.Object("regular").Float("Sped"); }, R"(settings.json: regular."Sped": missing)"},
      {[&] { root.Float("Speed"); }, R"(settings.json: "Speed": missing)"},
      {[&] { root.Object("regular").Float("Name"); },
       R"(settings.json: regular."Name": expected a number, found string "level")"},
      {[&] { root.Object("regular").Float("Speed", 0, 4); },
       R"(settings.json: regular."Speed": 4.5 is out of range [0, 4])"},
      {[&] { root.Object("regular").Int("Bots", 10, 29); },
       R"(settings.json: regular."Bots": 9 is out of range [10, 29])"},
      {[&] { root.Object("regular").Int("Speed"); },
       R"(settings.json: regular."Speed": expected an integer, found number 4.5)"},
      {[&] { root.Object("regular").Object("GrowthIncrement MK").Has("x"); },
       R"(settings.json: regular."GrowthIncrement MK": expected an object, found number 0.25)"},
      {[&] { root.Object("regular").Bool("Bots"); },
       R"(settings.json: regular."Bots": expected true or false, found number 9)"},
      {[&] { root.Array("regular"); }, R"(settings.json: "regular": expected an array, found an object)"},
      {[&] { root.Array("names").At(2).AsString(); }, R"(settings.json: names[2]: expected a string, found number 3)"},
      {[&] { root.Array("names").At(5); }, R"(settings.json: names[5]: missing (the array has 3 elements))"},
      {[&] { root.Array("stages").At(1).String("name"); },
       R"(settings.json: stages[1]."name": expected a string, found number 7)"},
      {[&] { root.Array("stages").At(1).Int("size"); }, R"(settings.json: stages[1]."size": missing)"},
      {[&] { root.Int("big"); }, R"(settings.json: "big": 3000000000 does not fit an integer)"},
      {[&] { root.Object("regular").IntOr("Name", 0); },
       R"(settings.json: regular."Name": expected an integer, found string "level")"},
      {[&] { root.Array("names").Float("x"); }, R"(settings.json: "names": expected an object, found an array)"},
  };
  for (auto& c : cases) EXPECT_EQ(ErrorOf(c.access), c.message);
}

TEST_F(ContentTest, ParseErrorsGiveLineAndColumn) {
  // The misspelt literal sits on the third line. Only the line number is fixed here, and the
  // column is left open.
  dir.Write("broken.json", "{\n  \"a\": 1,\n  \"b\": tru\n}\n");
  std::string msg = ErrorOf([] { Content::Load("broken.json"); });
  EXPECT_EQ(msg.rfind("broken.json: parse error at line 3, column ", 0), 0u) << msg;
  EXPECT_NE(msg.find("invalid literal"), std::string::npos) << msg;

  // The closing brace after the comma is the ninth character, which is the first place where the
  // text stops being valid JSON.
  dir.Write("trailing.json", "{\"a\": 1,}");
  msg = ErrorOf([] { Content::Load("trailing.json"); });
  EXPECT_EQ(msg.rfind("trailing.json: parse error at line 1, column 9", 0), 0u) << msg;

  // An empty file has no character to point at, so the error is placed at the very start.
  dir.Write("empty.json", "");
  msg = ErrorOf([] { Content::Load("empty.json"); });
  EXPECT_EQ(msg.rfind("empty.json: parse error at line 1, column 1", 0), 0u) << msg;
}

TEST_F(ContentTest, MissingFileNamesItsPath) {
  std::string msg = ErrorOf([] { Content::Load("nope.json"); });
  // The message gives the short name as well as the full path, which tells the reader which
  // content root was in use.
  EXPECT_EQ(msg, "nope.json: cannot read the file (" + dir.path() + "/nope.json)");
}

TEST(ContentRoot, FindsTheSourceTreeContentWithoutOverride) {
  // Both paths below are normalised before the comparison, so links or dot parts in one of them
  // cannot make equal folders look different.
  Content::SetRoot("");
  // The test binary sits in a build folder inside the source tree, so the root is the tree's content folder.
  EXPECT_EQ(std::filesystem::weakly_canonical(Content::Root()),
            std::filesystem::weakly_canonical(std::string(PLUMBO_SOURCE_DIR) + "/content"));
  // This folder need not exist, because PathOf only joins the root and the name.
  Content::SetRoot("/some/where");
  EXPECT_EQ(Content::PathOf("a.json"), "/some/where/a.json");
  // The test has no fixture to clean up after it, so it has to undo its own change to the shared
  // root.
  Content::SetRoot("");
}
