// The built program on a wide screen, headless and autoplayed for six matches of seed 9: every match ends, as
// a fight does, within a couple of minutes of its start. In its fourth match (level 3, on the lab's acid pools)
// the last bot standing grew early and then crawled for the rest of the match, so the player could only pin it
// against a bench: the match never ended. The frame limit keeps a run that stalls so from running for ever.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../core/CoreTestSupport.h"
#include "tests/game/automation/ProgramPath.h"

namespace {

TEST(LandscapeRunTest, EveryMatchOfSeedNineEndsWithinTwoMinutesOfItsStart) {
  ASSERT_TRUE(std::filesystem::exists(kProgram)) << kProgram << " is not built";
  core_test::TempDir dir;
  // About 17,000 frames when every match ends in time; 60,000 is over ten minutes of play.
  const std::string cmd = "'" + kProgram +
                          "' --headless --quiet --autoplay --matches 6 --seed 9 --window 1280x720 --frames 60000"
                          " --data-dir '" +
                          dir.File("data") + "' --trace '" + dir.File("trace.jsonl") + "' </dev/null >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;

  std::vector<double> lengths;  // game seconds from "go" to the end of each match
  double go = -1;
  std::ifstream in(dir.File("trace.jsonl"));
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json j = nlohmann::json::parse(line);
    if (j["event"] == "go") go = j["t"].get<double>();
    if (j["event"] == "match_end" && go >= 0) lengths.push_back(j["t"].get<double>() - go);
  }
  ASSERT_EQ(lengths.size(), 6u) << "a match of the run did not end within the frame limit";
  for (size_t i = 0; i < lengths.size(); ++i) {
    EXPECT_GT(lengths[i], 10.0) << "match " << i + 1;
    EXPECT_LT(lengths[i], 120.0) << "match " << i + 1 << " dragged on";
  }
}

}  // namespace
