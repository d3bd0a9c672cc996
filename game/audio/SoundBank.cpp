/*
 * Turns the sound recipes of a content file into mono clips and looks them up by id. The parse
 * functions check a recipe and fill plain structs; RenderEffect then mixes layers, or RenderMusic
 * mixes tracks, into a buffer of fixed length that is filtered and normalised. Load renders at
 * once, or, when the audio device is inaudible, stores the same rendering as a deferred clip whose
 * length comes from FramesOf. Random numbers are seeded from the recipe's id, so the order or
 * number of sounds in the file does not change a sound.
 */
#include "game/audio/SoundBank.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/core/Random.h"

namespace {

using eng::ContentValue;

// ---------------------------------------------------------------- parsed recipes

enum class StepKind { LowPass, HighPass, BandPass, Formants, Saturate };

/// One processing step; a filter whose `path` holds several frequencies sweeps through them over the sound.
struct Step {
  StepKind kind = StepKind::LowPass;
  std::vector<float> path;
  float q = 0.707f;
  // How many fixed filters stand in for a sweep; a filter with a single frequency ignores it.
  int steps = 12;
  std::vector<std::array<float, 3>> bands;  // formants: centre Hz, q, gain
  float drive = 1.0f;
};

struct Layer {
  eng::Tone tone;
  float start = 0;
  std::vector<Step> filters;
  // Copies of the layer, each shifted in time, pitch and level (bubbles, echoes, rolls).
  int count = 1;
  // Relative to the first copy, copy c starts c * every seconds later, is c * semitones higher and
  // is scaled by gain to the power c. Jitter (seconds) and spread (semitones) add a random offset
  // to each copy, the first included.
  float every = 0, semitones = 0, gain = 1, jitter = 0, spread = 0;
};

struct TrackNote {
  // Both are counted in beats; the length is still multiplied by the track's gate when rendered.
  float beat = 0, beats = 1;
  std::vector<float> pitches;  // MIDI note numbers; several make a chord
};

struct Track {
  eng::Tone tone;
  float gate = 0.8f, volume = 1.0f, transpose = 0;
  std::vector<Step> filters;
  std::vector<TrackNote> notes;
  // The whole note list is played `times` times, each pass `every` beats after the one before.
  float every = 0;
  int times = 1;
};

// ---------------------------------------------------------------- parsing helpers

void CheckKeys(const ContentValue& v, std::initializer_list<const char*> allowed) {
  // An unlisted key is an error because Opt would otherwise fall back to the default and a
  // misspelt field would go unnoticed.
  if (!v.isObject()) v.Fail("expected an object");
  for (const std::string& k : v.Keys()) {
    bool ok = std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return k == a; });
    if (!ok) v.Get(k).Fail("unknown field (a typo?)");
  }
}

float Opt(const ContentValue& v, const char* key, float fallback, float min, float max) {
  // The range applies to a value that is given; the fallback is returned unchecked, so callers
  // must pass a sensible one.
  return v.Has(key) ? v.Float(key, min, max) : fallback;
}

int OptInt(const ContentValue& v, const char* key, int fallback, int min, int max) {
  return v.Has(key) ? v.Int(key, min, max) : fallback;
}

