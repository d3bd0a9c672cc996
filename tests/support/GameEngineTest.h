#pragma once
// The one engine fixture of the game's tests: a headless engine, a clean game session and a fresh preference
// store (as on first launch) in a temporary folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/GameSession.h"
#include "tests/support/TempDir.h"

namespace test_support {

class GameEngineTest : public ::testing::Test {
 protected:
  /// The engine takes on a game session, so the test starts on a clean one.
  explicit GameEngineTest(eng::EngineConfig config = {}) : engine(config) {
    engine.AddOwnedSystem(std::make_unique<GameSession>());
  }

  void SetUp() override { ASSERT_TRUE(eng::PlayerPrefs::Open(PrefsPath())); }
  /// The process is left on a clean session too, for the tests that make their own engine.
  void TearDown() override {
    eng::PlayerPrefs::Close();
    GameSession::Reset();
  }
  std::string PrefsPath() const { return dir.File("prefs.db"); }

  TempDir dir;
  eng::Engine engine;
};

}  // namespace test_support
