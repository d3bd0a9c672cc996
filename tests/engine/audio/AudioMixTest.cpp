/*
 * Checks the level that reaches the output after source volume, mixer groups, distance and panning
 * have been applied. Sources play constant-valued clips, so an output sample is simply the sum of
 * value times gain. A test changes a source or the mixer, runs an engine frame to pass the change
 * on, then renders blocks by hand and reads the last frame. Decibel conversion and rolloff are
 * also tested as plain functions, without an engine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace eng {
namespace {

constexpr float kDt = 0.1f;

// Mono clip with the same value throughout, so the playback position has no influence on the
// measured level. The defaults give 2 s * 48000 = 96000 samples.
std::shared_ptr<AudioClip> Constant(float value, float seconds = 2.0f, int rate = 48000) {
  return AudioClip::FromPcm("dc", std::vector<float>(static_cast<size_t>(seconds * rate), value), 1, rate);
}

class AudioMixTest : public ::testing::Test {
 protected:
  AudioMixTest() {
    // The engine owns the system; the fixture keeps a plain pointer that is valid as long as the
    // engine member lives.
    audio = engine.AddOwnedSystem(std::make_unique<AudioSystem>());
    mixer = AudioMixer::CreateDefault();
  }
  // Makes a looping source that starts only on Play(), so it cannot run out while a test steps
  // frames. An empty group name leaves it unrouted, outside the mixer's reach.
  AudioSource* Source(const std::shared_ptr<AudioClip>& clip, const std::string& group = "", Vec3 pos = {0, 0, 0}) {
    GameObject* g = GameObject::Create("src");
    g->transform()->SetPosition(pos);
    auto* s = g->AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->clip = clip;
    s->loop = true;
    if (!group.empty()) s->outputAudioMixerGroup = mixer->FindGroup(group);
    return s;
  }
  /// Left and right output level after one block to settle gain ramps.
  std::pair<float, float> Level() {
    std::vector<float> buf(2 * 256);
    audio->Render(buf.data(), 256);
    audio->Render(buf.data(), 256);
    // Samples are interleaved, so frame 255, the last of the block, sits at indices 510 (left) and
    // 511 (right).
    return {buf[2 * 255], buf[2 * 255 + 1]};
  }
  Engine engine;
  AudioSystem* audio;
  std::shared_ptr<AudioMixer> mixer;
};

TEST(AudioMixerTest, DecibelsMapToLinearGain) {
  struct Case {
    float db, gain;
  };
  // The gain is 10^(db/20): -6 gives 10^-0.3 = 0.50119. At -80 the formula would still give 1e-4,
  // but the floor counts as full silence; -79.9 shows that the cut comes no earlier.
  const Case cases[] = {{0, 1}, {-6, 0.50119f}, {-20, 0.1f}, {6, 1.99526f}, {-79.9f, 1.0116e-4f}, {-80, 0}, {-120, 0}};
  for (const auto& c : cases) {
    EXPECT_NEAR(AudioMixer::DbToLinear(c.db), c.gain, 1e-5) << c.db;
    if (c.db <= -80) {
      EXPECT_EQ(AudioMixer::DbToLinear(c.db), 0.0f) << "exactly silent";
    }
  }
  EXPECT_EQ(AudioMixer::DbToLinear(NAN), 0.0f);
  EXPECT_NEAR(AudioMixer::LinearToDb(0.5f), -6.0206f, 1e-3);
  // The logarithm of zero is minus infinity, so the result is held at the -80 dB floor.
  EXPECT_EQ(AudioMixer::LinearToDb(0), -80.0f);
}

TEST(AudioMixerTest, ExposedParametersAreReadAndWrittenByName) {
  auto m = AudioMixer::CreateDefault("Main");
  for (const char* p : {"Master", "Music", "Effects"}) EXPECT_EQ(m->GetFloat(p), 0.0f) << p;
  EXPECT_TRUE(m->SetFloat("Music", -80));
  // Starts at a value that differs from the expected one, so the check fails if GetFloat reports
  // success without writing.
  float v = 1;
  ASSERT_TRUE(m->GetFloat("Music", v));
  EXPECT_EQ(v, -80.0f);
  // Muting one group leaves its sibling at full gain.
  EXPECT_EQ(m->FindGroup("Music")->Gain(), 0.0f);
  EXPECT_EQ(m->FindGroup("Effects")->Gain(), 1.0f);
  // Out-of-range and unknown values are handled, not stored blindly.
  EXPECT_TRUE(m->SetFloat("Effects", -500));
  // A value below the floor is accepted and stored as -80.
  EXPECT_EQ(m->GetFloat("Effects"), -80.0f);
  EXPECT_TRUE(m->SetFloat("Effects", INFINITY));
  // Infinity still returns true because the name is known, but the stored level stays at -80.
  EXPECT_EQ(m->GetFloat("Effects"), -80.0f);
  EXPECT_FALSE(m->SetFloat("Voices", 0));
  EXPECT_FALSE(m->GetFloat("Voices").has_value());
  // Groups multiply down the chain.
  m->SetFloat("Effects", -6);
  m->SetFloat("Master", -6);
  // -6 dB on the group and -6 dB on its parent multiply to about 0.2512, the same as -12 dB.
  EXPECT_NEAR(m->FindGroup("Effects")->Gain(), 0.50119f * 0.50119f, 1e-5);
  EXPECT_EQ(m->FindGroup("Music")->parent(), m->master());
}

TEST_F(AudioMixTest, MusicParameterSilencesMusicWhileEffectsPlay) {
  AudioSource* music = Source(Constant(0.25f), "Music");
  AudioSource* fx = Source(Constant(0.5f), "Effects");
  music->Play();
  fx->Play();
  engine.Frame(kDt);
  // Both groups are at 0 dB, so the two constants add up: 0.25 + 0.5.
  EXPECT_NEAR(Level().first, 0.75f, 1e-5);

  mixer->SetFloat("Music", -80);
  // The frame must come between the mixer change and Level(), as in the other steps of this test.
  engine.Frame(kDt);
  auto [l, r] = Level();
  EXPECT_NEAR(l, 0.5f, 1e-6);
  EXPECT_NEAR(r, 0.5f, 1e-6);
  EXPECT_TRUE(music->isPlaying());  // muted by the mixer, not stopped

  mixer->SetFloat("Music", -6);
  mixer->SetFloat("Effects", -80);
  engine.Frame(kDt);
  // Effects is now the silent group and music is left at 0.25 * 0.50119 = 0.1253.
  EXPECT_NEAR(Level().first, 0.25f * 0.50119f, 1e-5);

  mixer->SetFloat("Master", -80);
  engine.Frame(kDt);
  // Music is still at -6 dB; the parent's zero gain alone silences it.
  EXPECT_EQ(Level().first, 0.0f);
}

TEST_F(AudioMixTest, VolumeMuteAndUnroutedSources) {
  AudioSource* s = Source(Constant(0.5f));  // no group: the mixer does not touch it
  s->volume = 0.5f;
  s->Play();
  mixer->SetFloat("Master", -80);
  engine.Frame(kDt);
  // Clip value 0.5 times volume 0.5; a routed source would be silent here because Master is at
  // -80.
  EXPECT_NEAR(Level().first, 0.25f, 1e-6);
  s->mute = true;
  engine.Frame(kDt);
  EXPECT_EQ(Level().first, 0.0f);
}

TEST_F(AudioMixTest, OneShotsMixOverTheMainClipWithTheirScale) {
  AudioSource* s = Source(Constant(0.2f));
  s->Play();
  s->PlayOneShot(Constant(0.4f, 0.5f), 0.5f);
  engine.Frame(kDt);
  // 0.2 from the main clip plus 0.4 * 0.5 from the one-shot. The two sound as separate voices.
  EXPECT_NEAR(Level().first, 0.4f, 1e-6);
  EXPECT_EQ(audio->voiceCount(), 2);
  engine.RunFrames(6, kDt);  // the one-shot (0.5 s) is over
  // Seven frames of 0.1 s have passed, longer than the one-shot's 0.5 s, so its voice has been
  // dropped while the looping clip goes on.
  EXPECT_NEAR(Level().first, 0.2f, 1e-6);
  EXPECT_EQ(audio->voiceCount(), 1);
  s->PlayOneShot(nullptr);  // logged, nothing happens
  s->Stop();
  engine.Frame(kDt);
  EXPECT_EQ(audio->voiceCount(), 0);
}

TEST_F(AudioMixTest, OutputIsClipped) {
  Source(Constant(0.9f))->Play();
  Source(Constant(0.9f))->Play();
  engine.Frame(kDt);
  // The sum would be 1.8; the output is held at exactly 1.
  EXPECT_EQ(Level().first, 1.0f);
}

TEST(AudioRolloff, GainAtMinMidMaxAndBeyond) {
  struct Case {
    AudioRolloffMode mode;
    float distance, gain;
  };
  // With a minimum of 1 and a maximum of 11, linear at 6 is (11 - 6) / (11 - 1) = 0.5. Logarithmic
  // is minimum / distance, so 4 gives 0.25. Past the maximum, linear stays at 0 while logarithmic
  // holds its last value, 1/11, and does not fade further.
  const Case cases[] = {
      {AudioRolloffMode::Linear, 0.5f, 1},
      {AudioRolloffMode::Linear, 1, 1},
      {AudioRolloffMode::Linear, 6, 0.5f},
      {AudioRolloffMode::Linear, 11, 0},
      {AudioRolloffMode::Linear, 30, 0},
      {AudioRolloffMode::Logarithmic, 1, 1},
      {AudioRolloffMode::Logarithmic, 2, 0.5f},
      {AudioRolloffMode::Logarithmic, 4, 0.25f},
      {AudioRolloffMode::Logarithmic, 11, 1 / 11.0f},
      {AudioRolloffMode::Logarithmic, 50, 1 / 11.0f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(AudioSource::Attenuation(c.mode, 1, 11, c.distance), c.gain, 1e-6)
        << (c.mode == AudioRolloffMode::Linear ? "linear " : "log ") << c.distance;
}

TEST_F(AudioMixTest, SpatialSourcesFadeWithDistanceFromTheListener) {
  GameObject* ears = GameObject::Create("ears");
  ears->AddComponent<AudioListener>();
  AudioSource* s = Source(Constant(0.8f), "Effects", {0, 0, 6});
  s->spatialBlend = 1;
  s->rolloffMode = AudioRolloffMode::Linear;
  s->minDistance = 1;
  s->maxDistance = 11;
  s->Play();
  // Clip level 0.8 times the linear gain: 0.5 at distance 6, 1 at 1, and 0 from 11 on. The source
  // lies on the z axis, neither left nor right of the listener, so both channels match.
  const std::pair<float, float> steps[] = {{6, 0.4f}, {1, 0.8f}, {11, 0}, {40, 0}};
  for (auto [z, expected] : steps) {
    s->transform()->SetPosition({0, 0, z});
    engine.Frame(kDt);
    auto [l, r] = Level();
    EXPECT_NEAR(l, expected, 1e-5) << z;
    EXPECT_NEAR(r, expected, 1e-5) << z;
  }
  // Half 2D: beyond the maximum distance half the level remains.
  s->spatialBlend = 0.5f;
  engine.Frame(kDt);
  EXPECT_NEAR(Level().first, 0.4f, 1e-5);
  // Moving the listener counts as much as moving the source.
  s->spatialBlend = 1;
  // The distance is now 40 - 34 = 6, the same as in the first step.
  ears->transform()->SetPosition({0, 0, 34});
  engine.Frame(kDt);
  EXPECT_NEAR(Level().first, 0.4f, 1e-5);
}

TEST_F(AudioMixTest, ASourceToTheRightIsLouderOnTheRight) {
  GameObject* ears = GameObject::Create("ears");
  ears->AddComponent<AudioListener>();
  AudioSource* s = Source(Constant(0.5f), "", {3, 0, 0});
  s->spatialBlend = 1;
  // At distance 3 the source is inside the minimum, so there is no distance loss and panning alone
  // shapes the result.
  s->minDistance = 5;
  s->Play();
  engine.Frame(kDt);
  auto [l, r] = Level();
  EXPECT_NEAR(r, 0.5f, 1e-5);
  EXPECT_NEAR(l, 0.0f, 1e-5);
  ears->transform()->SetRotation(Euler(0, 180, 0));  // turned around: now on the left
  engine.Frame(kDt);
  auto [l2, r2] = Level();
  EXPECT_NEAR(l2, 0.5f, 1e-5);
  EXPECT_NEAR(r2, 0.0f, 1e-5);
}

TEST_F(AudioMixTest, PausedSystemIsSilentAndHoldsPositions) {
  AudioSource* s = Source(Constant(0.5f));
  s->Play();
  engine.Frame(kDt);
  audio->SetPaused(true);
  float t = s->time();
  engine.RunFrames(3, kDt);
  EXPECT_EQ(Level().first, 0.0f);
  // Neither the engine frames nor the blocks rendered by Level() may move the position during the
  // pause.
  EXPECT_FLOAT_EQ(s->time(), t);
  audio->SetPaused(false);
  // No engine frame runs after unpausing: the next rendered blocks carry sound again.
  EXPECT_NEAR(Level().first, 0.5f, 1e-6);
}

}  // namespace
}  // namespace eng
