// The autoplay on the real game, headless from the boot scene: it presses play, fights through the match with
// the joystick, presses continue on the results, and quits after the requested number of matches.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../match/GManagerTestSupport.h"
#include "engine/core/Log.h"
#include "engine/render/Screen.h"
#include "game/automation/AutoPlayer.h"
#include "game/automation/AutomationFlags.h"
#include "game/bots/AiController.h"
#include "game/characters/PlayerState.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/core/MatchTrace.h"
#include "game/publishing/VelkServices.h"
#include "game/stages/StageController.h"

namespace {

class AutoPlayMatchTest : public spine_test::SpineTest {
 protected:
  AutoPlayMatchTest() : SpineTest(5) {}
  void SetUp() override {
    SpineTest::SetUp();
    // A portrait screen, whatever an earlier test in the same process left.
    eng::Screen::SetSize(720, 1280);
    engine.GetSystem<eng::Input>()->SetScreenSize(720, 1280);
    MatchTrace::SetKeepInMemory(true);
  }
  void TearDown() override {
    StopAutomation(engine);
    MatchTrace::SetKeepInMemory(false);
    SpineTest::TearDown();
  }
  int Count(const std::string& event) const {
    int n = 0;
    std::istringstream in(MatchTrace::memory());
    for (std::string line; std::getline(in, line);)
      if (nlohmann::json::parse(line).at("event") == event) ++n;
    return n;
  }
};

TEST_F(AutoPlayMatchTest, PlaysTwoMatchesThroughTheScreensThenQuits) {
  AutomationOptions opts;
  opts.autoplay = true;
  opts.matches = 2;
  opts.level = 2;
  opts.tracePath = dir.File("trace.jsonl");
  ASSERT_EQ(StartAutomation(engine, opts), 0);
  // The joystick's messages come from the synthetic finger, as from a person's.
  int touchMessages = 0;
  eng::Subscription touchSub;
  ASSERT_TRUE(BootToLobby());
  touchSub = GameEvents::Receive<GameEvents::PlayerInput::Touch>().Subscribe(
      [&](const GameEvents::PlayerInput::Touch&) { ++touchMessages; });
  ASSERT_TRUE(RunUntil([&] { return engine.quitRequested(); }, 400.0)) << MatchTrace::memory().substr(0, 4000);
  EXPECT_EQ(Count("match_end"), 2);
  EXPECT_EQ(Count("match_start"), 2);
  EXPECT_GE(Count("scene"), 3) << "boot, the first game scene and the one after continue";
  EXPECT_GT(touchMessages, 0);
  EXPECT_NE(MatchTrace::memory().find(R"("event":"hit","attacker":"Player")"), std::string::npos)
      << MatchTrace::memory();
}

TEST_F(AutoPlayMatchTest, WhenNothingHappensForLongTheDriverEndsTheMatchByWalkingOff) {
  AutomationOptions opts;
  opts.autoplay = true;
  opts.matches = 1;
  opts.level = 2;
  opts.tracePath = dir.File("trace.jsonl");
  ASSERT_EQ(StartAutomation(engine, opts), 0);
  AutoPlayer* driver = RunningAutoPlayer(engine);
  ASSERT_NE(driver, nullptr);
  // A rival out of reach is stood in for by impatience: the match is "uneventful" from its start.
  driver->recklessAfter = 0.5f;
  driver->giveUpAfter = 1.0f;
  std::vector<std::string> notes;
  const int listener = eng::log::AddListener(eng::log::Level::Info, [&](eng::log::Level, const std::string& m) {
    if (m.find("automation: nothing happened") != std::string::npos) notes.push_back(m);
  });
  ASSERT_TRUE(BootToLobby());
  ASSERT_TRUE(RunUntil([] { return GameLogic::gameRunning; }, 60.0));
  const double go = engine.time().time;
  ASSERT_TRUE(RunUntil([&] { return Count("match_end") == 1; }, 30.0)) << MatchTrace::memory().substr(0, 4000);
  const double took = engine.time().time - go;
  eng::log::RemoveListener(listener);
  ASSERT_GE(notes.size(), 2u);
  EXPECT_NE(notes[0].find("running straight at the nearest rival"), std::string::npos) << notes[0];
  EXPECT_NE(notes[1].find("walking off the stage"), std::string::npos) << notes[1];
  std::istringstream in(MatchTrace::memory());
  std::string cause;
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json j = nlohmann::json::parse(line);
    if (j.at("event") == "death" && j.at("victim") == "Player") cause = j.at("cause");
  }
  EXPECT_TRUE(cause == "Fall" || cause == "Drowned") << "the driver walked off the stage or into the pond: " << cause;
  EXPECT_LT(took, 10.0) << "the stage is about 20 units across: a few seconds of walking and falling";
}

