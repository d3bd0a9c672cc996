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
  b.b0 /= a0;
  b.b1 /= a0;
  b.b2 /= a0;
  b.a1 /= a0;
  b.a2 /= a0;
  return b;
}

}  // namespace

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
  return levelWhileHeld(held) * (1.0f - r / release);
}

Synth::Synth(int sampleRate, uint64_t seed) : rate_(sampleRate > 0 ? sampleRate : 48000), state_(seed ? seed : 1) {}

float Synth::NextNoise() {
  // xorshift64*: deterministic per seed, so the same content sounds the same on every run.
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  uint64_t v = state_ * 2685821657736338717ull;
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
    float f = f0 * std::pow(f1 / f0, k);
    if (t.vibratoDepth > 0) f *= std::pow(2.0f, t.vibratoDepth / 12.0f * std::sin(2 * kPi * t.vibratoHz * time));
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
  if (m < 1e-9f) return;
  float k = peak / m;
  for (float& s : buf) s *= k;
}

std::shared_ptr<AudioClip> Synth::ToClip(const std::string& name, std::vector<float> samples) const {
  for (float& s : samples)
    if (!std::isfinite(s)) s = 0;
  return AudioClip::FromPcm(name, std::move(samples), 1, rate_);
}

std::shared_ptr<AudioClip> Synth::Whoosh(float duration) {
  // Noise through a band-pass whose centre rises and falls, faded in and out.
  Tone t;
  t.wave = Waveform::Noise;
  t.duration = duration;
  t.volume = 1;
  t.envelope = {duration * 0.4f, duration * 0.6f, 0.0f, 0.02f};
  std::vector<float> buf = Render(t);
  std::vector<float> out(buf.size(), 0.0f);
  const int slices = 8;
  for (int k = 0; k < slices; ++k) {
    std::vector<float> part = buf;
    float centre = 400.0f + 1800.0f * std::sin(kPi * (k + 0.5f) / slices);
    BandPass(part, centre, 1.2f);
    size_t a = buf.size() * k / slices, b = buf.size() * (k + 1) / slices;
    for (size_t i = a; i < b; ++i) out[i] = part[i];
  }
  LowPass(out, 3000.0f);
  Normalize(out, 0.7f);
  return ToClip("whoosh", std::move(out));
}

std::shared_ptr<AudioClip> Synth::Thud(float pitch) {
  Tone body;
  body.frequency = 120.0f * pitch;
  body.endFrequency = 45.0f * pitch;
  body.duration = 0.12f;
  body.volume = 1.0f;
  body.envelope = {0.002f, 0.1f, 0.2f, 0.08f};
  std::vector<float> out = Render(body);
  Tone click;
  click.wave = Waveform::Noise;
  click.duration = 0.015f;
  click.volume = 0.5f;
  click.envelope = {0.001f, 0.012f, 0.0f, 0.005f};
  std::vector<float> c = Render(click);
  LowPass(c, 1500.0f);
  MixInto(out, c, 0.0f);
  Normalize(out, 0.9f);
  return ToClip("thud", std::move(out));
}

std::shared_ptr<AudioClip> Synth::Pop(float pitch) {
  Tone t;
  t.frequency = 300.0f * pitch;
  t.endFrequency = 1200.0f * pitch;
  t.duration = 0.06f;
  t.volume = 0.9f;
  t.envelope = {0.002f, 0.04f, 0.3f, 0.04f};
  std::vector<float> out = Render(t);
  Normalize(out, 0.8f);
  return ToClip("pop", std::move(out));
}

std::shared_ptr<AudioClip> Synth::Splash() {
  Tone t;
  t.wave = Waveform::Noise;
  t.duration = 0.25f;
  t.volume = 1;
  t.envelope = {0.01f, 0.2f, 0.3f, 0.35f};
  std::vector<float> out = Render(t);
  LowPass(out, 2500.0f);
  HighPass(out, 200.0f);
  // Droplets: short rising blips scattered over the tail.
  for (int i = 0; i < 6; ++i) {
    Tone d;
    d.frequency = 600.0f + 150.0f * i;
    d.endFrequency = d.frequency * 2.2f;
    d.duration = 0.03f;
    d.volume = 0.25f;
    d.envelope = {0.002f, 0.02f, 0.2f, 0.02f};
    MixInto(out, Render(d), 0.12f + 0.055f * static_cast<float>((i * 7) % 6));
  }
  Normalize(out, 0.8f);
  return ToClip("splash", std::move(out));
}

