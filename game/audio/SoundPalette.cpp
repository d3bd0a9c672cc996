/*
 * Builds each sound the same way: fill in one or more Tones, render them through the shared synth_
 * to float samples, filter and mix those buffers in place, then normalize and move the result into
 * a named clip. Normalize comes last because filtering and mixing change the peak. The clip name
 * is fixed per method (per outcome in Stinger), so clips rendered with different pitch or duration
 * arguments still share a name. synth_ is a reference, so the Synth must outlive the palette.
 */
#include "game/audio/SoundPalette.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"

using namespace eng;

std::shared_ptr<AudioClip> SoundPalette::Whoosh(float duration) {
  // Noise through a band-pass whose centre rises and falls, faded in and out.
  Tone t;
  t.wave = Waveform::Noise;
  t.duration = duration;
  t.volume = 1;
  // The first two times add up to the duration, so the swell keeps its shape at whatever length is
  // asked for.
  t.envelope = {duration * 0.4f, duration * 0.6f, 0.0f, 0.02f};
  std::vector<float> buf = synth_.Render(t);
  std::vector<float> out(buf.size(), 0.0f);
  const int slices = 8;
  for (int k = 0; k < slices; ++k) {
    // Every slice filters a fresh copy of the whole noise and keeps only its own window, so no
    // slice passes through another's filter.
    std::vector<float> part = buf;
    // Sampled at mid-slice: about 751 Hz for k = 0, 2165 Hz for k = 3 and 4, and 751 Hz again for
    // k = 7.
    float centre = 400.0f + 1800.0f * std::sin(kPi * (k + 0.5f) / slices);
    synth_.BandPass(part, centre, 1.2f);
    // Multiplying before dividing makes each end the next start, so no sample is skipped: 100
    // samples split at 0, 12, 25, 37 and so on up to 100.
    size_t a = buf.size() * k / slices, b = buf.size() * (k + 1) / slices;
    for (size_t i = a; i < b; ++i) out[i] = part[i];
  }
  synth_.LowPass(out, 3000.0f);
  Synth::Normalize(out, 0.7f);
  return synth_.ToClip("whoosh", std::move(out));
}

std::shared_ptr<AudioClip> SoundPalette::Thud(float pitch) {
  Tone body;
  body.frequency = 120.0f * pitch;
  body.endFrequency = 45.0f * pitch;
  body.duration = 0.12f;
  body.volume = 1.0f;
  body.envelope = {0.002f, 0.1f, 0.2f, 0.08f};
  std::vector<float> out = synth_.Render(body);
  Tone click;
  click.wave = Waveform::Noise;
  click.duration = 0.015f;
  click.volume = 0.5f;
  click.envelope = {0.001f, 0.012f, 0.0f, 0.005f};
  std::vector<float> c = synth_.Render(click);
  // The click is filtered on its own before the mix, which leaves the body untouched.
  synth_.LowPass(c, 1500.0f);
  synth_.MixInto(out, c, 0.0f);
  Synth::Normalize(out, 0.9f);
  return synth_.ToClip("thud", std::move(out));
}

std::shared_ptr<AudioClip> SoundPalette::Pop(float pitch) {
  Tone t;
  t.frequency = 300.0f * pitch;
  t.endFrequency = 1200.0f * pitch;
  t.duration = 0.06f;
  t.volume = 0.9f;
  t.envelope = {0.002f, 0.04f, 0.3f, 0.04f};
  std::vector<float> out = synth_.Render(t);
  Synth::Normalize(out, 0.8f);
  return synth_.ToClip("pop", std::move(out));
}

std::shared_ptr<AudioClip> SoundPalette::Splash() {
  Tone t;
  t.wave = Waveform::Noise;
  t.duration = 0.25f;
  t.volume = 1;
  t.envelope = {0.01f, 0.2f, 0.3f, 0.35f};
  std::vector<float> out = synth_.Render(t);
  synth_.LowPass(out, 2500.0f);
  synth_.HighPass(out, 200.0f);
  // Droplets: short rising blips scattered over the tail.
  for (int i = 0; i < 6; ++i) {
    Tone d;
    d.frequency = 600.0f + 150.0f * i;
    // The last droplet sweeps from 1350 to 2970 Hz; mixed in after the 2500 Hz low-pass, it keeps
    // its top.
    d.endFrequency = d.frequency * 2.2f;
    d.duration = 0.03f;
    d.volume = 0.25f;
    d.envelope = {0.002f, 0.02f, 0.2f, 0.02f};
    synth_.MixInto(out, synth_.Render(d), 0.12f + 0.055f * static_cast<float>((i * 7) % 6));
  }
  Synth::Normalize(out, 0.8f);
  return synth_.ToClip("splash", std::move(out));
}

