#pragma once
// An autoplayed run of the real game on the spine tests' engine: a portrait screen, and the run stopped after
// each test.
#include "../match/GManagerTestSupport.h"
#include "game/automation/AutomationFlags.h"

namespace spine_test {

class AutoplaySpineTest : public SpineTest {
 protected:
  explicit AutoplaySpineTest(uint64_t seed) : SpineTest(seed) {}
  void SetUp() override {
    SpineTest::SetUp();
    engine.GetSystem<eng::Input>()->SetScreenSize(720, 1280);
  }
  void TearDown() override {
    StopAutomation(engine);
    SpineTest::TearDown();
  }
  /// Starts the autoplay for `matches` matches from `level`; false when it refused the options.
  bool StartAutoplay(int matches, int level) {
    AutomationOptions opts;
    opts.autoplay = true;
    opts.matches = matches;
    opts.level = level;
    return StartAutomation(engine, opts) == 0;
  }
};

}  // namespace spine_test
