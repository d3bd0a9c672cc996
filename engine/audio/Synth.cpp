/*
 * Builds sounds as mono float buffers and turns them into clips. Render makes one tone from a
 * phase accumulator, a waveform and an envelope; Sequence renders each note and adds it to a
 * timeline, while the filters and Normalize rework a buffer in place. The noise state carries over
 * from one Render to the next, so the order of calls changes noisy sounds. ToClip comes last.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Math.h"

namespace eng {

namespace {

// RBJ biquad, direct form I.
struct Biquad {
  float b0, b1, b2, a1, a2;
  void Run(std::vector<float>& buf) const {
    // History starts at zero on each run, so one filter can process separate buffers without
    // carry-over.
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (float& s : buf) {
      float y = b0 * s + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = s;
      y2 = y1;
      y1 = y;
      s = y;
    }
  }
};

enum class FilterKind { Low, High, Band };

Biquad Design(FilterKind kind, float hz, float q, int rate) {
  // Keeps the frequency above zero and just below half the sample rate: at 48000 Hz the ceiling is
  // 23520 Hz.
  float f = std::clamp(hz, 1.0f, 0.49f * static_cast<float>(rate));
  float w = 2.0f * kPi * f / static_cast<float>(rate);
  float cs = std::cos(w), alpha = std::sin(w) / (2.0f * std::max(q, 0.05f));
  float a0 = 1 + alpha;
  Biquad b{};
  switch (kind) {
    case FilterKind::Low:
      b = {(1 - cs) / 2, 1 - cs, (1 - cs) / 2, -2 * cs, 1 - alpha};
      break;
    case FilterKind::High:
      b = {(1 + cs) / 2, -(1 + cs), (1 + cs) / 2, -2 * cs, 1 - alpha};
      break;
    case FilterKind::Band:  // 0 dB peak gain
      b = {alpha, 0, -alpha, -2 * cs, 1 - alpha};
      break;
  }
  // Run has no a0 term, so all five coefficients are divided by it here.
  b.b0 /= a0;
  b.b1 /= a0;
  b.b2 /= a0;
  b.a1 /= a0;
  b.a2 /= a0;
  return b;
}

}  // namespace

// With the default envelope and a long hold, t = 0.03 is 0.025 s into a 0.05 s decay, giving 1 -
// 0.3 * 0.5 = 0.85.
float Envelope::At(float t, float held) const {
  if (t < 0) return 0;
  auto levelWhileHeld = [&](float x) {
    if (x < attack) return attack > 0 ? x / attack : 1.0f;
    x -= attack;
    if (x < decay) return 1.0f - (1.0f - sustain) * (decay > 0 ? x / decay : 1.0f);
    return sustain;
  };
  if (t <= held) return levelWhileHeld(t);
  float r = t - held;
  if (release <= 0 || r >= release) return 0;
  // The release fades from the level reached at the end of the hold, so a note let go halfway
  // through its attack fades from 0.5 without a jump.
  return levelWhileHeld(held) * (1.0f - r / release);
}

// A zero state would stay zero through every xorshift step, hence the fallback seed of 1.
Synth::Synth(int sampleRate, uint64_t seed) : rate_(sampleRate > 0 ? sampleRate : 48000), state_(seed ? seed : 1) {}

float Synth::NextNoise() {
  // xorshift64*: deterministic per seed, so the same content sounds the same on every run.
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  uint64_t v = state_ * 2685821657736338717ull;
  // The top 24 bits fit a float exactly; dividing by 2^23 and subtracting 1 maps them to [-1, 1).
  return static_cast<float>(v >> 40) / static_cast<float>(1ull << 23) - 1.0f;
}

float Synth::NoteFrequency(int midiNote) { return 440.0f * std::pow(2.0f, (midiNote - 69) / 12.0f); }

std::vector<float> Synth::Render(const Tone& t) {
  float held = std::max(0.0f, t.duration);
  float total = held + std::max(0.0f, t.envelope.release);
  size_t n = static_cast<size_t>(total * static_cast<float>(rate_));
  std::vector<float> out(n);
  float f0 = std::max(1.0f, t.frequency);
  float f1 = t.endFrequency > 0 ? t.endFrequency : f0;
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    float time = static_cast<float>(i) / static_cast<float>(rate_);
    float k = held > 0 ? std::min(time / held, 1.0f) : 1.0f;
    // Equal times give equal pitch ratios: 440 to 880 Hz passes about 622 Hz halfway.
    float f = f0 * std::pow(f1 / f0, k);
    if (t.vibratoDepth > 0) f *= std::pow(2.0f, t.vibratoDepth / 12.0f * std::sin(2 * kPi * t.vibratoHz * time));
    // Adding up phase keeps the wave continuous while the pitch moves; dropping whole cycles keeps
    // it in [0, 1).
    phase += static_cast<double>(f) / rate_;
    phase -= std::floor(phase);
    float p = static_cast<float>(phase);
    float s = 0;
    switch (t.wave) {
      case Waveform::Sine:
        s = std::sin(2 * kPi * p);
        break;
      case Waveform::Square:
        s = p < t.duty ? 1.0f : -1.0f;
        break;
      case Waveform::Saw:
        s = 2 * p - 1;
        break;
      case Waveform::Triangle:
        s = 1 - 4 * std::fabs(p - 0.5f);
        break;
      case Waveform::Noise:
        s = NextNoise();
        break;
    }
    out[i] = s * t.volume * t.envelope.At(time, held);
  }
  return out;
}

void Synth::MixInto(std::vector<float>& dst, const std::vector<float>& src, float atSeconds, float gain) const {
  size_t at = static_cast<size_t>(std::max(0.0f, atSeconds) * static_cast<float>(rate_));
  if (dst.size() < at + src.size()) dst.resize(at + src.size(), 0.0f);
  for (size_t i = 0; i < src.size(); ++i) dst[at + i] += src[i] * gain;
}

std::vector<float> Synth::Sequence(const std::vector<Note>& notes, float length, bool wrap) {
  size_t n = static_cast<size_t>(std::max(0.0f, length) * static_cast<float>(rate_));
  std::vector<float> out(n, 0.0f);
  for (const Note& note : notes) {
    std::vector<float> s = Render(note.tone);
    size_t at = static_cast<size_t>(std::max(0.0f, note.start) * static_cast<float>(rate_));
    for (size_t i = 0; i < s.size(); ++i) {
      size_t j = at + i;
      // With n = 48000, a sample due at 48500 lands at 500. A sound longer than the loop wraps
      // repeatedly, and the zero check prevents a modulo by zero.
      if (j >= n) {
        if (!wrap || n == 0) break;
        j %= n;
      }
      out[j] += s[i];
    }
  }
  return out;
}

void Synth::LowPass(std::vector<float>& buf, float hz, float q) const {
  Design(FilterKind::Low, hz, q, rate_).Run(buf);
}
void Synth::HighPass(std::vector<float>& buf, float hz, float q) const {
  Design(FilterKind::High, hz, q, rate_).Run(buf);
}
void Synth::BandPass(std::vector<float>& buf, float hz, float q) const {
  Design(FilterKind::Band, hz, q, rate_).Run(buf);
}

void Synth::Normalize(std::vector<float>& buf, float peak) {
  float m = 0;
  for (float s : buf) m = std::max(m, std::fabs(s));
  // Near silence is left alone, as the gain would otherwise become enormous or divide by zero.
  if (m < 1e-9f) return;
  float k = peak / m;
  for (float& s : buf) s *= k;
}

std::shared_ptr<AudioClip> Synth::ToClip(const std::string& name, std::vector<float> samples) const {
  for (float& s : samples)
    if (!std::isfinite(s)) s = 0;
  return AudioClip::FromPcm(name, std::move(samples), 1, rate_);
}

}  // namespace eng