/// A MIDI number, or a note name such as "C4", "F#3" or "Bb2" (C4 is 60).
float ParsePitch(const ContentValue& v) {
  if (!v.json().is_string()) return v.AsFloat(0.0f, 127.0f);
  std::string s = v.AsString();
  // Semitones above C within one octave, indexed by letter minus 'A'. Octave numbers change at C,
  // which is why A and B hold the highest values.
  static const int kClass[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (s.empty() || std::toupper(static_cast<unsigned char>(s[0])) < 'A' ||
      std::toupper(static_cast<unsigned char>(s[0])) > 'G')
    v.Fail("expected a MIDI number or a note name like \"C4\" or \"F#3\"");
  // "Bb2" gives 11, the flat makes it 10, and 12 * (2 + 1) + 10 is 46.
  int pc = kClass[std::toupper(static_cast<unsigned char>(s[0])) - 'A'];
  size_t i = 1;
  // The result may leave 0..11 and is deliberately not wrapped: "Cb4" becomes 60 - 1 = 59 and
  // "B#3" becomes 48 + 12 = 60, each in the right octave.
  if (i < s.size() && (s[i] == '#' || s[i] == 'b')) pc += s[i++] == '#' ? 1 : -1;
  std::string octave = s.substr(i);
  // One leading minus is allowed, since "C-1" is MIDI 0. A lone "-" also passes this test, as no
  // characters are left to check, and is refused by the next line.
  bool digits = !octave.empty() && std::all_of(octave.begin() + (octave[0] == '-' ? 1 : 0), octave.end(),
                                               [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  if (!digits || octave == "-") v.Fail("expected a MIDI number or a note name like \"C4\" or \"F#3\"");
  int midi = 12 * (std::stoi(octave) + 1) + pc;
  if (midi < 0 || midi > 127) v.Fail("note " + s + " is outside MIDI 0..127");
  return static_cast<float>(midi);
}

// Equal temperament around A4: 69 gives 440 Hz, and 12 more, 81, gives 880 Hz.
float MidiToHz(float midi) { return 440.0f * std::pow(2.0f, (midi - 69.0f) / 12.0f); }

eng::Waveform ParseWave(const ContentValue& v) {
  std::string w = v.AsString();
  if (w == "sine") return eng::Waveform::Sine;
  if (w == "square" || w == "pulse") return eng::Waveform::Square;
  if (w == "saw") return eng::Waveform::Saw;
  if (w == "triangle") return eng::Waveform::Triangle;
  if (w == "noise") return eng::Waveform::Noise;
  v.Fail("unknown waveform \"" + w + "\"; expected sine, square, pulse, saw, triangle or noise");
}

eng::Envelope ParseEnvelope(const ContentValue& v) {
  CheckKeys(v, {"attack", "decay", "sustain", "release"});
  // Fields left out keep the defaults of eng::Envelope, which are passed on as the fallbacks.
  eng::Envelope e;
  e.attack = Opt(v, "attack", e.attack, 0.0f, 10.0f);
  e.decay = Opt(v, "decay", e.decay, 0.0f, 10.0f);
  e.sustain = Opt(v, "sustain", e.sustain, 0.0f, 1.0f);
  e.release = Opt(v, "release", e.release, 0.0f, 10.0f);
  return e;
}

/// The oscillator part shared by sound layers and music tracks; `pitched` tones need "freq" or "note".
eng::Tone ParseTone(const ContentValue& v, bool needsPitch) {
  eng::Tone t;
  t.wave = ParseWave(v.Get("wave"));
  if (v.Has("freq") && v.Has("note")) v.Fail("give either \"freq\" or \"note\", not both");
  // A pitch may be missing for noise, and for music tracks, where RenderMusic sets the frequency
  // of each note.
  if (v.Has("freq"))
    t.frequency = v.Float("freq", 1.0f, 20000.0f);
  else if (v.Has("note"))
    t.frequency = MidiToHz(ParsePitch(v.Get("note")));
  else if (needsPitch && t.wave != eng::Waveform::Noise)
    v.Fail("missing \"freq\" or \"note\"");
  if (v.Has("toFreq") && v.Has("toNote")) v.Fail("give either \"toFreq\" or \"toNote\", not both");
  if (v.Has("toFreq")) t.endFrequency = v.Float("toFreq", 1.0f, 20000.0f);
  if (v.Has("toNote")) t.endFrequency = MidiToHz(ParsePitch(v.Get("toNote")));
  t.volume = Opt(v, "volume", 0.8f, 0.0f, 2.0f);
  t.duty = Opt(v, "duty", 0.5f, 0.05f, 0.95f);
  if (v.Has("vibrato")) {
    ContentValue vib = v.Object("vibrato");
    CheckKeys(vib, {"hz", "semitones"});
    t.vibratoHz = vib.Float("hz", 0.0f, 50.0f);
    t.vibratoDepth = vib.Float("semitones", 0.0f, 12.0f);
  }
  if (v.Has("envelope")) t.envelope = ParseEnvelope(v.Object("envelope"));
  return t;
}

std::vector<Step> ParseSteps(const ContentValue& list) {
  std::vector<Step> out;
  for (const ContentValue& s : list.Elements()) {
    Step st;
    std::string type = s.String("type");
    if (type == "lowpass" || type == "highpass" || type == "bandpass") {
      CheckKeys(s, {"type", "hz", "sweep", "q", "steps"});
      st.kind = type == "lowpass" ? StepKind::LowPass : type == "highpass" ? StepKind::HighPass : StepKind::BandPass;
      // The two sides are equal when both keys are given and when neither is, so one test refuses
      // both mistakes.
      if (s.Has("hz") == s.Has("sweep")) s.Fail("give either \"hz\" or \"sweep\" (a list of frequencies)");
      if (s.Has("hz")) {
        st.path.push_back(s.Float("hz", 20.0f, 20000.0f));
      } else {
        ContentValue sweep = s.Array("sweep");
        if (sweep.size() < 2) sweep.Fail("a sweep needs at least two frequencies");
        for (const ContentValue& f : sweep.Elements()) st.path.push_back(f.AsFloat(20.0f, 20000.0f));
      }
      st.q = Opt(s, "q", st.kind == StepKind::BandPass ? 1.0f : 0.707f, 0.1f, 30.0f);
      // At least 2, because Apply divides by steps - 1 and blends neighbouring pairs of filtered
      // copies.
      st.steps = OptInt(s, "steps", 12, 2, 64);
    } else if (type == "formants") {
      CheckKeys(s, {"type", "bands"});
      ContentValue bands = s.Array("bands");
      if (bands.size() == 0) bands.Fail("needs at least one [hz, q, gain] band");
      for (const ContentValue& b : bands.Elements()) {
        if (!b.isArray() || b.size() != 3) b.Fail("expected [hz, q, gain]");
        st.bands.push_back(
            {b.At(0).AsFloat(20.0f, 20000.0f), b.At(1).AsFloat(0.1f, 30.0f), b.At(2).AsFloat(0.0f, 4.0f)});
      }
      st.kind = StepKind::Formants;
    } else if (type == "saturate") {
      CheckKeys(s, {"type", "drive"});
      st.kind = StepKind::Saturate;
      st.drive = s.Float("drive", 0.1f, 50.0f);
    } else {
      s.Get("type").Fail("unknown step \"" + type + "\"; expected lowpass, highpass, bandpass, formants or saturate");
    }
    out.push_back(std::move(st));
  }
  return out;
}

Layer ParseLayer(const ContentValue& v) {
  CheckKeys(v, {"wave", "freq", "note", "toFreq", "toNote", "volume", "duty", "vibrato", "envelope", "start",
                "duration", "filters", "repeat"});
  Layer l;
  l.tone = ParseTone(v, true);
  l.tone.duration = v.Float("duration", 0.001f, 30.0f);
  l.start = Opt(v, "start", 0.0f, 0.0f, 30.0f);
  if (v.Has("filters")) l.filters = ParseSteps(v.Array("filters"));
  if (v.Has("repeat")) {
    ContentValue r = v.Object("repeat");
    CheckKeys(r, {"count", "every", "semitones", "gain", "jitter", "spread"});
    l.count = r.Int("count", 1, 64);
    l.every = r.Float("every", 0.0f, 10.0f);
    l.semitones = Opt(r, "semitones", 0.0f, -24.0f, 24.0f);
    l.gain = Opt(r, "gain", 1.0f, 0.0f, 2.0f);
    l.jitter = Opt(r, "jitter", 0.0f, 0.0f, 1.0f);
    l.spread = Opt(r, "spread", 0.0f, 0.0f, 24.0f);
  }
  return l;
}

Track ParseTrack(const ContentValue& v) {
  CheckKeys(v, {"name", "tone", "gate", "volume", "transpose", "filters", "notes", "every", "times"});
  Track t;
  ContentValue tone = v.Object("tone");
  // Pitch, glide and duration are not accepted here: they come from the notes, and RenderMusic
  // overwrites them for each one.
  CheckKeys(tone, {"wave", "volume", "duty", "vibrato", "envelope"});
  t.tone = ParseTone(tone, false);
  // Above 1 a note lasts longer than its written beats and overlaps what follows.
  t.gate = Opt(v, "gate", 0.8f, 0.05f, 4.0f);
  t.volume = Opt(v, "volume", 1.0f, 0.0f, 2.0f);
  t.transpose = Opt(v, "transpose", 0.0f, -48.0f, 48.0f);
  if (v.Has("filters")) t.filters = ParseSteps(v.Array("filters"));
  ContentValue notes = v.Array("notes");
  if (notes.size() == 0) notes.Fail("a track needs at least one note");
  for (const ContentValue& n : notes.Elements()) {
    if (!n.isArray() || n.size() != 3) n.Fail("expected [beat, beats, note or [notes]]");
    TrackNote tn;
    tn.beat = n.At(0).AsFloat(0.0f, 1024.0f);
    tn.beats = n.At(1).AsFloat(0.01f, 64.0f);
    ContentValue p = n.At(2);
    if (p.isArray()) {
      if (p.size() == 0) p.Fail("a chord needs at least one note");
      for (const ContentValue& c : p.Elements()) tn.pitches.push_back(ParsePitch(c));
    } else {
      tn.pitches.push_back(ParsePitch(p));
    }
    t.notes.push_back(std::move(tn));
  }
  t.every = Opt(v, "every", 0.0f, 0.0f, 1024.0f);
  t.times = OptInt(v, "times", 1, 1, 256);
  // With no distance between them, the repeats would pile up on the same beats and only get
  // louder.
  if (t.times > 1 && t.every <= 0) v.Fail("\"times\" above 1 needs \"every\" (beats between repeats)");
  return t;
}

// ---------------------------------------------------------------- rendering

/// Frequency of a sweep path at `u` in [0, 1]: exponential between evenly spaced points.
float PathAt(const std::vector<float>& path, float u) {
  // A single point has no neighbour to interpolate towards, and the cap two lines down would
  // underflow.
  if (path.size() == 1) return path[0];
  float x = std::clamp(u, 0.0f, 1.0f) * static_cast<float>(path.size() - 1);
  // At u = 1 x equals the last index; the cap keeps i + 1 inside the path, and k becomes 1, which
  // yields the last point.
  size_t i = std::min(static_cast<size_t>(x), path.size() - 2);
  float k = x - static_cast<float>(i);
  // Equal steps of u give equal musical intervals. For the path 200, 800, 400 and u = 0.25, x is
  // 0.5 and the result is 200 * 4^0.5 = 400 Hz. The division needs frequencies above zero, which
  // the parser's minimum of 20 Hz ensures.
  return path[i] * std::pow(path[i + 1] / path[i], k);
}

void RunFilter(const eng::Synth& synth, StepKind kind, std::vector<float>& buf, float hz, float q) {
  switch (kind) {
    case StepKind::LowPass:
      synth.LowPass(buf, hz, q);
      break;
    case StepKind::HighPass:
      synth.HighPass(buf, hz, q);
      break;
    // Only BandPass arrives here, since Apply handles formants and saturation before it calls
    // this.
    default:
      synth.BandPass(buf, hz, q);
      break;
  }
}

void Apply(const eng::Synth& synth, const Step& st, std::vector<float>& buf) {
  if (buf.empty()) return;
  switch (st.kind) {
    case StepKind::Saturate: {
      // Dividing by tanh(drive) keeps full scale at full scale while quieter samples rise: with
      // drive 2, 0.5 becomes 0.762 / 0.964, about 0.79. The parser's minimum of 0.1 keeps the
      // divisor away from zero.
      float norm = std::tanh(st.drive);
      for (float& s : buf) s = std::tanh(st.drive * s) / norm;
      return;
    }
    case StepKind::Formants: {
      std::vector<float> sum(buf.size(), 0.0f);
      for (const auto& [hz, q, gain] : st.bands) {
        // Each band filters a fresh copy of the input and the results are added. Run one after
        // another, the bands would remove each other's frequencies.
        std::vector<float> band = buf;
        synth.BandPass(band, hz, q);
        for (size_t i = 0; i < buf.size(); ++i) sum[i] += gain * band[i];
      }
      buf = std::move(sum);
      return;
    }
    default:
      break;
  }
  if (st.path.size() == 1) {
    RunFilter(synth, st.kind, buf, st.path[0], st.q);
    return;
  }
  // A moving filter: the whole sound through fixed filters at points along the sweep, cross-faded by position.
  // Each copy keeps its own continuous state, so the sweep has no zipper clicks.
  const int k = st.steps;
  // Costs one full copy of the sound per step, so 12 steps need twelve times the buffer's memory
  // while this runs.
  std::vector<std::vector<float>> copies(static_cast<size_t>(k));
  for (int i = 0; i < k; ++i) {
    copies[i] = buf;
    // Dividing by k - 1 puts the first copy exactly on the sweep's first frequency and the last
    // copy on its last.
    RunFilter(synth, st.kind, copies[i], PathAt(st.path, static_cast<float>(i) / static_cast<float>(k - 1)), st.q);
  }
  // At least 1, so a buffer of a single frame does not divide by zero.
  const float last = static_cast<float>(std::max<size_t>(buf.size() - 1, 1));
  for (size_t i = 0; i < buf.size(); ++i) {
    float x = static_cast<float>(i) / last * static_cast<float>(k - 1);
    // With 12 steps and 1101 frames, frame 150 gives x = 1.5, an equal blend of copies 1 and 2.
    // The last frame gives x = 11, which is capped to a = 10 with f = 1, so it is copy 11 alone.
    size_t a = std::min(static_cast<size_t>(x), static_cast<size_t>(k - 2));
    float f = x - static_cast<float>(a);
    buf[i] = copies[a][i] * (1.0f - f) + copies[a + 1][i] * f;
  }
}

/// Runs the steps over a loop as if it had already played once, so the filters' state joins at the seam.
void ApplyLooped(const eng::Synth& synth, const std::vector<Step>& steps, std::vector<float>& buf) {
  if (steps.empty() || buf.empty()) return;
  std::vector<float> twice(buf.size() * 2);
  std::copy(buf.begin(), buf.end(), twice.begin());
  std::copy(buf.begin(), buf.end(), twice.begin() + static_cast<std::ptrdiff_t>(buf.size()));
  for (const Step& st : steps) Apply(synth, st, twice);
  // The first pass starts its filters from silence and is thrown away; the second starts with the
  // state that the end of the loop left behind.
  std::copy(twice.begin() + static_cast<std::ptrdiff_t>(buf.size()), twice.end(), buf.begin());
}

// Adds src to dst from frame `at` on. Past the end, the rest is folded back to the start when
// `wrap` is set and dropped otherwise: in 1000 frames, a sample meant for 1050 lands on 50 or is
// lost.
void AddAt(std::vector<float>& dst, const std::vector<float>& src, size_t at, float gain, bool wrap) {
  const size_t n = dst.size();
  for (size_t i = 0; i < src.size(); ++i) {
    size_t j = at + i;
    if (j >= n) {
      if (!wrap || n == 0) break;
      j %= n;
    }
    dst[j] += src[i] * gain;
  }
}

uint64_t SeedOf(const std::string& id) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a: each recipe's noise depends on its id only
  // The multiplication is meant to overflow; unsigned arithmetic wraps at 64 bits.
  for (unsigned char c : id) h = (h ^ c) * 1099511628211ull;
  return h ? h : 1;
}

// Rounds to the nearest frame, because a float product just below a whole number would lose a
// frame if it were cut off.
size_t Frames(float seconds, int rate) { return static_cast<size_t>(std::lround(seconds * static_cast<float>(rate))); }

std::vector<float> RenderEffect(const ContentValue& r, const std::string& id, int rate) {
  CheckKeys(r, {"comment", "length", "peak", "fadeOut", "layers", "post"});
  const float length = r.Float("length", 0.01f, 30.0f);
  const float peak = Opt(r, "peak", 0.8f, 0.05f, 0.98f);
  const float fade = Opt(r, "fadeOut", 0.005f, 0.0f, length);
  ContentValue layers = r.Array("layers");
  if (layers.size() == 0) layers.Fail("a sound needs at least one layer");
  std::vector<Layer> parsed;
  // The whole recipe is parsed before the first sample is rendered, so a mistake in the last layer
  // or in "post" costs no synthesis time.
  for (const ContentValue& l : layers.Elements()) parsed.push_back(ParseLayer(l));
  std::vector<Step> post = r.Has("post") ? ParseSteps(r.Array("post")) : std::vector<Step>{};

  eng::Synth synth(rate, SeedOf(id));
  // Pitch and time offsets come from a generator of their own, so drawing them takes nothing from
  // the synth's noise sequence.
  eng::Random rng(SeedOf(id) ^ 0x5eedull);
  std::vector<float> out(Frames(length, rate), 0.0f);
  for (const Layer& l : parsed) {
    for (int c = 0; c < l.count; ++c) {
      eng::Tone t = l.tone;
      // The spread goes both up and down. With semitones at 2 and no spread, copy 3 is shifted by
      // 6, a frequency ratio of 2^0.5 or about 1.41.
      float shift = l.semitones * static_cast<float>(c) + (l.spread > 0 ? rng.Range(-l.spread, l.spread) : 0.0f);
      float ratio = std::pow(2.0f, shift / 12.0f);
      t.frequency *= ratio;
      // Both ends of a glide are scaled by the same ratio, so the glide keeps its interval in each
      // copy.
      if (t.endFrequency > 0) t.endFrequency *= ratio;
      // Jitter only delays a copy, so `at` cannot become negative, which the unsigned frame index
      // of AddAt could not hold.
      float at = l.start + l.every * static_cast<float>(c) + (l.jitter > 0 ? rng.Range(0.0f, l.jitter) : 0.0f);
      std::vector<float> buf = synth.Render(t);
      for (const Step& st : l.filters) Apply(synth, st, buf);
      // A gain of 0.5 gives levels 1, 0.5, 0.25 and so on. The first copy keeps its full level
      // even with gain 0, as pow(0, 0) is 1.
      AddAt(out, buf, Frames(at, rate), std::pow(l.gain, static_cast<float>(c)), false);
    }
  }
  // Post steps come before the fade, so that no filter rings on after it and the last sample stays
  // at zero.
  for (const Step& st : post) Apply(synth, st, out);
  // Layers may run past the stated length; the cut is faded so it does not click.
  const size_t fadeFrames = std::min(out.size(), Frames(fade, rate));
  // Counts backwards from the end: with the default 0.005 s at 32000 Hz there are 160 frames, the
  // last multiplied by 0 and the earliest by 159/160.
  for (size_t i = 0; i < fadeFrames; ++i)
    out[out.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(std::max<size_t>(fadeFrames, 1));
  // Done last, so that the requested peak applies to the finished samples and not to a level that
  // filters or the fade change afterwards.
  eng::Synth::Normalize(out, peak);
  return out;
}

std::vector<float> RenderMusic(const ContentValue& r, const std::string& id, int rate) {
  CheckKeys(r, {"comment", "bpm", "bars", "beatsPerBar", "peak", "tracks", "post"});
  const float bpm = r.Float("bpm", 40.0f, 240.0f);
  const int bars = r.Int("bars", 1, 32);
  const int beatsPerBar = OptInt(r, "beatsPerBar", 4, 1, 16);
  const float peak = Opt(r, "peak", 0.5f, 0.05f, 0.98f);
  // Seconds per beat. At 120 bpm it is 0.5, so four bars of four beats last 8 s, or 256000 frames
  // at 32000 Hz.
  const float beat = 60.0f / bpm;
  const float length = beat * static_cast<float>(beatsPerBar * bars);
  ContentValue tracks = r.Array("tracks");
  if (tracks.size() == 0) tracks.Fail("a music loop needs at least one track");
  std::vector<Track> parsed;
  for (const ContentValue& t : tracks.Elements()) parsed.push_back(ParseTrack(t));
  std::vector<Step> post = r.Has("post") ? ParseSteps(r.Array("post")) : std::vector<Step>{};

  eng::Synth synth(rate, SeedOf(id));
  std::vector<float> mix(Frames(length, rate), 0.0f);
  for (const Track& t : parsed) {
    std::vector<eng::Note> notes;
    for (int rep = 0; rep < t.times; ++rep) {
      for (const TrackNote& n : t.notes) {
        // A chord becomes one note per pitch, all with the same start and length.
        for (float p : n.pitches) {
          eng::Note note;
          // A note on beat 1 with `every` at 4 falls on beat 9 in the third pass (rep 2), 4.5 s
          // into the loop at 120 bpm.
          note.start = (n.beat + t.every * static_cast<float>(rep)) * beat;
          note.tone = t.tone;
          note.tone.frequency = MidiToHz(p + t.transpose);
          note.tone.endFrequency = 0;
          note.tone.duration = n.beats * beat * t.gate;
          notes.push_back(note);
        }
      }
    }
    // Notes past the end wrap to the start, so a tail rings into the next pass of the loop.
    std::vector<float> part = synth.Sequence(notes, length, true);
    // Forces the part to the mix's exact length; any extra frames would be wrapped by AddAt onto
    // the start of the loop.
    part.resize(mix.size(), 0.0f);
    ApplyLooped(synth, t.filters, part);
    // The volume is applied after the track's filters, so changing it does not change how hard a
    // saturate step is driven.
    AddAt(mix, part, 0, t.volume, true);
  }
  ApplyLooped(synth, post, mix);
  eng::Synth::Normalize(mix, peak);
  return mix;
}

/// The length in frames a recipe renders to (the lengths RenderEffect and RenderMusic give their buffers).
size_t FramesOf(const ContentValue& r, bool music, int rate) {
  // The keys, ranges and defaults must stay the same as in the two render functions, since a
  // deferred clip announces this length before its samples exist.
  if (!music) return Frames(r.Float("length", 0.01f, 30.0f), rate);
  const float bpm = r.Float("bpm", 40.0f, 240.0f);
  const int bars = r.Int("bars", 1, 32);
  const int beatsPerBar = OptInt(r, "beatsPerBar", 4, 1, 16);
  const float beat = 60.0f / bpm;
  return Frames(beat * static_cast<float>(beatsPerBar * bars), rate);
}

}  // namespace

std::shared_ptr<SoundBank> SoundBank::Load(const eng::ContentFile& file) {
  auto bank = std::make_shared<SoundBank>();
  bank->file_ = file.name();
  ContentValue root = file.root();
  bank->sampleRate_ = root.Has("sampleRate") ? root.Int("sampleRate", 8000, 96000) : 32000;
  ContentValue sounds = root.Object("sounds");
  // Nobody hears a silent run's sounds: their clips know their lengths and make their samples only if asked.
  const eng::AudioSystem* audio = eng::AudioSystem::Instance();
  // Without an audio system the clips are rendered straight away, just as with an audible device.
  const bool defer = audio && !audio->device().audible();
  for (const std::string& id : sounds.Keys()) {
    ContentValue r = sounds.Object(id);
    const bool music = r.Has("tracks");
    if (music && r.Has("layers")) r.Fail("a recipe has either \"layers\" (a sound) or \"tracks\" (music), not both");
    if (defer) {
      const int rate = bank->sampleRate_;
      // Here only the fields that set the length are read; the rest of the recipe is parsed when
      // the samples are asked for.
      bank->clips_[id] = eng::AudioClip::Deferred(
          id, static_cast<int64_t>(FramesOf(r, music, rate)), 1, rate, [file, id, music, rate] {
            // The callback may run long after Load has returned, so it looks the recipe up again
            // in its own copy of the file.
            ContentValue rr = file.root().Object("sounds").Object(id);
            return music ? RenderMusic(rr, id, rate) : RenderEffect(rr, id, rate);
          });
      if (music) bank->loops_[id] = true;
      continue;
    }
    std::vector<float> pcm = music ? RenderMusic(r, id, bank->sampleRate_) : RenderEffect(r, id, bank->sampleRate_);
    float peak = 0;
    for (float s : pcm) {
      // Tested for each sample because the peak cannot reveal a NaN: std::max(peak, NaN) returns
      // the old peak.
      if (!std::isfinite(s)) r.Fail("renders invalid samples");
      peak = std::max(peak, std::fabs(s));
    }
    // A recipe cannot ask for a peak below 0.05, so this low threshold catches buffers that had
    // nothing to scale up.
    if (peak < 1e-4f) r.Fail("renders silence (check the volumes, envelopes and filters)");
    bank->clips_[id] = eng::AudioClip::FromPcm(id, std::move(pcm), 1, bank->sampleRate_);
    // Only music ids are entered; an id missing from loops_ is a sound that plays once.
    if (music) bank->loops_[id] = true;
  }
  return bank;
}

std::shared_ptr<SoundBank> SoundBank::LoadDefault() { return Load(eng::Content::Load(kFile)); }

std::shared_ptr<eng::AudioClip> SoundBank::Get(const std::string& id) const {
  auto it = clips_.find(id);
  // An unknown id gives null and no error, so the caller decides: PlayUiSound stays silent and
  // PlayMusic logs a warning.
  return it == clips_.end() ? nullptr : it->second;
}

std::shared_ptr<eng::AudioClip> SoundBank::Require(const eng::ContentValue& ref) const {
  std::string id = ref.AsString();
  auto clip = Get(id);
  // Failing on `ref` makes the error point at the content entry that holds the bad id, while file_
  // names the file that should define it.
  if (!clip) ref.Fail("no sound \"" + id + "\" in the \"sounds\" of " + file_);
  return clip;
}
