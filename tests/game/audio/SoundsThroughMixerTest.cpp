// Every sound of a real match goes through the game's mixer: muting effects silences hits, swings, falls,
// growth, blood and countdown while the music plays on, and every countdown number is heard. The checks read the
// mixed output of the audio system, not the calls that asked for sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "../match/GManagerTestSupport.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "game/audio/AudioManager.h"
#include "game/automation/AutoPlayer.h"
#include "game/automation/AutomationFlags.h"
#include "game/core/GameLogic.h"
#include "game/screens/MatchView.h"

namespace {

constexpr int kMixerRate = 48000;

/// An output that keeps its own clock but never pulls: the test mixes every frame's audio itself, so nothing
/// played is skipped.
class CapturedOutput final : public eng::AudioDevice {
 public:
  bool Open(eng::AudioRenderFn) override { return true; }
  void Close() override {}
  int sampleRate() const override { return kMixerRate; }
  bool realtime() const override { return true; }
  std::string description() const override { return "captured"; }
};

class SoundsThroughMixerTest : public spine_test::SpineTest {
 protected:
  SoundsThroughMixerTest() : SpineTest(11) {}
  void SetUp() override {
    // The spine's set-up with the captured output in place of the silent one.
    Boot() = BootOptions{};
    test_support::GameEngineTest::SetUp();
    if (HasFatalFailure()) return;
    VelkMgr::config().dataDir = dir.File("");
    VelkMgr::config().readyDelay = 0.5f;
    engine.AddOwnedSystem(std::make_unique<eng::Input>());
    engine.AddOwnedSystem(std::make_unique<eng::AudioSystem>(std::make_unique<CapturedOutput>()));
    RegisterBootScene(engine);
    RegisterMatchScene(engine);
    // The mixer is the process's: an earlier test may have left a group muted.
    AudioManager::SharedMixer()->SetFloat(AudioManager::kMusicParameter, AudioManager::kOnDb);
    AudioManager::SharedMixer()->SetFloat(AudioManager::kEffectsParameter, AudioManager::kOnDb);
  }
  void TearDown() override {
    StopAutomation(engine);
    SpineTest::TearDown();
  }
  eng::AudioSystem* audio() { return engine.GetSystem<eng::AudioSystem>(); }