std::shared_ptr<AudioClip> SoundPalette::Oof(float pitch, float formant1, float formant2) {
  Tone t;
  t.wave = Waveform::Saw;
  t.frequency = 170.0f * pitch;
  t.endFrequency = 110.0f * pitch;
  t.duration = 0.22f;
  t.volume = 1;
  t.vibratoHz = 7;
  t.vibratoDepth = 0.3f;
  t.envelope = {0.02f, 0.08f, 0.7f, 0.1f};
  std::vector<float> src = synth_.Render(t);
  // Two copies, because the filters work in place and the formants must be cut side by side from
  // the same saw, not one from the other's output.
  std::vector<float> f1 = src, f2 = src;
  // Formants move with the pitch: at 1.5 the default 320 Hz becomes 480 Hz.
  synth_.BandPass(f1, formant1 * pitch, 5.0f);
  synth_.BandPass(f2, formant2 * pitch, 6.0f);
  std::vector<float> out(src.size());
  for (size_t i = 0; i < src.size(); ++i) out[i] = f1[i] + 0.5f * f2[i];
  Synth::Normalize(out, 0.85f);
  return synth_.ToClip("oof", std::move(out));
}

std::shared_ptr<AudioClip> SoundPalette::Tick() {
  Tone t;
  t.wave = Waveform::Square;
  t.frequency = 2000.0f;
  t.duration = 0.01f;
  t.volume = 0.5f;
  t.envelope = {0.0005f, 0.008f, 0.0f, 0.005f};
  std::vector<float> out = synth_.Render(t);
  synth_.HighPass(out, 800.0f);
  Synth::Normalize(out, 0.6f);
  return synth_.ToClip("tick", std::move(out));
}

std::shared_ptr<AudioClip> SoundPalette::Stinger(bool win) {
  const int up[] = {60, 64, 67, 72};
  const int down[] = {67, 63, 60, 55};
  std::vector<Note> notes;
  for (int i = 0; i < 4; ++i) {
    Note n;
    n.start = 0.11f * i;
    n.tone.wave = win ? Waveform::Square : Waveform::Triangle;
    n.tone.duty = 0.3f;
    n.tone.frequency = Synth::NoteFrequency(win ? up[i] : down[i]);
    n.tone.duration = i == 3 ? 0.35f : 0.1f;
    n.tone.volume = 0.35f;
    n.tone.envelope = {0.005f, 0.06f, 0.6f, 0.15f};
    notes.push_back(n);
  }
  // Last note's start (3 * 0.11), its duration, its final envelope time and a small margin: 0.85
  // s. Change these together with the notes above.
  std::vector<float> out = synth_.Sequence(notes, 0.33f + 0.35f + 0.15f + 0.02f);
  synth_.LowPass(out, 5000.0f);
  Synth::Normalize(out, 0.8f);
  return synth_.ToClip(win ? "stinger_win" : "stinger_lose", std::move(out));
}

std::shared_ptr<AudioClip> SoundPalette::MusicLoop(float bpm, int bars) {
  // Keeps the division below away from zero and the loop's length bounded.
  bpm = std::clamp(bpm, 40.0f, 240.0f);
  bars = std::clamp(bars, 1, 16);
  float beat = 60.0f / bpm;
  // At 120 bpm a beat is 0.5 s, so two bars last 4 s.
  float length = beat * 4.0f * static_cast<float>(bars);
  // I–vi–IV–V in C, one chord per bar.
  const int roots[] = {48, 45, 41, 43};
  const int thirds[] = {4, 3, 4, 4};
  std::vector<Note> notes;
  for (int bar = 0; bar < bars; ++bar) {
    // The chords follow the bar number, so the default two bars play only the first two.
    int root = roots[bar % 4];
    for (int b = 0; b < 4; ++b) {
      float at = (bar * 4 + b) * beat;
      Note bass;
      bass.start = at;
      bass.tone.wave = Waveform::Triangle;
      bass.tone.frequency = Synth::NoteFrequency(root + (b == 2 ? 7 : 0));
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
        // An octave above the bass: bar 1 gives 45 + {12, 15, 19} = 57, 60, 64, a minor triad.
        stab.tone.frequency = Synth::NoteFrequency(root + interval);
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
  // The length is passed without the extra tail Stinger adds, since added time would break the
  // beat at the loop point.
  std::vector<float> out = synth_.Sequence(notes, length, true);
  synth_.LowPass(out, 6000.0f);
  Synth::Normalize(out, 0.7f);
  return synth_.ToClip("music_loop", std::move(out));
}
