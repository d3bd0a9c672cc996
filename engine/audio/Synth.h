#pragma once
/// A small offline synthesizer that makes sounds in code: oscillators, envelopes, sweeps, filters, mixing and
/// note sequences, rendered to mono PCM and wrapped as AudioClips.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace eng {

enum class Waveform { Sine, Square, Saw, Triangle, Noise };

/// Attack, decay and release in seconds; sustain is a level in [0, 1].
struct Envelope {
  float attack = 0.005f, decay = 0.05f, sustain = 0.7f, release = 0.05f;
  /// Level at `t` seconds into a note held for `held` seconds (the release follows it).
  float At(float t, float held) const;
};

/// One sound: an oscillator whose pitch sweeps exponentially from `frequency` to `endFrequency`.
struct Tone {
  Waveform wave = Waveform::Sine;
  float frequency = 440.0f;
  float endFrequency = 0.0f;  // 0: no sweep
  float duration = 0.2f;      // held time; the release is added after it
  float volume = 0.8f;
  float duty = 0.5f;                      // square wave
  float vibratoHz = 0, vibratoDepth = 0;  // depth in semitones
  Envelope envelope;
};

/// A tone placed on a timeline (seconds).
struct Note {
  float start = 0;
  Tone tone;
};

class Synth {
 public:
  explicit Synth(int sampleRate = 48000, uint64_t seed = 1);
  int sampleRate() const { return rate_; }

  std::vector<float> Render(const Tone& t);
  /// Notes mixed onto a buffer of exactly `length` seconds; sound past the end wraps to the start when `wrap`,
  /// so a music loop joins seamlessly.
  std::vector<float> Sequence(const std::vector<Note>& notes, float length, bool wrap = false);

  // In-place processing.
  void LowPass(std::vector<float>& buf, float cutoffHz, float q = 0.707f) const;
  void HighPass(std::vector<float>& buf, float cutoffHz, float q = 0.707f) const;
  void BandPass(std::vector<float>& buf, float centreHz, float q) const;
  /// Adds `src` × `gain` into `dst` from `atSeconds`, growing `dst` as needed.
  void MixInto(std::vector<float>& dst, const std::vector<float>& src, float atSeconds, float gain = 1.0f) const;
  /// Scales so the largest magnitude is `peak` (silence stays silent).
  static void Normalize(std::vector<float>& buf, float peak = 0.9f);
  std::shared_ptr<AudioClip> ToClip(const std::string& name, std::vector<float> samples) const;

  static float NoteFrequency(int midiNote);

 private:
  float NextNoise();
  int rate_;
  uint64_t state_;
};

}  // namespace eng
