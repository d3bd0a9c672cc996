#pragma once
// Shared set-up of the audio and publishing tests: a running engine, a fresh preference store in a temporary
// folder, and clean process-wide state of the facade, the local services, the experiments and the audio assets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/Haptics.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/analytics/ABTestController.h"
#include "game/analytics/ABTestDifferentArenas.h"
#include "game/audio/AudioManager.h"
#include "game/audio/Vibrations.h"
#include "game/publishing/NetworkCheck.h"
#include "game/publishing/VelkWrapper.h"
#include "tests/support/TempDir.h"

namespace audio_test {

using test_support::TempDir;

inline void ResetProcessState() {
  VelkWrapper::ResetStatics();
  AbTestService::Reset();
  ABTestController::Instance.Reset();
  AbNewArena::Instance.Reset();
  AbTutorialNColors::Instance.Reset();
  SetArenaSizeHandler(nullptr);
  ABTestDifferentArenas::Instance.Reset();
  NoInternetHUD::resources.clear();
  NoInternetHUD::isNoInternetActive = false;
  Vibrations::canVibrate = true;
  eng::Haptics::SetEnabled(true);
  eng::Haptics::ClearRecord();
}

/// An engine, a fresh preference store (first launch) and clean statics; the local services write their
/// analytics file into the temporary folder.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    ASSERT_TRUE(eng::PlayerPrefs::Open(dir.File("prefs.db")));
    VelkMgr::config().dataDir = dir.path();
    VelkMgr::config().readyDelay = 0.5f;
  }
  void TearDown() override {
    ResetProcessState();
    eng::PlayerPrefs::Close();
  }
  /// Frames of 1/8 s: durations add up exactly.
  void Run(int frames) { engine.RunFrames(frames, kDt); }

  static constexpr float kDt = 0.125f;
  TempDir dir;
  eng::Engine engine;
};

}  // namespace audio_test
