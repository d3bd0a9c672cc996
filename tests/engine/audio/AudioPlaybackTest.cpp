/*
 * Follows a source through play, pause, seek, loop and end, and counts the voices the audio system
 * holds for it. Most tests use the silent device, where playback moves by the frame time given to
 * the engine, so the expected positions are plain arithmetic. The last test swaps in an SDL device
 * whose own thread pulls the mixer, and there frame time no longer matters.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/core/GameObject.h"

namespace eng {
namespace {

constexpr float kPlaybackDt = 0.1f;

std::shared_ptr<AudioClip> Clip(float seconds, int rate = 24000) {
  return AudioClip::FromPcm("c", std::vector<float>(static_cast<size_t>(seconds * rate), 0.1f), 1, rate);
}

class AudioPlaybackTest : public ::testing::Test {
 protected:
  AudioPlaybackTest() { audio = engine.AddOwnedSystem(std::make_unique<AudioSystem>()); }
  // The component joins an active object before it has a clip. To get a play on awake, the flag is
  // set afterwards and the object is switched off and on, so that activation happens with the clip
  // in place.
  AudioSource* Source(std::shared_ptr<AudioClip> clip, bool playOnAwake = false) {
    GameObject* g = GameObject::Create("src");
    auto* s = g->AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->clip = std::move(clip);
    if (playOnAwake) {
      s->playOnAwake = true;
      g->SetActive(false);
      g->SetActive(true);
    }
    return s;
  }
  Engine engine;
  AudioSystem* audio;
};

TEST_F(AudioPlaybackTest, SilentDeviceAdvancesTimeByTheFrameTime) {
  EXPECT_FALSE(audio->realtime());
  EXPECT_EQ(audio->device().description(), "silent");
  AudioSource* s = Source(Clip(1.0f));
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(s->time(), 0.0f);
  engine.RunFrames(5, kPlaybackDt);
  EXPECT_NEAR(s->time(), 0.5f, 1e-4);
  EXPECT_TRUE(s->isPlaying());
  // Eleven frames make 1.1 s, past the end of the 1 s clip. The source then stops by itself,
  // rewinds to 0 and gives up its voice.
  engine.RunFrames(6, kPlaybackDt);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->time(), 0.0f);
  EXPECT_EQ(audio->voiceCount(), 0);
}

TEST_F(AudioPlaybackTest, TimeScaleDoesNotSlowSound) {
  AudioSource* s = Source(Clip(1.0f));
  s->Play();
  engine.time().timeScale = 0;
  engine.RunFrames(3, kPlaybackDt);
  EXPECT_NEAR(s->time(), 0.3f, 1e-4);
}

TEST_F(AudioPlaybackTest, LoopWrapsAndPitchScalesSpeed) {
  AudioSource* s = Source(Clip(0.5f));
  s->loop = true;
  s->pitch = 2.0f;
  s->Play();
  engine.RunFrames(3, kPlaybackDt);  // 0.6 s of clip time
  // Three frames at double speed cover 0.6 s, which wraps once around the 0.5 s clip.
  EXPECT_NEAR(s->time(), 0.1f, 1e-4);
  EXPECT_TRUE(s->isPlaying());
  s->loop = false;
  // From 0.1 s, two more frames add 0.4 s and reach the end exactly; with looping off that
  // finishes the clip.
  engine.RunFrames(2, kPlaybackDt);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioPlaybackTest, PauseHoldsTheTimeStopResetsIt) {
  AudioSource* s = Source(Clip(1.0f));
  s->Play();
  engine.RunFrames(2, kPlaybackDt);
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  engine.RunFrames(3, kPlaybackDt);
  // A paused source reports that it is not playing, yet it keeps its 0.2 s for UnPause to continue
  // from.
  EXPECT_NEAR(s->time(), 0.2f, 1e-4);
  s->UnPause();
  engine.RunFrames(1, kPlaybackDt);
  EXPECT_NEAR(s->time(), 0.3f, 1e-4);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->time(), 0.0f);
  engine.Frame(kPlaybackDt);
  EXPECT_EQ(audio->voiceCount(), 0);
}

TEST_F(AudioPlaybackTest, PlayRestartsAndSetTimeSeeks) {
  AudioSource* s = Source(Clip(1.0f));
  s->Play();
  engine.RunFrames(4, kPlaybackDt);
  // Play on a source already at 0.4 s starts from zero and replaces the running voice, so the
  // count stays at one.
  s->Play();
  engine.Frame(kPlaybackDt);
  EXPECT_NEAR(s->time(), 0.1f, 1e-4);
  EXPECT_EQ(audio->voiceCount(), 1);
  s->SetTime(0.75f);
  engine.Frame(kPlaybackDt);
  EXPECT_NEAR(s->time(), 0.85f, 1e-4);
  s->SetTime(5.0f);  // clamped to the clip
  engine.Frame(kPlaybackDt);
  // 5 s is past the end of the clip, so the seek lands on the end and the next frame finishes
  // playback.
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioPlaybackTest, PlayOnAwakeDisableAndDestroy) {
  AudioSource* s = Source(Clip(1.0f), true);
  EXPECT_TRUE(s->isPlaying());
  engine.Frame(kPlaybackDt);
  EXPECT_EQ(audio->voiceCount(), 1);
  s->gameObject()->SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  // Deactivating frees the voice at once, with no frame in between. For Destroy below, the count
  // is checked after a frame.
  EXPECT_EQ(audio->voiceCount(), 0);
  s->gameObject()->SetActive(true);  // plays on awake again
  engine.Frame(kPlaybackDt);
  EXPECT_EQ(audio->voiceCount(), 1);
  Destroy(s->gameObject());
  engine.Frame(kPlaybackDt);
  EXPECT_EQ(audio->voiceCount(), 0);
}

TEST_F(AudioPlaybackTest, PlayWithoutAClipDoesNothing) {
  AudioSource* s = Source(nullptr);
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  engine.Frame(kPlaybackDt);
  EXPECT_EQ(audio->voiceCount(), 0);
}

TEST_F(AudioPlaybackTest, VoicesAreCapped) {
  auto clip = Clip(1.0f);
  AudioSource* s = Source(clip);
  // One-shots do not replace each other, so these requests pile up until the cap turns 20 of them
  // away.
  for (int i = 0; i < AudioSystem::kMaxVoices + 20; ++i) s->PlayOneShot(clip);
  engine.Frame(kPlaybackDt);
  EXPECT_EQ(audio->voiceCount(), AudioSystem::kMaxVoices);
}

TEST(AudioForRun, HeadlessNeverTouchesSdlAudio) {
  Engine engine;
  auto* audio = engine.AddOwnedSystem(AudioSystem::CreateForRun(true));
  EXPECT_FALSE(audio->realtime());
  // SDL keeps this state for the whole process, so the check also needs that nothing else has the
  // audio subsystem open.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// SDL's dummy driver runs a real callback thread without sound hardware: the mixer is pulled concurrently
// with frame updates, as on a device.
TEST(SdlAudio, CallbackThreadAdvancesPlaybackWhileTheFrameLoopRuns) {
  // Set before the device is made, because SDL reads the variable when its audio subsystem starts.
  // It stays set for the rest of the process.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Engine engine;
  auto dev = std::make_unique<SdlAudioDevice>(48000, 256);
  // Ownership moves into the audio system on the next line; this pointer stays usable while the
  // engine lives.
  SdlAudioDevice* raw = dev.get();
  auto* audio = engine.AddOwnedSystem(std::make_unique<AudioSystem>(std::move(dev)));
  if (!audio->realtime()) GTEST_SKIP() << "SDL dummy audio driver not available";
  GameObject* g = GameObject::Create("src");
  auto* s = g->AddComponent<AudioSource>();
  s->clip = Clip(10.0f);
  s->loop = true;
  s->Play();
  auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300)) {
    engine.Frame(0.0f);  // frame time does not move a realtime device
    // Volume changes and new one-shots are issued here while the callback thread may be mixing, so
    // that the two sides overlap.
    s->volume = s->volume > 0.5f ? 0.2f : 0.9f;
    s->PlayOneShot(s->clip, 0.1f);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GT(raw->callbacks(), 0u);
  // Frames passed a time of 0, so any progress must have come from the callback thread.
  EXPECT_GT(s->time(), 0.0f);
  EXPECT_TRUE(s->isPlaying());
}

}  // namespace
}  // namespace eng
