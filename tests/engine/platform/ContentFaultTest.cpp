// Hostile content text: every JSON fault is a content error naming the file and the entry, never an abort.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/Content.h"

using eng::Content;
using eng::ContentError;

namespace {

struct Fault {
  const char* name;
  // A std::string and not a C string, since one case contains a zero byte that would cut the text
  // short.
  std::string text;
  std::string mentions;  // what the message must contain besides the file name
};

// Returns an empty text when parsing succeeds. Only ContentError is caught, so any other exception
// type escapes and fails the test.
std::string Message(const std::string& text) {
  try {
    Content::Parse("f.json", text);
  } catch (const ContentError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(ContentFaults, EveryJsonFaultIsAContentErrorNamingTheEntry) {
  // A double ends near 1.8e308, so 1e400 overflows, and -1e400 does so on the negative side. The
  // expected texts also fix how a path is written: keys are quoted and joined by dots, and array
  // positions stand in brackets, as in the second element of "s" with its key "k".
  const Fault faults[] = {
      {"number too large", R"({"a": {"b": 1e400}})", R"("a"."b": number overflow)"},
      {"number too small", R"({"list": [1, -1e400]})", R"("list"[1]: number overflow)"},
      {"number too large at the top", "1e400", "(top level)"},
      {"key given twice", R"({"a": 1, "b": 2, "a": 3})", R"("a": the key is given twice)"},
      {"key given twice deeper", R"({"s": [{"k": 1}, {"k": 1, "k": 2}]})", R"("s"[1]."k": the key is given twice)"},
      {"cut off", R"({"a": [1, 2)", "parse error at line 1"},
      {"empty", "", "parse error"},
      {"not text", std::string("\xff\xfe\x00\x01", 4), "parse error"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    const std::string m = Message(f.text);
    // Finding the text at position 0 means that the message starts with the file name.
    EXPECT_EQ(m.rfind("f.json: ", 0), 0u) << m;
    EXPECT_NE(m.find(f.mentions), std::string::npos) << m;
  }
}

TEST(ContentFaults, KeysThatOnlyLookAlikeAreNotDuplicates) {
  // The key k appears in sibling objects, at the top level and inside array elements, and K
  // differs only in case. Keys clash only within the same object.
  EXPECT_EQ(Message(R"({"a": {"k": 1}, "b": {"k": 2}, "k": [{"k": 1}, {"k": 2}], "K": 0})"), "");
}

TEST(ContentFaults, WrongTypesAndRangesNameTheEntry) {
  // As an int, 1e30 and 99999999999 are too large and 2.5 is not whole. As a float, 1e30 is
  // readable but lies outside the range 0 to 10.
  const eng::ContentFile f = Content::Parse("f.json", R"({"n": 1e30, "s": "x", "i": 2.5, "big": 99999999999})");
  EXPECT_THROW(f.root().Int("n"), ContentError);
  EXPECT_THROW(f.root().Float("s"), ContentError);
  EXPECT_THROW(f.root().Int("i"), ContentError);
  EXPECT_THROW(f.root().Int("big"), ContentError);
  EXPECT_THROW(f.root().Float("n", 0, 10), ContentError);
  // Repeats the call to look at its message. The EXPECT_THROW above already fails if nothing is
  // thrown, so this block needs no check for that.
  try {
    f.root().Int("big");
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("f.json: \"big\""), std::string::npos) << e.what();
  }
}

TEST(ContentFaults, PathsStayInsideTheContentFolder) {
  for (const char* inside : {"settings.json", "stages/kitchen.json", "fonts/a.ttf", "a/./b.json"})
    EXPECT_TRUE(Content::InsideContentFolder(inside)) << inside;
  // Two of these paths enter folders first and then go up one level more than they went down, so
  // looking at the start of the path would not be enough.
  for (const char* outside : {"../settings.json", "stages/../../x.json", "/etc/passwd", "a/b/../../../c", "", ".."})
    EXPECT_FALSE(Content::InsideContentFolder(outside)) << outside;
  try {
    Content::Load("stages/../../../etc/passwd");
    // Reached only if Load returns without throwing.
    FAIL() << "a path leaving the content folder was read";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("leaves the content folder"), std::string::npos) << e.what();
  }
  EXPECT_THROW(Content::Load("/etc/passwd"), ContentError);
  EXPECT_THROW(Content::Load("stages"), ContentError);  // a folder
}
