#pragma once
// Shared helpers of the match-core tests: a fresh temporary folder, a fresh preference store in it, and a clean
// slate for the process-wide statics that the match core keeps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/DataHolder.h"
#include "game/core/DebugData.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"

namespace core_test {

/// A folder under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "plumbo-core-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

/// A fresh game session: everything the game keeps for a run, back to its start.
inline void ResetMatchStatics() { GameSession::Reset(); }

/// A running engine, a fresh preference store (as on first launch) and clean statics.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMatchStatics();
    ASSERT_TRUE(eng::PlayerPrefs::Open(PrefsPath()));
  }
  void TearDown() override {
    eng::PlayerPrefs::Close();
    ResetMatchStatics();
  }
  std::string PrefsPath() const { return dir.File("prefs.db"); }

  TempDir dir;
  eng::Engine engine;
};

}  // namespace core_test
