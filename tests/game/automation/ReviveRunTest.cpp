// The built program, headless and autoplayed for ten matches: its analytics show a lost mission revived and
// played to its end; declining the offer, or a run without ads, never revives.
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

// One way of running the program: extra command-line flags, and whether the analytics should then
// show any revive and any rewarded video request.
struct RunCase {
  const char* name;
  const char* flags;
  bool revives;
  bool rewardedRequests;
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class ReviveRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(ReviveRunTest, AnalyticsTellWhatBecameOfEachLoss) {
  ASSERT_TRUE(std::filesystem::exists(kProgram)) << kProgram << " is not built";
  const RunCase& c = GetParam();
  core_test::TempDir dir;
  // Seed and match count are the same in every case, so only the flags set the runs apart.
  const std::string cmd = "'" + kProgram + "' --headless --quiet --autoplay --matches 10 --seed 11 " + c.flags +
                          " --data-dir '" + dir.File("data") + "' </dev/null >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  // std::system returns a wait status, not an exit code; checking WIFEXITED first makes a run
  // killed by a signal fail as well.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;

  // The missions in order, as "started new", "failed", "started revive", "completed", …; and the video requests.
  std::vector<std::string> missions;
  int rewardedRequests = 0;
  std::ifstream in(dir.File("data/analytics.jsonl"));
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json j = nlohmann::json::parse(line);
    // Ad records have their own kind, so they are counted before the next line skips everything
    // that is not analytics.
    if (j["kind"] == "ad" && j["type"] == "rewarded" && j["action"] == "request") ++rewardedRequests;
    if (j["kind"] != "analytics") continue;
    const std::string event = j["event"];
    if (event == "missionStarted")
      missions.push_back("started " + j["params"]["missionStartedType"].get<std::string>());
    else if (event == "missionFailed")
      missions.push_back("failed");
    else if (event == "missionCompleted")
      missions.push_back("completed");
  }
  ASSERT_FALSE(missions.empty());
  int revived = 0, lost = 0;
  // For "started new", "failed", "started revive", "completed" this counts one loss and one
  // revive, and finds the loss just before the revive and the ending just after it. Other events
  // were left out of the list, so neighbours here need not be neighbours in the file.
  for (size_t i = 0; i < missions.size(); ++i) {
    if (missions[i] == "failed") ++lost;
    if (missions[i] != "started revive") continue;
    ++revived;
    // Stops the test before i - 1 would wrap round for a revive at index 0.
    ASSERT_GE(i, 1u);
    EXPECT_EQ(missions[i - 1], "failed") << "a revive follows a loss";
    ASSERT_LT(i + 1, missions.size());
    EXPECT_TRUE(missions[i + 1] == "completed" || missions[i + 1] == "failed") << "and its mission ends";
  }
  // Without a loss no revive could be offered, and the cases expecting none would pass without
  // testing anything.
  EXPECT_GT(lost, 0) << "the seed loses a match";
  // Only presence is compared, so the number of revives may change without breaking the test.
  EXPECT_EQ(revived > 0, c.revives);
  EXPECT_EQ(rewardedRequests > 0, c.rewardedRequests);
}

INSTANTIATE_TEST_SUITE_P(Runs, ReviveRunTest,
                         ::testing::Values(RunCase{"Accepting", "", true, true},
                                           RunCase{"Declining", "--autoplay-decline-revive", false, false},
                                           RunCase{"NoAds", "--no-ads", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
