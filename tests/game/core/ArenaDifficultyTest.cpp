// The arena difficulty table: what the loader refuses, which range an arena level selects, and the shipped tables.
#include <gtest/gtest.h>

#include "engine/platform/Content.h"
#include "game/core/ArenaDifficulty.h"

namespace {

// Builds a complete record in which only the counts and the label vary. With the defaults it is
// valid, so a case that passes one bad value can fail for that value alone.
std::string Record(int minCount, int maxCount, const char* label = "easy") {
  return std::string("{\"gameDifficulty\": \"") + label + "\", \"minPlumboCount\": " + std::to_string(minCount) +
         ", \"maxPlumboCount\": " + std::to_string(maxCount) +
         ", \"reactionTime\": 2, \"attackCoolDown\": 1, \"powerUpsCount\": 2, \"powerUpRespawnTime\": 8,"
         " \"powerUpUsedHelicopter\": true, \"powerUpUsedIron\": false, \"powerUpUsedFast\": true,"
         " \"arenaPlayTime\": 90}";
}

/// A record whose clock lasts `seconds`.
std::string RecordWithPlayTime(const std::string& seconds) {
  // The search text must match what Record writes, character for character. If it were not found,
  // replace would get npos as its position and throw std::out_of_range.
  std::string r = Record(4, 6);
  const std::string from = "\"arenaPlayTime\": 90";
  return r.replace(r.find(from), from.size(), "\"arenaPlayTime\": " + seconds);
}

// Both arguments are raw JSON members without the outer braces, so a case can leave out a table or
// misname it.
std::string File(const std::string& records, const std::string& tables) {
  return "{\"difficultySettings\": {" + records + "}, \"tables\": {" + tables + "}}";
}

// One refused file. The name becomes part of the test's name, so it must be unique and made of
// letters and digits; inMessage is a piece that the error text must contain.
struct Fault {
  const char* name;
  std::string text;
  std::string inMessage;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the struct's raw bytes.
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class ArenaDifficultyFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(ArenaDifficultyFaults, AreContentErrorsNamingTheEntry) {
  try {
    ArenaDifficulty::ParseTables("difficulty.json", GetParam().text);
    // Reached only when the parser throws nothing. An exception of another type passes the handler
    // below and fails the test as well, so the type of the error is checked too.
    FAIL() << "accepted";
  } catch (const eng::ContentError& e) {
    const std::string msg = e.what();
    // rfind with start position 0 can match only at the beginning, so this tests that the message
    // starts with the file name.
    EXPECT_EQ(msg.rfind("difficulty.json: ", 0), 0u) << msg;
    EXPECT_NE(msg.find(GetParam().inMessage), std::string::npos) << msg;
  }
}

// Covers levels 0 to 3 and refers to a record called "a", so each case that uses it must define
// that record or it would fail for a second reason.
const std::string kRange = "{\"difficultySettings\": \"a\", \"levelStart\": 0, \"levelEnd\": 3}";

// The expected texts stop after the lower bound, so the upper limits can change freely. That bound
// may depend on the data: a minimum of 6 makes [6, the range for the maximum, and a levelStart of
// 5 makes [5, the range for levelEnd.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArenaDifficultyFaults,
    ::testing::Values(
        // Three characters cannot fill the podium once the player is out of the ranking.
        Fault{"TooFewCharacters", File("\"a\": " + Record(3, 6), "\"default\": [" + kRange + "]"),
              "\"minPlumboCount\": 3 is out of range [4, "},
        Fault{"MaxBelowMin", File("\"a\": " + Record(6, 5), "\"default\": [" + kRange + "]"),
              "\"maxPlumboCount\": 5 is out of range [6, "},
        Fault{"UnknownLabel", File("\"a\": " + Record(4, 6, "insane"), "\"default\": [" + kRange + "]"),
              "\"gameDifficulty\": expected one of noob"},
        Fault{"EmptyTable", File("\"a\": " + Record(4, 6), "\"default\": []"), "at least one range"},
        Fault{"NoDefaultTable", File("\"a\": " + Record(4, 6), "\"big\": [" + kRange + "]"),
              "tables.\"default\": missing"},
        Fault{"UnknownRecord",
              File("\"a\": " + Record(4, 6),
                   "\"default\": [{\"difficultySettings\": \"b\", \"levelStart\": 0, \"levelEnd\": 3}]"),
              "no difficulty record of that name"},
        Fault{"EndBeforeStart",
              File("\"a\": " + Record(4, 6),
                   "\"default\": [{\"difficultySettings\": \"a\", \"levelStart\": 5, \"levelEnd\": 2}]"),
              "\"levelEnd\": 2 is out of range [5, "},
        Fault{"NoPlayTime", File("\"a\": " + RecordWithPlayTime("0"), "\"default\": [" + kRange + "]"),
              "\"arenaPlayTime\": 0 is out of range"},
        Fault{"NegativePlayTime", File("\"a\": " + RecordWithPlayTime("-5"), "\"default\": [" + kRange + "]"),
              "\"arenaPlayTime\": -5 is out of range"},
        Fault{"MissingField", File("\"a\": {\"gameDifficulty\": \"easy\"}", "\"default\": [" + kRange + "]"),
              "\"minPlumboCount\": missing"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArenaDifficulty, LevelSelectsTheFirstCoveringRangeElseTheLast) {
  ArenaDifficulty table;
  // The minimum count serves as a marker of the range chosen: 4 for levels 0 to 2, 6 for 3 to 5
  // and 8 for 6 to 10.
  for (auto [start, end, minCount] : {std::tuple{0, 2, 4}, std::tuple{3, 5, 6}, std::tuple{6, 10, 8}}) {
    DiffRange r;
    r.levelStart = start;
    r.levelEnd = end;
    r.difficultySettings.minPlumboCount = minCount;
    table.diffRanges.push_back(r);
  }
  struct Case {
    int level;
    int expectedMin;
  };
  // Both ends of a range belong to it, so level 2 gives 4 and level 3 gives 6. Levels 11 and -1
  // lie in no range and get the last one, marked 8, even though -1 is below the first.
  for (Case c : {Case{0, 4}, Case{2, 4}, Case{3, 6}, Case{4, 6}, Case{10, 8}, Case{11, 8}, Case{-1, 8}}) {
    const DiffRange* r = table.RangeForLevel(c.level);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->difficultySettings.minPlumboCount, c.expectedMin) << "level " << c.level;
  }
  // With no ranges there is no last one to fall back on, so callers must be ready for a null
  // result.
  EXPECT_EQ(ArenaDifficulty{}.RangeForLevel(0), nullptr);
}

TEST(ArenaDifficulty, OverlappingRangesPreferTheEarlierOne) {
  ArenaDifficulty table;
  table.diffRanges.resize(2);
  table.diffRanges[0] = DiffRange{{}, 0, 5};
  table.diffRanges[0].difficultySettings.maxPlumboCount = 7;
  table.diffRanges[1] = DiffRange{{}, 3, 9};
  // Level 4 lies in both 0 to 5 and 3 to 9. Comparing addresses also shows that the result points
  // into diffRanges itself, so it is valid only until that vector reallocates.
  EXPECT_EQ(table.RangeForLevel(4), &table.diffRanges[0]);
}

TEST(ArenaDifficultyShipped, EveryTableLoadsAndMatchesLastOneToTwoMinutes) {
  auto tables = ArenaDifficulty::LoadTables();
  for (const char* name : {"default", "small", "medium", "big"}) {
    // Asserted before at(), which would throw for an absent table and end the test without naming
    // it.
    ASSERT_TRUE(tables.count(name)) << name;
    const ArenaDifficulty& t = tables.at(name);
    ASSERT_FALSE(t.diffRanges.empty()) << name;
    EXPECT_EQ(t.diffRanges.front().levelStart, 0) << name << " must cover the first arena level";
    for (size_t i = 0; i < t.diffRanges.size(); ++i) {
      const DiffRange& r = t.diffRanges[i];
      EXPECT_GE(r.difficultySettings.minPlumboCount, 4) << name;
      EXPECT_GE(r.difficultySettings.arenaPlayTime, 60.0f) << name;
      EXPECT_LE(r.difficultySettings.arenaPlayTime, 120.0f) << name;
      EXPECT_TRUE(r.difficultySettings.powerUpUsedHelicopter || r.difficultySettings.powerUpUsedIron ||
                  r.difficultySettings.powerUpUsedFast)
          << name;
      // Each range must start right after the one before, as in 0 to 2 and then 3 to 5. A gap
      // would silently select the last range, and an overlap would hide part of the later one.
      if (i > 0) {
        EXPECT_EQ(r.levelStart, t.diffRanges[i - 1].levelEnd + 1) << name << ": gap or overlap";
      }
    }
  }
  // Load without arguments must pick the "default" table; only the number of ranges is compared.
  EXPECT_EQ(ArenaDifficulty::Load().diffRanges.size(), tables.at("default").diffRanges.size());
}

TEST(ArenaDifficultyShipped, AMissingTableIsAContentError) {
  // The file is the shipped one that loads above, so the error comes from the table name alone.
  EXPECT_THROW(ArenaDifficulty::Load(ArenaDifficulty::kFileName, "huge"), eng::ContentError);
}

}  // namespace
