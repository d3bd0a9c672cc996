/*
 * Renders tones, filters and note sequences at 48 kHz and judges them by measurement. RMS level
 * stands for loudness and wave shape, and rising zero crossings stand for pitch. Tones with a flat
 * envelope at full volume keep those measures free of fades. Sweep, filter and sequence tests
 * measure chosen stretches of the buffer rather than the whole.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/Synth.h"

namespace eng {
namespace {

constexpr int kRate = 48000;

// Level over the half-open range [from, to). The end is clamped to the buffer, so the default
// means "to the end", and an empty range gives 0 rather than a division by zero.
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

// A periodic wave crosses upwards once per cycle, so the count over one second is its frequency.
// `to` must not exceed the buffer size.
int RisingZeroCrossings(const std::vector<float>& v, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from + 1; i < to; ++i)
    if (v[i - 1] < 0 && v[i] >= 0) ++n;
  return n;
}

Tone Steady(Waveform w, float hz, float seconds) {
  Tone t;
  t.wave = w;
  t.frequency = hz;
  t.duration = seconds;
  t.volume = 1;
  // No attack, decay or release and a sustain level of 1: the wave is heard at full level
  // throughout.
  t.envelope = {0, 0, 1, 0};
  return t;
}

TEST(SynthTest, OscillatorsHaveTheirPitchAndShape) {
  Synth synth(kRate);
  struct Case {
    Waveform wave;
    float rms;
  };
  // Known RMS of full-scale waves: sine 0.707, square 1, saw and triangle 0.577.
  const Case cases[] = {{Waveform::Sine, 1 / std::sqrt(2.0f)},
                        {Waveform::Square, 1.0f},
                        {Waveform::Saw, 1 / std::sqrt(3.0f)},
                        {Waveform::Triangle, 1 / std::sqrt(3.0f)}};
  for (const auto& c : cases) {
    auto s = synth.Render(Steady(c.wave, 440, 1.0f));
    ASSERT_EQ(s.size(), static_cast<size_t>(kRate));
    EXPECT_NEAR(RisingZeroCrossings(s, 0, s.size()), 440, 2) << static_cast<int>(c.wave);
    EXPECT_NEAR(Rms(s), c.rms, 0.01f) << static_cast<int>(c.wave);
  }
  auto noise = synth.Render(Steady(Waveform::Noise, 440, 0.5f));
  EXPECT_NEAR(Rms(noise), 1 / std::sqrt(3.0f), 0.02f);  // uniform in [-1, 1]
  EXPECT_LE(Peak(noise), 1.0f);
}

TEST(SynthTest, EnvelopeRisesDecaysSustainsAndReleases) {
  Envelope e{0.1f, 0.1f, 0.5f, 0.2f};
  struct Case {
    float t, level;
  };
  // Held for 0.4 s: the level peaks at 0.1, falls to the sustain level 0.5 at 0.2, and the release
  // runs from 0.4 to 0.6. At 0.5 the release is half done, so 0.25.
  const Case cases[] = {{-1, 0},      {0, 0},       {0.05f, 0.5f}, {0.1f, 1}, {0.15f, 0.75f},
                        {0.2f, 0.5f}, {0.4f, 0.5f}, {0.5f, 0.25f}, {0.6f, 0}, {2, 0}};
  for (const auto& c : cases) EXPECT_NEAR(e.At(c.t, 0.4f), c.level, 1e-5) << c.t;
  // Released during the attack: the release starts from where the level was.
  EXPECT_NEAR(e.At(0.15f, 0.05f), 0.25f, 1e-5);
}

TEST(SynthTest, SweepEndsAtItsTargetPitch) {
  Synth synth(kRate);
  Tone t = Steady(Waveform::Sine, 200, 1.0f);
  t.endFrequency = 800;
  auto s = synth.Render(t);
  // A window of a tenth of a second counts a tenth of the frequency, so 21 crossings mean about
  // 210 Hz.
  int early = RisingZeroCrossings(s, 0, kRate / 10);
  int late = RisingZeroCrossings(s, kRate * 9 / 10, kRate);
  EXPECT_NEAR(early, 21, 3);  // ~200-230 Hz over the first tenth
  EXPECT_NEAR(late, 77, 4);   // ~750-800 Hz over the last tenth
}

TEST(SynthTest, FiltersPassTheirBandAndCutTheRest) {
  Synth synth(kRate);
  auto low = synth.Render(Steady(Waveform::Sine, 100, 0.5f));
  auto high = synth.Render(Steady(Waveform::Sine, 8000, 0.5f));
  // The filters change their buffer in place, so they get copies and the originals remain for
  // comparison.
  auto lowLp = low, highLp = high, lowHp = low, highHp = high, lowBp = low,
       midBp = synth.Render(Steady(Waveform::Sine, 1000, 0.5f));
  synth.LowPass(lowLp, 1000);
  synth.LowPass(highLp, 1000);
  synth.HighPass(lowHp, 1000);
  synth.HighPass(highHp, 1000);
  synth.BandPass(lowBp, 1000, 4);
  synth.BandPass(midBp, 1000, 4);
  // Skips the first 4800 samples, where a filter is still settling from its start.
  const size_t settle = kRate / 10;
  EXPECT_NEAR(Rms(lowLp, settle), Rms(low, settle), 0.02f);
  // 8000 Hz is three octaves above the cutoff. A first-order slope would leave about 1/8 of the
  // level, far above this limit; a second-order one leaves about 1/64.
  EXPECT_LT(Rms(highLp, settle), 0.02f * Rms(high, settle));
  EXPECT_NEAR(Rms(highHp, settle), Rms(high, settle), 0.02f);
  EXPECT_LT(Rms(lowHp, settle), 0.02f * Rms(low, settle));
  EXPECT_NEAR(Rms(midBp, settle), 1 / std::sqrt(2.0f), 0.02f);
  EXPECT_LT(Rms(lowBp, settle), 0.05f);
}

TEST(SynthTest, SequencePlacesNotesAndWrapsTheTail) {
  Synth synth(kRate);
  Note a{0.25f, Steady(Waveform::Square, 100, 0.1f)};
  // Starts at 0.95 s and lasts 0.1 s, so 0.05 s, or 2400 samples, runs past the end and wraps to
  // the start. The check below reads the first 1920 of them, and the gap check starts at 4800,
  // clear of the tail.
  Note tail{0.95f, Steady(Waveform::Square, 100, 0.1f)};
  auto s = synth.Sequence({a, tail}, 1.0f, true);
  ASSERT_EQ(s.size(), static_cast<size_t>(kRate));
  EXPECT_EQ(Rms(s, kRate / 10, kRate / 5), 0.0f);        // gap before the first note
  EXPECT_GT(Rms(s, kRate / 4, kRate / 4 + 1000), 0.9f);  // the note
  EXPECT_GT(Rms(s, 0, kRate / 25), 0.9f);                // the wrapped tail
  auto cut = synth.Sequence({tail}, 1.0f, false);
  EXPECT_EQ(Rms(cut, 0, kRate / 25), 0.0f);
}

TEST(SynthTest, NoiseFollowsTheSeed) {
  Tone t;
  t.wave = Waveform::Noise;
  t.duration = 0.05f;
  Synth a(kRate, 7), b(kRate, 7), c(kRate, 8);
  const auto first = a.Render(t);
  // Whole buffers are compared, and b has drawn nothing before, so both generators are at their
  // first note.
  EXPECT_EQ(first, b.Render(t));
  EXPECT_NE(first, c.Render(t));
  EXPECT_NE(first, a.Render(t));  // the generator runs on: a second note is new noise
}

}  // namespace
}  // namespace eng
