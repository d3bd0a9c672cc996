// The characters' effect templates make their sounds as they appear: a cut body screams and its blade rings, a
// blood blot squelches and thuds on the floor; each on its own source on the Effects group, so both are heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AudioTestSupport.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "game/audio/SFXOnEnable.h"
#include "game/characters/BloodSplatter.h"
#include "game/characters/PlumboRefs.h"
#include "game/characters/PlumboSkins.h"
#include "game/core/DebugData.h"
#include "game/core/GameLogic.h"

namespace {

using audio_test::SoundTest;

// Spawns effect templates taken from a live character rig and checks which clips start, on which
// mixer group, and whether they reach the output. SetUp needs its order: audio system, then
// published game data, then the rig that supplies the templates. HeardFrom runs a frame and
// collects the clips of the playing sources, which Has and AnyOf match against the shared sound
// set. Game data and mixer outlive a test, so TearDown puts the data back and the muting test
// restores the Effects level itself.
class SoundOnAppearTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    audio = engine.AddOwnedSystem(std::make_unique<eng::AudioSystem>());
    // The ragdoll bones bleed only with the settings published.
    previousData = GameLogic::gameData;
    GameLogic::gameData = DebugData::Asset();
    rig = engine.Instantiate(PlumboSkins::Default()->TemplateOf(PlumboType::Plumbo));
    ASSERT_NE(rig, nullptr);
    refs = rig->GetComponentInChildren<PlumboRefs>(true);
    ASSERT_NE(refs, nullptr);
    Run(1);
  }

  void TearDown() override {
    GameLogic::gameData = previousData;
    SoundTest::TearDown();
  }

  /// The clips heard from the SFXOnEnable sources under `fx` after one frame, checked to play on the Effects group.
  std::vector<std::shared_ptr<eng::AudioClip>> HeardFrom(eng::GameObject* fx) {
    Run(1);
    std::vector<std::shared_ptr<eng::AudioClip>> heard;
    for (SFXOnEnable* s : fx->GetComponentsInChildren<SFXOnEnable>(true)) {
      eng::AudioSource* src = s->audioSource.get();
      // A missing or idle source is skipped rather than failed, so the callers' size checks are
      // what catch a silent effect: a cut that only rings gives 1 instead of 2.
      if (!src || !src->isPlaying()) continue;
      // EXPECT, not ASSERT: a fatal assertion returns without a value and would not compile in a
      // function that returns a vector.
      EXPECT_EQ(src->outputAudioMixerGroup, AudioManager::EffectsGroup()) << s->gameObject()->name();
      heard.push_back(src->clip);
    }
    return heard;
  }
  static bool Has(const std::vector<std::shared_ptr<eng::AudioClip>>& v, const std::shared_ptr<eng::AudioClip>& c) {
    // Compares pointers, so another clip with equal samples does not count as a match.
    return std::find(v.begin(), v.end(), c) != v.end();
  }
  static bool AnyOf(const std::vector<std::shared_ptr<eng::AudioClip>>& heard,
                    const std::vector<std::shared_ptr<eng::AudioClip>>& set) {
    return std::any_of(heard.begin(), heard.end(), [&](const auto& c) { return Has(set, c); });
  }

  // The engine owns the audio system; this pointer only borrows it.
  eng::AudioSystem* audio = nullptr;
  eng::GameObject* rig = nullptr;
  PlumboRefs* refs = nullptr;
  std::shared_ptr<DebugData> previousData;
};

TEST_F(SoundOnAppearTest, EverySlicingDeathScreamsAndRingsAsItAppears) {
  const auto& sfx = AudioManager::SharedSFX();
  for (TrapTypes trap : {TrapTypes::CatSlice, TrapTypes::HorizontalSlice, TrapTypes::VerticalSlice}) {
    SCOPED_TRACE(std::string(EnumName(trap)));
    auto it = refs->DeathsVfxs().find(trap);
    ASSERT_NE(it, refs->DeathsVfxs().end());
    // Taken anew for each trap, so the check below measures only the rise this effect causes.
    const int voicesBefore = audio->voiceCount();
    eng::GameObject* fx = eng::Instantiate(it->second, eng::Vec3(0), eng::Quat(1, 0, 0, 0));
    ASSERT_NE(fx, nullptr);
    const auto heard = HeardFrom(fx);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_TRUE(Has(heard, sfx->onBladeCut));
    EXPECT_TRUE(AnyOf(heard, sfx->onCut));
    EXPECT_EQ(audio->voiceCount(), voicesBefore + 2) << "both sounds reach the mix";
    eng::Destroy(fx);
    Run(1);
  }
}

TEST_F(SoundOnAppearTest, BloodBlotSquelchesAndHitsTheFloor) {
  const auto& sfx = AudioManager::SharedSFX();
  BloodSplatter* bleeder = rig->GetComponentInChildren<BloodSplatter>(true);
  ASSERT_NE(bleeder, nullptr);
  ASSERT_TRUE(bleeder->bloodSplatterVFX);
  eng::GameObject* blot = eng::Instantiate(bleeder->bloodSplatterVFX, eng::Vec3(0), eng::Quat(1, 0, 0, 0));
  ASSERT_NE(blot, nullptr);
  const auto heard = HeardFrom(blot);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_TRUE(Has(heard, sfx->onFloorHit));
  EXPECT_TRUE(AnyOf(heard, sfx->onBleed));
}

TEST_F(SoundOnAppearTest, MutedEffectsLeaveTheAppearingSoundsOutOfTheOutput) {
  // Taken as decibels, -80 would still be a factor of 0.0001, yet the check below wants exact
  // zeros, so the mixer has to treat this level as fully off.
  AudioManager::SharedMixer()->SetFloat("Effects", -80.0f);
  auto it = refs->DeathsVfxs().find(TrapTypes::CatSlice);
  ASSERT_NE(it, refs->DeathsVfxs().end());
  eng::GameObject* fx = eng::Instantiate(it->second, eng::Vec3(0), eng::Quat(1, 0, 0, 0));
  // Muting must not stop the sources: both still count as playing, and only the output is silent.
  ASSERT_EQ(HeardFrom(fx).size(), 2u);
  // Two interleaved channels: 512 frames take 1024 floats.
  std::vector<float> out(2 * 512);
  audio->Render(out.data(), 512);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
  AudioManager::SharedMixer()->SetFloat("Effects", 0.0f);
  // A fresh instance, because the sounds start when an effect appears.
  eng::GameObject* again = eng::Instantiate(it->second, eng::Vec3(0), eng::Quat(1, 0, 0, 0));
  ASSERT_EQ(HeardFrom(again).size(), 2u);
  audio->Render(out.data(), 512);
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](float s) { return std::fabs(s) > 1e-4f; }));
}

}  // namespace