// The last resort on stage after stage: the bots stand still and shrug off every hit (paused), so only the walk off
// the stage can end the match; the character is grown to its largest, too wide for a pool's rim or corner to
// swallow (the lab's acid pools are among the first levels' stages).
class AutoPlayGiveUpWalkTest : public AutoPlayMatchTest, public ::testing::WithParamInterface<int> {
 protected:
  /// The cause of the local player's first death in the trace, or "".
  static std::string PlayerDeath() {
    std::istringstream in(MatchTrace::memory());
    for (std::string line; std::getline(in, line);) {
      const nlohmann::json j = nlohmann::json::parse(line);
      if (j.at("event") == "death" && j.at("victim") == GameLogic::localPlayer) return j.at("cause");
    }
    return "";
  }
};

TEST_P(AutoPlayGiveUpWalkTest, AGrownCharacterAmongRivalsThatNeverFallWalksOffTheStage) {
  AutomationOptions opts;
  opts.autoplay = true;
  opts.matches = 1;
  opts.level = GetParam();
  opts.declineRevive = true;
  ASSERT_EQ(StartAutomation(engine, opts), 0);
  AutoPlayer* driver = RunningAutoPlayer(engine);
  ASSERT_NE(driver, nullptr);
  driver->recklessAfter = 1.0f;
  driver->giveUpAfter = 2.0f;
  ASSERT_TRUE(BootToLobby());
  ASSERT_TRUE(RunUntil([] { return GameLogic::gameRunning; }, 60.0));
  const std::string stage = StageController::SelStageData.stageName;
  PlayerState* me = nullptr;
  for (PlayerState* p : GameLogic::currentPlayers.Players()) {
    if (!p->IsBot()) me = p;
    if (AiController* ai = p->AiMove(); ai && p->IsBot()) ai->PauseAi();
  }
  ASSERT_NE(me, nullptr);
  me->SetUniformScale(1.96f);
  const double go = engine.time().time;
  ASSERT_TRUE(RunUntil([] { return !PlayerDeath().empty(); }, 60.0))
      << "on " << stage << " the walk never ended; the character stands at " << me->transform()->position().x << ", "
      << me->transform()->position().z;
  const std::string cause = PlayerDeath();
  EXPECT_TRUE(cause == "Fall" || cause == "Drowned" || cause == "Trap" || cause == "Burned" || cause == "Lasered")
      << cause;
  EXPECT_LT(engine.time().time - go, 40.0) << "on " << stage;
}

INSTANTIATE_TEST_SUITE_P(Levels, AutoPlayGiveUpWalkTest, ::testing::Range(1, 9),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

class AutoPlayReviveTest : public AutoPlayMatchTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AutoPlayReviveTest, TheDriverAcceptsTheReviveOfferUnlessToldToDecline) {
  const bool decline = GetParam();
  AutomationOptions opts;
  opts.autoplay = true;
  opts.matches = 1;
  opts.level = 2;
  opts.declineRevive = decline;
  ASSERT_EQ(StartAutomation(engine, opts), 0);
  ASSERT_TRUE(BootToLobby());
  ASSERT_TRUE(RunUntil([] { return GameLogic::gameRunning; }, 60.0));
  GManager::Instance->LocalPlayer()->DisablePlayer(DeathCause::Trap, TrapTypes::Smash);
  ASSERT_TRUE(RunUntil([&] { return Count("revive") + Count("match_end") > 0; }, 30.0));
  EXPECT_EQ(Count("revive_offer"), 1);
  EXPECT_EQ(Count("revive"), decline ? 0 : 1);
  EXPECT_EQ(Count("match_end"), decline ? 1 : 0);
  if (!decline) {
    PlayerState* p = GManager::Instance->LocalPlayer();
    ASSERT_NE(p, nullptr);
    const eng::Vec3 from = p->transform()->position();
    RunUntil([&] { return glm::distance(p->transform()->position(), from) > 1.0f; }, 10.0);
    EXPECT_GT(glm::distance(p->transform()->position(), from), 1.0f) << "the driver plays the revived character";
  }
}

INSTANTIATE_TEST_SUITE_P(Offer, AutoPlayReviveTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Declining" : "Accepting"); });

TEST_F(AutoPlayMatchTest, WithoutAutoplayNobodyPressesPlayAndTheRunWaitsInTheLobby) {
  AutomationOptions opts;
  opts.matches = 1;
  ASSERT_EQ(StartAutomation(engine, opts), 0);
  ASSERT_TRUE(BootToLobby());
  engine.RunSeconds(20.0, spine_test::kDt);
  // Nobody pressed play: no match started and nothing asked to quit.
  EXPECT_EQ(Count("match_start"), 0);
  EXPECT_FALSE(GameLogic::gameRunning);
  EXPECT_FALSE(engine.quitRequested());
}

}  // namespace