  /// Mixes the audio of one frame time; the sum of absolute samples.
  double MixEnergy() {
    const int frames = static_cast<int>(spine_test::kDt * kMixerRate);
    std::vector<float> out(frames * 2);
    audio()->Render(out.data(), frames);
    double e = 0;
    for (float s : out) e += std::fabs(s);
    return e;
  }
  /// Boots to the lobby, mixing every frame (the captured output needs the test to pull).
  bool RunLobbyMixed() {
    engine.LoadScene(0);
    for (int i = 0; i < static_cast<int>(20.0 / spine_test::kDt); ++i) {
      if (SceneName() == "Match" && GManager::Instance && GManager::Instance->LocalPlayer()) return true;
      engine.Frame(spine_test::kDt);
      MixEnergy();
    }
    return false;
  }
  eng::AudioSource* MusicSource() {
    return AudioManager::Instance ? AudioManager::Instance->musicSource.get() : nullptr;
  }
};

struct MuteCase {
  const char* name;
  bool effectsOn;
};

class EffectsSwitchTest : public SoundsThroughMixerTest, public ::testing::WithParamInterface<MuteCase> {};

TEST_P(EffectsSwitchTest, EffectsReachTheOutputOnlyWhenTheGroupIsOn) {
  const MuteCase& c = GetParam();
  eng::PlayerPrefs::SetInt("Effects Volume", c.effectsOn ? 1 : 0);
  ClearTutorial();
  AutomationOptions opts;
  opts.autoplay = true;
  opts.matches = 1;
  opts.level = 2;
  ASSERT_EQ(StartAutomation(engine, opts), 0);
  ASSERT_TRUE(RunLobbyMixed());
  // A source muted after it started fades over one mixed block; the lobby's first frames are let pass so the
  // measure starts with the music already out of the measured mix.
  for (int i = 0; i < 10; ++i) {
    engine.Frame(spine_test::kDt);
    MusicSource()->mute = true;
    MixEnergy();
  }

  std::set<std::string> unrouted;  // sources that played outside the mixer's groups
  std::set<std::string> effects;   // effect sources that played
  double effectEnergy = 0;
  int musicFrames = 0, frames = 0;
  bool matchStarted = false;
  for (; frames < static_cast<int>(90.0 / spine_test::kDt); ++frames) {
    engine.Frame(spine_test::kDt);
    eng::AudioSource* music = MusicSource();
    ASSERT_NE(music, nullptr);
    // The music keeps playing on its group; it is left out of the measured mix so that what is heard is the
    // effects alone.
    music->mute = true;
    if (music->isPlaying()) ++musicFrames;
    for (eng::AudioSource* s : engine.FindObjectsOfType<eng::AudioSource>()) {
      if (s == music || !s->isPlaying()) continue;
      if (s->outputAudioMixerGroup != AudioManager::EffectsGroup()) unrouted.insert(s->gameObject()->name());
      effects.insert(s->gameObject()->name());
    }
    effectEnergy += MixEnergy();
    if (GameLogic::gameRunning) matchStarted = true;
    if (matchStarted && !GameLogic::gameRunning && frames > 0) break;
  }
  EXPECT_TRUE(matchStarted);
  EXPECT_GT(musicFrames, frames / 2) << "the music plays through the match";
  EXPECT_TRUE(unrouted.empty()) << "played outside the Effects group: " << *unrouted.begin();
  // Countdown, swings and hits at least.
  EXPECT_GE(effects.size(), 3u);
  if (c.effectsOn)
    EXPECT_GT(effectEnergy, 1.0);
  else
    EXPECT_EQ(effectEnergy, 0.0);
  EXPECT_FLOAT_EQ(AudioManager::SharedMixer()->GetFloat("Music").value(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Switch, EffectsSwitchTest,
                         ::testing::Values(MuteCase{"EffectsOn", true}, MuteCase{"EffectsMuted", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundsThroughMixerTest, EveryCountdownNumberIsHeard) {
  ClearTutorial();
  ASSERT_TRUE(RunLobbyMixed());
  GManager* gm = GManager::Instance.get();
  MatchView* view = gm->matchCanvas.get();
  ASSERT_NE(view, nullptr);
  eng::AudioSource* tick = view->tickSFX.get();
  ASSERT_NE(tick, nullptr);
  // The start sound is let out too: it plays in the same frame as the first tick.
  ASSERT_TRUE(view->startMatchSFX);
  view->startMatchSFX->mute = true;
  auto onlyTick = [&] {
    for (eng::AudioSource* s : engine.FindObjectsOfType<eng::AudioSource>()) s->mute = s != tick;
  };
  for (int i = 0; i < 10; ++i) {
    engine.Frame(spine_test::kDt);
    onlyTick();
    MixEnergy();
  }
  gm->StartGame();
  int heard = 0;
  bool sounding = false;
  for (int i = 0; i < static_cast<int>(20.0 / spine_test::kDt) && !GameLogic::gameRunning; ++i) {
    engine.Frame(spine_test::kDt);
    // Only the tick is let through, so each rise of the output is one tick heard.
    onlyTick();
    const bool now = MixEnergy() > 1e-4;
    if (now && !sounding) ++heard;
    sounding = now;
  }
  ASSERT_TRUE(GameLogic::gameRunning);
  EXPECT_EQ(view->tickSoundsPlayed(), static_cast<int>(gm->startTime));
  EXPECT_EQ(heard, view->tickSoundsPlayed());
}

}  // namespace
