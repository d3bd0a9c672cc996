#pragma once
// The one engine fixture of the game's tests: a headless engine, a clean game session and a fresh preference
// store (as on first launch) in a temporary folder.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/GameSession.h"
#include "tests/support/TempDir.h"

namespace test_support {

class GameEngineTest : public ::testing::Test {
 protected:
  explicit GameEngineTest(eng::EngineConfig config = {}) : engine(config) {}

  void SetUp() override {
    GameSession::Reset();
    ASSERT_TRUE(eng::PlayerPrefs::Open(PrefsPath()));
  }
  void TearDown() override {
    eng::PlayerPrefs::Close();
    GameSession::Reset();
  }
  std::string PrefsPath() const { return dir.File("prefs.db"); }

  TempDir dir;
  eng::Engine engine;
};

}  // namespace test_support
