// The local services' ad break on the real scenes: the game is paused and muted under a simulated ad, the back
// key stays with the ad, and the results' continue reloads the game scene once, after the ad.
#include <gtest/gtest.h>

#include <string>

#include "GManagerTestSupport.h"
#include "engine/audio/AudioMixer.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "game/audio/AudioManager.h"
#include "game/characters/PlayerState.h"
#include "game/core/GameLogic.h"
#include "game/publishing/VelkAdOverlay.h"
#include "game/screens/MatchView.h"

namespace {

using spine_test::LogCapture;
using spine_test::SpineTest;

class AdBreakTest : public SpineTest {
 protected:
  void PressEscape() {
    eng::InputEvent down;
    down.kind = eng::InputEvent::KeyDown;
    down.key = eng::Key::Escape;
    eng::InputEvent up = down;
    up.kind = eng::InputEvent::KeyUp;
    eng::Input::Instance()->Push(down);
    engine.Frame(spine_test::kDt);
    eng::Input::Instance()->Push(up);
    engine.Frame(spine_test::kDt);
  }
  static int Builds(const LogCapture& log) {
    int n = 0;
    for (const auto& l : log.lines)
      if (l.find("MatchScene: built") != std::string::npos) ++n;
    return n;
  }
};

TEST_F(AdBreakTest, BackKeyOnTheResultsDuringAnInterstitialWaitsForTheAdAndReloadsOnce) {
  ClearTutorial();
  Boot().startGame = true;
  ASSERT_TRUE(BootToLobby());
  ASSERT_TRUE(RunUntil([] { return GameLogic::gameRunning; }, 15.0));
  GManager* gm = GManager::Instance.get();
  VelkMgr::config().simulatedRewardedVideo = false;  // no offer: straight to the results
  VelkMgr::config().instantAds = false;
  VelkMgr::config().adSeconds = 1.0f;
  gm->LocalPlayer()->DisablePlayer(DeathCause::Trap, TrapTypes::Smash);
  ASSERT_TRUE(RunUntil(
      [gm] {
        return gm->matchCanvas->ContinueBtn() && gm->matchCanvas->ContinueBtn()->gameObject()->activeInHierarchy();
      },
      20.0));
  LogCapture log;
  gm->matchCanvas->ContinueBtn()->onClick.Raise();
  ASSERT_TRUE(RunUntil([] { return VelkAdOverlay::Current() != nullptr; }, 2.0));
  EXPECT_EQ(eng::Time::timeScale(), 0.0f) << "the game stands still under the ad";
  if (AudioManager* audio = AudioManager::Instance.get()) {
    ASSERT_TRUE(audio->masterMixer);
    EXPECT_EQ(audio->masterMixer->GetFloat(AudioManager::kMusicParameter), AudioManager::kMutedDb) << "and is silent";
  }

  PressEscape();
  EXPECT_EQ(GManager::Instance.get(), gm) << "the back key during the ad leaves the results alone";
  EXPECT_NE(VelkAdOverlay::Current(), nullptr);
  ASSERT_TRUE(RunUntil([] { return VelkAdOverlay::Current() && VelkAdOverlay::Current()->countdownDone(); }, 3.0));
  PressEscape();  // the key now closes the ad; the screen under it does not see the press
  ASSERT_TRUE(RunUntil([gm] { return GManager::Instance && GManager::Instance.get() != gm; }, 3.0));
  ASSERT_TRUE(RunUntil([] { return GManager::Instance->LocalPlayer() != nullptr; }, 3.0));
  for (int i = 0; i < 60; ++i) engine.Frame(spine_test::kDt);
  EXPECT_EQ(Builds(log), 1) << "one reload, after the ad";
  EXPECT_EQ(eng::Time::timeScale(), 1.0f);
}

}  // namespace
