// The game's sounds: each palette sound is audible, bounded and the same for the same synth seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/Synth.h"
#include "game/audio/SoundPalette.h"

namespace {

using namespace eng;

constexpr int kRate = 48000;

float Rms(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, v.size());
  double s = 0;
  for (size_t i = from; i < to; ++i) s += static_cast<double>(v[i]) * v[i];
  return to > from ? static_cast<float>(std::sqrt(s / static_cast<double>(to - from))) : 0.0f;
}

float Peak(const std::vector<float>& v) {
  float m = 0;
  for (float s : v) m = std::max(m, std::fabs(s));
  return m;
}

TEST(SoundPaletteTest, SoundsAreAudibleBoundedAndRepeatable) {
  Synth a(kRate, 7), b(kRate, 7);
  auto make = [](Synth& synth) {
    SoundPalette s(synth);
    return std::vector<std::shared_ptr<AudioClip>>{s.Whoosh(),      s.Thud(),         s.Pop(),
                                                   s.Splash(),      s.Oof(),          s.Tick(),
                                                   s.Stinger(true), s.Stinger(false), s.MusicLoop(120, 2)};
  };
  auto first = make(a), second = make(b);
  for (size_t i = 0; i < first.size(); ++i) {
    const auto& c = first[i];
    ASSERT_TRUE(c);
    SCOPED_TRACE(c->name());
    EXPECT_EQ(c->frequency(), kRate);
    EXPECT_GT(c->length(), 0.005f);
    EXPECT_LT(c->length(), 5.0f);
    EXPECT_GT(Peak(c->data()), 0.3f);
    EXPECT_LE(Peak(c->data()), 0.95f);
    EXPECT_EQ(c->data(), second[i]->data());
  }
  EXPECT_NEAR(first.back()->length(), 4.0f, 1e-4);  // two bars at 120 bpm
}

TEST(SoundPaletteTest, OofFormantsShapeTheSpectrum) {
  // The same voice through a low and a high first formant: the high one carries more high-frequency energy.
  Synth synth(kRate);
  SoundPalette palette(synth);
  auto oo = palette.Oof(1.0f, 300, 800)->data();
  auto ah = palette.Oof(1.0f, 750, 1200)->data();
  auto highShare = [&](const std::vector<float>& v) {
    std::vector<float> h = v;
    synth.HighPass(h, 600);
    return Rms(h) / Rms(v);
  };
  EXPECT_GT(highShare(ah), 1.5f * highShare(oo));
}

}  // namespace
