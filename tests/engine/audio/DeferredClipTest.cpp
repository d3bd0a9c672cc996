// A deferred clip knows its length before its samples exist: a silent run plays it through without making them,
// and the first read makes them once, to the stated length.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

using namespace eng;

namespace {

// Builds a clip that claims `frames` samples while its generator returns `made` of them, so the
// two can disagree. The counter is captured by pointer and must outlive the clip. Values cycle
// through 0/7 to 6/7.
std::shared_ptr<AudioClip> Counted(int64_t frames, size_t made, int* renders) {
  return AudioClip::Deferred("tone", frames, 1, 8000, [made, renders] {
    ++*renders;
    std::vector<float> v(made);
    for (size_t i = 0; i < made; ++i) v[i] = static_cast<float>(i % 7) / 7.0f;
    return v;
  });
}

TEST(DeferredClip, APlaythroughOnTheSilentDeviceMakesNoSamples) {
  Engine engine;
  engine.AddOwnedSystem(AudioSystem::CreateForRun(true));
  int renders = 0;
  auto clip = Counted(4000, 4000, &renders);  // half a second
  EXPECT_EQ(clip->samples(), 4000);
  EXPECT_FLOAT_EQ(clip->length(), 0.5f);
  auto* src = GameObject::Create("src")->AddComponent<AudioSource>();
  src->clip = clip;
  src->Play();
  // 0.3 s leaves the clip playing; four more frames reach 0.7 s, past its 0.5 s.
  engine.RunFrames(3, 0.1f);
  EXPECT_TRUE(src->isPlaying());
  engine.RunFrames(4, 0.1f);
  EXPECT_FALSE(src->isPlaying()) << "the clip's half second is over";
  EXPECT_EQ(renders, 0);
  EXPECT_FALSE(clip->rendered());
}

TEST(DeferredClip, TheFirstReadMakesTheSamplesOnceAtTheStatedLength) {
  struct Case {
    int64_t frames;
    size_t made;
  };
  // The generator returns the right amount, too little and too much; the clip must hold 100
  // samples in all three cases.
  for (const Case& c : {Case{100, 100}, Case{100, 60}, Case{100, 150}}) {
    SCOPED_TRACE(c.made);
    int renders = 0;
    auto clip = Counted(c.frames, c.made, &renders);
    EXPECT_FLOAT_EQ(clip->Sample(3, 0), 3.0f / 7.0f);
    EXPECT_TRUE(clip->rendered());
    EXPECT_EQ(clip->data().size(), static_cast<size_t>(c.frames));
    EXPECT_EQ(clip->samples(), c.frames);
    // Index 99 holds 99 % 7 = 1, so 1/7, when the generator reached that far. With 60 made, the
    // rest is filled with silence. Surplus samples are cut off.
    EXPECT_EQ(clip->Sample(c.frames - 1, 0), c.made >= 100 ? static_cast<float>(99 % 7) / 7.0f : 0.0f);
    // Several reads have gone by, and the generator ran for the first one alone.
    EXPECT_EQ(renders, 1);
  }
}

}  // namespace
