// The standing after autoplayed matches of the built program from level 1: the wins counted in the store, the rank
// the ranks file gives for them, and every earned skin flagged, all read back from the store the run left behind.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../core/CoreTestSupport.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/characters/PlumboSkins.h"
#include "game/core/Rank.h"
#include "tests/game/automation/ProgramPath.h"

namespace {

/// The outcome (won or not) and the player's kills of every match of a trace, in order.
struct MatchEnd {
  bool win;
  int score;
};
std::vector<MatchEnd> MatchEnds(const std::string& path) {
  std::vector<MatchEnd> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json e = nlohmann::json::parse(line);
    if (e.at("event") == "match_end") out.push_back({e.at("win").get<bool>(), e.at("score").get<int>()});
  }
  return out;
}

TEST(StandingAutoplay, TenMatchesFromLevelOneLeaveTheWinsTheRankAndTheEarnedSkinsInTheStore) {
  ASSERT_TRUE(std::filesystem::exists(kProgram)) << kProgram << " is not built";
  core_test::TempDir dir;
  const std::string trace = dir.File("t.jsonl");
  const std::string cmd = "'" + kProgram + "' --headless --quiet --level 1 --autoplay --matches 10 --seed 5 --trace '" +
                          trace + "' --data-dir '" + dir.File("data") + "' </dev/null >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
  const std::vector<MatchEnd> ends = MatchEnds(trace);
  ASSERT_EQ(ends.size(), 10u);

  // What the rules give: a win counts once the tutorial is cleared (it is, from level 1), and the rank widget of
  // the next scene start raises the rank once its counted wins reach the rank's amount.
  const PlayerRanks ranks = PlayerRanks::Load();
  int wins = 0, kills = 0, rank = 0, counted = 0;
  for (size_t i = 0; i < ends.size(); ++i) {
    if (i > 0 && rank < PlayerRanks::kLastRank && counted != 0 && counted >= ranks.ranks[rank].rankUpAmount) {
      ++rank;
      counted = 0;
    }
    kills += ends[i].score;
    if (ends[i].win) {
      ++wins;
      ++counted;
    }
  }
  ASSERT_GE(wins, ranks.ranks[0].rankUpAmount) << "this seed's run wins too few matches to show a rank-up";

  ASSERT_TRUE(eng::PlayerPrefs::Open(dir.File("data/prefs.db")));
  EXPECT_EQ(eng::PlayerPrefs::GetInt("TotalMatchesPlayed", -1), wins);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("PlayerKillsCount", -1), kills);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("PlayerRank", -1), rank);
  EXPECT_GT(rank, 0);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("MatchesPlayed", -1), counted);
  for (const auto& [type, look] : PlumboSkins::Default()->looks) {
    if (type == PlumboType::Plumbo) continue;
    const int have = look.unlockType == UnlockType::KillsCount ? kills : wins;
    const bool earned = have >= look.unlock.unlockAmount;
    EXPECT_EQ(eng::PlayerPrefs::GetInt(look.unlock.unlockCondition + "Unlocked", 0), earned ? 1 : 0)
        << EnumName(type) << " (" << look.unlock.unlockCondition << ", " << have << ")";
  }
  eng::PlayerPrefs::Close();
}

}  // namespace
