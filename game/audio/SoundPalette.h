#pragma once
/// The game's sound palette, rendered by a Synth: whoosh, thud, pop, splash, grunt, tick, stingers and a music loop.
/// Each sound draws on the synth's noise, so the same synth seed gives the same sounds in the same order.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Synth.h"

class SoundPalette {
 public:
  explicit SoundPalette(eng::Synth& synth) : synth_(synth) {}

  std::shared_ptr<eng::AudioClip> Whoosh(float duration = 0.35f);
  std::shared_ptr<eng::AudioClip> Thud(float pitch = 1.0f);
  std::shared_ptr<eng::AudioClip> Pop(float pitch = 1.0f);
  std::shared_ptr<eng::AudioClip> Splash();
  /// A vowel-like grunt: a falling saw through two formant band-passes ("oo" by default).
  std::shared_ptr<eng::AudioClip> Oof(float pitch = 1.0f, float formant1 = 320.0f, float formant2 = 800.0f);
  std::shared_ptr<eng::AudioClip> Tick();
  /// A short rising (win) or falling (lose) arpeggio.
  std::shared_ptr<eng::AudioClip> Stinger(bool win);
  /// A bouncy loop of `bars` 4/4 bars at `bpm`: bass, chord stabs and hats; its length is exact.
  std::shared_ptr<eng::AudioClip> MusicLoop(float bpm = 120.0f, int bars = 2);

 private:
  eng::Synth& synth_;
};
