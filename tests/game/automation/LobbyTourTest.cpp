// The lobby tour of scripts/lobby_tour.json, played by the built program: it browses the skins and wears an
// unlocked one, switches music and effects off, picks the second stage in the map menu, opens the quit popup with
// the back key, says no, opens it again and quits. The preference store it leaves shows every choice.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../core/CoreTestSupport.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/Enums.h"
#include "tests/game/automation/ProgramPath.h"

namespace {

const std::string kTour = std::string(PLUMBO_SOURCE_DIR) + "/scripts/lobby_tour.json";

TEST(LobbyTour, TheScriptedTourLeavesItsChoicesInTheStoreAndQuitsFromThePopup) {
  ASSERT_TRUE(std::filesystem::exists(kProgram)) << kProgram << " is not built";
  core_test::TempDir dir;
  std::filesystem::create_directories(dir.File("data"));
  // Two games won after the tutorial: Sharky (the second skin) can be worn, Banana (the third) is locked.
  ASSERT_TRUE(eng::PlayerPrefs::Open(dir.File("data/prefs.db")));
  eng::PlayerPrefs::SetString("PlayedOB", "True");
  eng::PlayerPrefs::SetString("ClearedOB", "True");
  eng::PlayerPrefs::SetInt("TotalMatchesPlayed", 2);
  eng::PlayerPrefs::Close();

  const std::string cmd = "'" + kProgram + "' --headless --quiet --seed 3 --script '" + kTour + "' --data-dir '" +
                          dir.File("data") + "' </dev/null >'" + dir.File("out.txt") + "' 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;

  ASSERT_TRUE(eng::PlayerPrefs::Open(dir.File("data/prefs.db")));
  EXPECT_EQ(eng::PlayerPrefs::GetInt("ChosenPlumbo", -1), static_cast<int>(PlumboType::Sharky));
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Music Volume", -1), 0);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Effects Volume", -1), 0);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Vibrations", -1), 1);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("ChosenStage", -1), static_cast<int>(StageTheme::Garden));
  // The run ended on the popup's yes, not on a time limit: no match was ever started.
  EXPECT_FALSE(eng::PlayerPrefs::HasKey("win_count"));
  eng::PlayerPrefs::Close();
}

}  // namespace
