#pragma once
// Shared set-up of the match-spine tests: a headless engine with input and silent sound, the boot and game scenes
// registered, a fresh preference store, and helpers to run frames until something holds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../core/CoreTestSupport.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/analytics/ABTestController.h"
#include "game/match/BootScene.h"
#include "game/match/GManager.h"
#include "game/match/LoadingScreen.h"
#include "game/match/MatchScene.h"
#include "game/publishing/VelkServices.h"
#include "game/publishing/VelkWrapper.h"

namespace spine_test {

/// Fixed frame time of every run.
constexpr float kDt = 1.0f / 60.0f;

/// Everything the spine keeps for the whole process, back to its first-launch state.
inline void ResetSpineStatics() {
  core_test::ResetMatchStatics();
  Boot() = BootOptions{};
}

/// Collects the log lines written while it lives.
class LogCapture {
 public:
  LogCapture() {
    id_ = eng::log::AddListener(eng::log::Level::Debug,
                                [this](eng::log::Level, const std::string& line) { lines.push_back(line); });
  }
  ~LogCapture() { eng::log::RemoveListener(id_); }
  bool Contains(const std::string& part) const {
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;

 private:
  int id_ = 0;
};

class SpineTest : public test_support::GameEngineTest {
 protected:
  explicit SpineTest(uint64_t seed = 7) : GameEngineTest(eng::EngineConfig{seed, 0.02f}) {}

  void SetUp() override {
    Boot() = BootOptions{};
    GameEngineTest::SetUp();
    if (HasFatalFailure()) return;
    VelkMgr::config().dataDir = dir.File("");
    VelkMgr::config().readyDelay = 0.5f;
    engine.AddOwnedSystem(std::make_unique<eng::Input>());
    engine.AddOwnedSystem(std::make_unique<eng::AudioSystem>());
    RegisterBootScene(engine);
    RegisterMatchScene(engine);
  }
  void TearDown() override {
    engine.Shutdown();
    GameEngineTest::TearDown();
    Boot() = BootOptions{};
  }

  /// Runs frames until `pred` holds or `seconds` of frame time passed; true when it held.
  bool RunUntil(const std::function<bool()>& pred, double seconds) {
    const int frames = static_cast<int>(seconds / kDt);
    for (int i = 0; i < frames; ++i) {
      if (pred()) return true;
      engine.Frame(kDt);
    }
    return pred();
  }

  /// The active scene's name, or "".
  std::string SceneName() const { return engine.activeScene() ? engine.activeScene()->name() : ""; }

  /// Boots from scene 0 and waits until the game scene has run its first frame.
  bool BootToLobby(double seconds = 20.0) {
    engine.LoadScene(0);
    return RunUntil(
        [this] { return SceneName() == "Match" && GManager::Instance && GManager::Instance->LocalPlayer(); }, seconds);
  }

  /// Stores the tutorial as cleared.
  static void ClearTutorial() {
    eng::PlayerPrefs::SetString("PlayedOB", "True");
    eng::PlayerPrefs::SetString("ClearedOB", "True");
  }
};

}  // namespace spine_test