std::shared_ptr<AudioClip> Synth::Oof(float pitch, float formant1, float formant2) {
  Tone t;
  t.wave = Waveform::Saw;
  t.frequency = 170.0f * pitch;
  t.endFrequency = 110.0f * pitch;
  t.duration = 0.22f;
  t.volume = 1;
  t.vibratoHz = 7;
  t.vibratoDepth = 0.3f;
  t.envelope = {0.02f, 0.08f, 0.7f, 0.1f};
  std::vector<float> src = Render(t);
  std::vector<float> f1 = src, f2 = src;
  BandPass(f1, formant1 * pitch, 5.0f);
  BandPass(f2, formant2 * pitch, 6.0f);
  std::vector<float> out(src.size());
  for (size_t i = 0; i < src.size(); ++i) out[i] = f1[i] + 0.5f * f2[i];
  Normalize(out, 0.85f);
  return ToClip("oof", std::move(out));
}

std::shared_ptr<AudioClip> Synth::Tick() {
  Tone t;
  t.wave = Waveform::Square;
  t.frequency = 2000.0f;
  t.duration = 0.01f;
  t.volume = 0.5f;
  t.envelope = {0.0005f, 0.008f, 0.0f, 0.005f};
  std::vector<float> out = Render(t);
  HighPass(out, 800.0f);
  Normalize(out, 0.6f);
  return ToClip("tick", std::move(out));
}

std::shared_ptr<AudioClip> Synth::Stinger(bool win) {
  const int up[] = {60, 64, 67, 72};
  const int down[] = {67, 63, 60, 55};
  std::vector<Note> notes;
  for (int i = 0; i < 4; ++i) {
    Note n;
    n.start = 0.11f * i;
    n.tone.wave = win ? Waveform::Square : Waveform::Triangle;
    n.tone.duty = 0.3f;
    n.tone.frequency = NoteFrequency(win ? up[i] : down[i]);
    n.tone.duration = i == 3 ? 0.35f : 0.1f;
    n.tone.volume = 0.35f;
    n.tone.envelope = {0.005f, 0.06f, 0.6f, 0.15f};
    notes.push_back(n);
  }
  std::vector<float> out = Sequence(notes, 0.33f + 0.35f + 0.15f + 0.02f);
  LowPass(out, 5000.0f);
  Normalize(out, 0.8f);
  return ToClip(win ? "stinger_win" : "stinger_lose", std::move(out));
}

std::shared_ptr<AudioClip> Synth::MusicLoop(float bpm, int bars) {
  bpm = std::clamp(bpm, 40.0f, 240.0f);
  bars = std::clamp(bars, 1, 16);
  float beat = 60.0f / bpm;
  float length = beat * 4.0f * static_cast<float>(bars);
  // I–vi–IV–V in C, one chord per bar.
  const int roots[] = {48, 45, 41, 43};
  const int thirds[] = {4, 3, 4, 4};
  std::vector<Note> notes;
  for (int bar = 0; bar < bars; ++bar) {
    int root = roots[bar % 4];
    for (int b = 0; b < 4; ++b) {
      float at = (bar * 4 + b) * beat;
      Note bass;
      bass.start = at;
      bass.tone.wave = Waveform::Triangle;
      bass.tone.frequency = NoteFrequency(root + (b == 2 ? 7 : 0));
      bass.tone.duration = beat * 0.6f;
      bass.tone.volume = 0.5f;
      bass.tone.envelope = {0.005f, 0.1f, 0.6f, 0.08f};
      notes.push_back(bass);
      // Off-beat stabs.
      for (int interval : {12, 12 + thirds[bar % 4], 19}) {
        Note stab;
        stab.start = at + beat * 0.5f;
        stab.tone.wave = Waveform::Square;
        stab.tone.duty = 0.25f;
        stab.tone.frequency = NoteFrequency(root + interval);
        stab.tone.duration = beat * 0.18f;
        stab.tone.volume = 0.09f;
        stab.tone.envelope = {0.003f, 0.05f, 0.4f, 0.05f};
        notes.push_back(stab);
      }
      Note hat;
      hat.start = at + beat * 0.5f;
      hat.tone.wave = Waveform::Noise;
      hat.tone.duration = 0.02f;
      hat.tone.volume = 0.12f;
      hat.tone.envelope = {0.001f, 0.015f, 0.0f, 0.02f};
      notes.push_back(hat);
    }
  }
  std::vector<float> out = Sequence(notes, length, true);
  LowPass(out, 6000.0f);
  Normalize(out, 0.7f);
  return ToClip("music_loop", std::move(out));
}

}  // namespace eng
