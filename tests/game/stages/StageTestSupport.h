#pragma once
// Shared helpers of the stage tests: a running engine with a fresh preference store, clean match statics and the
// stage assets reloaded, and a log recorder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Renderer.h"
#include "game/stages/StageController.h"
#include "game/stages/StageData.h"
#include "tests/game/core/CoreTestSupport.h"

namespace stage_test {

/// Records the log lines written while it lives.
class LogRecorder {
 public:
  explicit LogRecorder(eng::log::Level min = eng::log::Level::Info) {
    id_ = eng::log::AddListener(min, [this](eng::log::Level, const std::string& m) { lines.push_back(m); });
  }
  ~LogRecorder() { eng::log::RemoveListener(id_); }
  bool Contains(const std::string& text) const {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;

 private:
  int id_ = 0;
};

/// A running engine, a first-launch preference store, clean statics.
class StageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core_test::ResetMatchStatics();
    ASSERT_TRUE(eng::PlayerPrefs::Open(dir.File("prefs.db")));
    StageController::SelStageData = {};
    StageController::StageCount = 0;
  }
  void TearDown() override {
    engine.Shutdown();
    for (eng::Renderer* r : eng::Renderer::all()) ADD_FAILURE() << "renderer left after shutdown: " << r;
    eng::PlayerPrefs::Close();
    core_test::ResetMatchStatics();
  }

  core_test::TempDir dir;
  eng::Engine engine;
};

}  // namespace stage_test
