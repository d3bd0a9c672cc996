/*
 * Turns the state of the registered sources into voices and mixes those into the device's buffer.
 * In each frame EndFrame takes the mutex, has SyncSource start, stop and update voices, then
 * copies playheads and endings back to the sources. Render takes the same mutex and works from the
 * voices alone, so mixing reads no source, listener or mixer group. Sources refer to voices by id
 * rather than by pointer, because erasing a voice moves the ones behind it.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/AudioListener.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace eng {

namespace {
AudioSystem* gAudio = nullptr;
}

AudioSystem::AudioSystem(std::unique_ptr<AudioDevice> device) : device_(std::move(device)) {
  voices_.reserve(kMaxVoices);  // the device thread walks this vector; it must never reallocate
  if (!device_) device_ = std::make_unique<SilentAudioDevice>();
  if (!device_->Open([this](float* out, int frames) { Render(out, frames); })) {
    log::Warn("Audio: falling back to silence");
    device_ = std::make_unique<SilentAudioDevice>();
  }
  // Systems can nest: the newest one is the current instance, and its destructor hands the role
  // back to the one before.
  previous_ = gAudio;
  gAudio = this;
}

AudioSystem::~AudioSystem() {
  device_->Close();  // no callback after this
  // Sources may outlive the system, and a cleared system_ keeps their OnDisable from calling into
  // it.
  for (auto* s : sources_) {
    s->system_ = nullptr;
    s->voice_ = 0;
    s->oneShots_.clear();
  }
  if (gAudio == this) gAudio = previous_;
}

std::unique_ptr<AudioSystem> AudioSystem::CreateForRun(bool headless) {
  if (headless) return std::make_unique<AudioSystem>(std::make_unique<SilentAudioDevice>());
  return std::make_unique<AudioSystem>(std::make_unique<SdlAudioDevice>());
}

AudioSystem* AudioSystem::Instance() { return gAudio; }

void AudioSystem::AddSource(AudioSource* s) {
  if (s->system_ == this) return;
  s->system_ = this;
  sources_.push_back(s);
}

// Erases the voices at once instead of marking them finished, because a removed source gets no
// further SyncSource. A voice_ of 0 matches nothing, as ids start at 1.
void AudioSystem::RemoveSource(AudioSource* s) {
  {
    std::lock_guard lock(mutex_);
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [&](const Voice& v) {
                                   if (v.id == s->voice_) return true;
                                   for (auto& [id, scale] : s->oneShots_)
                                     if (v.id == id) return true;
                                   return false;
                                 }),
                  voices_.end());
  }
  s->voice_ = 0;
  s->oneShots_.clear();
  s->system_ = nullptr;
  sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}

void AudioSystem::AddListener(AudioListener* l) {
  // Removing first avoids a duplicate and moves a listener that is added again to the back, where
  // listener() looks.
  RemoveListener(l);
  listeners_.push_back(l);
  if (listeners_.size() > 1) log::Warn("Audio: {} listeners enabled; the last enabled one is used", listeners_.size());
}

void AudioSystem::RemoveListener(AudioListener* l) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

void AudioSystem::SetPaused(bool paused) {
  std::lock_guard lock(mutex_);
  paused_ = paused;
}

int AudioSystem::voiceCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(voices_.size());
}

AudioSystem::Voice* AudioSystem::FindVoice(uint64_t id) {
  if (!id) return nullptr;
  for (auto& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

// The caller must hold the mutex. Returns 0, which FindVoice treats as no voice, when the limit is
// reached. Finished voices still count toward the limit until EndFrame erases them.
uint64_t AudioSystem::StartVoice(const std::shared_ptr<AudioClip>& clip, double position, bool loop) {
  if (voices_.size() >= static_cast<size_t>(kMaxVoices)) {
    if (!warnedVoices_) log::Warn("Audio: more than {} sounds at once; new ones are dropped", kMaxVoices);
    warnedVoices_ = true;
    return 0;
  }
  Voice v;
  v.id = nextVoice_++;
  v.clip = clip;
  v.position = position;
  v.loop = loop;
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

// Computes the target gains from volume, mixer group, distance and direction. Without a listener
// the source keeps its 2D level.
void AudioSystem::GainsOf(const AudioSource& s, float scale, float& l, float& r) const {
  float g = s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f) * scale;
  if (s.outputAudioMixerGroup) g *= s.outputAudioMixerGroup->Gain();
  float blend = std::clamp(s.spatialBlend, 0.0f, 1.0f);
  float pan = 0;
  if (blend > 0) {
    AudioListener* lis = listener();
    if (lis && s.gameObject()) {
      Vec3 lp = lis->transform()->position();
      Vec3 d = s.transform()->position() - lp;
      float dist = glm::length(d);
      float att = AudioSource::Attenuation(s.rolloffMode, s.minDistance, s.maxDistance, dist);
      // Blends between full level and the attenuated one: a blend of 0.5 with an attenuation of
      // 0.1 gives 0.5 + 0.05 = 0.55.
      g *= (1.0f - blend) + blend * att;
      // The projection on the listener's right axis runs from -1 (left) to 1 (right). At almost
      // zero distance there is no direction to divide out, so the sound stays centred.
      if (dist > 1e-4f) pan = blend * glm::dot(d / dist, lis->transform()->right());
    }
  }
  // Balance panning: the centre is at unity on both sides.
  l = g * std::min(1.0f, 1.0f - pan);
  // A pan of 0.5 leaves the right side at g and halves the left; panning never raises a side above
  // g.
  r = g * std::min(1.0f, 1.0f + pan);
}

// Applies one source's requests to its voices; the caller holds the mutex. Stop is handled before
// start and before the queued shots, so that it ends only voices from earlier frames.
void AudioSystem::SyncSource(AudioSource& s) {
  if (s.stopRequested_) {
    for (auto& v : voices_) {
      // Only marked here: the sweep at the end of EndFrame does the erasing, and Render skips
      // finished voices until then.
      if (v.id == s.voice_) v.finished = true;
      for (auto& [id, scale] : s.oneShots_)
        if (v.id == id) v.finished = true;
    }
    s.voice_ = 0;
    s.oneShots_.clear();
    s.stopRequested_ = false;
  }
  if (s.startRequested_) {
    if (Voice* old = FindVoice(s.voice_)) old->finished = true;
    s.voice_ = s.clip ? StartVoice(s.clip, 0, s.loop) : 0;
    s.startRequested_ = false;
    s.seekRequested_ = false;
    if (Voice* v = FindVoice(s.voice_)) {
      GainsOf(s, 1.0f, v->gainL, v->gainR);
      v->curL = v->gainL;  // a new sound starts at its level, not faded in
      v->curR = v->gainR;
    }
  }
  float pitch = std::isfinite(s.pitch) ? std::clamp(s.pitch, 0.0f, 3.0f) : 1.0f;
  if (Voice* v = FindVoice(s.voice_)) {
    // Seconds become clip frames at the clip's own rate: 1.5 s at 44100 Hz is frame 66150.
    if (s.seekRequested_ && v->clip) v->position = static_cast<double>(s.time_) * v->clip->frequency();
    s.seekRequested_ = false;
    v->loop = s.loop;
    v->pitch = pitch;
    v->paused = s.paused_;
    GainsOf(s, 1.0f, v->gainL, v->gainR);
  }
  for (auto& shot : s.pendingShots_) {
    uint64_t id = StartVoice(shot.clip, 0, false);
    if (Voice* v = FindVoice(id)) {
      GainsOf(s, shot.scale, v->gainL, v->gainR);
      v->curL = v->gainL;
      v->curR = v->gainR;
      s.oneShots_.push_back({id, shot.scale});
    }
  }
  s.pendingShots_.clear();
  // One-shots follow the source's pitch, volume and position for as long as they sound, each with
  // its own scale. Pausing the source does not hold them.
  for (auto& [id, scale] : s.oneShots_)
    if (Voice* v = FindVoice(id)) {
      v->pitch = pitch;
      GainsOf(s, scale, v->gainL, v->gainR);
    }
}

void AudioSystem::EndFrame() {
  if (!warnedNoListener_ && listeners_.empty()) {
    for (auto* s : sources_)
      if (s->spatialBlend > 0 && s->playing_) {
        log::Warn("Audio: a 3D source plays but no AudioListener is enabled; it is heard as 2D");
        warnedNoListener_ = true;
        break;
      }
  }
  // One lock spans the whole sync, so the device thread mixes either before all of this frame's
  // changes or after them.
  std::unique_lock lock(mutex_);
  for (auto* s : sources_) SyncSource(*s);

  if (!device_->realtime()) {
    // Nothing pulls audio when silent, so the frame's own (unscaled) time moves the playheads.
    Engine* e = Engine::Current();
    double frames = (e ? e->time().unscaledDeltaTime : 0.0) * sampleRate() + advanceCarry_;
    int whole = static_cast<int>(std::floor(frames));
    // Keeps the fraction of a frame for the next call, so rounding down does not make playback
    // lag: 1598.4 frames advance 1598 and carry 0.4.
    advanceCarry_ = frames - whole;
    // Render locks the same non-recursive mutex, so calling it with the lock held would deadlock.
    lock.unlock();
    if (whole > 0) Render(nullptr, whole);
    lock.lock();
  }

  // Reports back to the sources. This has to come before the sweep below, which erases the
  // finished flags it reads.
  for (auto* s : sources_) {
    if (Voice* v = FindVoice(s->voice_)) {
      if (v->finished) {
        s->voice_ = 0;
        s->playing_ = false;
        s->paused_ = false;
        s->time_ = 0;
      } else if (v->clip && v->clip->frequency() > 0) {
        s->time_ = static_cast<float>(v->position / v->clip->frequency());
      }
    } else if (s->voice_) {
      s->voice_ = 0;
      s->playing_ = false;
    }
    std::erase_if(s->oneShots_, [&](const auto& shot) {
      Voice* v = FindVoice(shot.first);
      return !v || v->finished;
    });
  }
  std::erase_if(voices_, [](const Voice& v) { return v.finished; });
}

// Adds one voice to the buffer, or only moves its playhead when there is none; Render calls it
// with the mutex held.
void AudioSystem::MixVoice(Voice& v, float* out, int frames) {
  const AudioClip& clip = *v.clip;
  const int64_t n = clip.samples();
  if (n <= 0) {
    v.finished = true;
    return;
  }
  // Clip frames per output frame: a 44100 Hz clip at pitch 1 on a 48000 Hz device moves 0.91875
  // each time.
  const double step = static_cast<double>(v.pitch) * clip.frequency() / sampleRate();
  // This path never calls data(), so a deferred clip is not rendered just to keep time.
  if (!out) {
    v.position += step * frames;
    if (v.position >= static_cast<double>(n)) {
      if (v.loop)
        v.position = std::fmod(v.position, static_cast<double>(n));
      else
        v.finished = true;
    }
    v.curL = v.gainL;
    v.curR = v.gainR;
    return;
  }
  const float* data = clip.data().data();
  const int ch = clip.channels();
  const float dL = (v.gainL - v.curL) / static_cast<float>(frames);
  const float dR = (v.gainR - v.curR) / static_cast<float>(frames);
  float gL = v.curL, gR = v.curR;
  for (int i = 0; i < frames; ++i) {
    int64_t i0 = static_cast<int64_t>(v.position);
    float frac = static_cast<float>(v.position - static_cast<double>(i0));
    int64_t i1 = i0 + 1;
    // The last frame blends into the first one when looping, for a seamless joint, and otherwise
    // into itself.
    if (i1 >= n) i1 = v.loop ? 0 : n - 1;
    float l0 = data[i0 * ch], l1 = data[i1 * ch];
    // For a mono clip ch - 1 is 0, so both sides read the same sample.
    float r0 = data[i0 * ch + ch - 1], r1 = data[i1 * ch + ch - 1];
    gL += dL;
    gR += dR;
    out[2 * i] += (l0 + (l1 - l0) * frac) * gL;
    out[2 * i + 1] += (r0 + (r1 - r0) * frac) * gR;
    v.position += step;
    if (v.position >= static_cast<double>(n)) {
      if (!v.loop) {
        v.finished = true;
        break;
      }
      // Subtracting the length instead of resetting to 0 keeps the overshoot, so the loop holds
      // its timing.
      v.position -= static_cast<double>(n);
    }
  }
  // Sets the exact target, so rounding in the added steps does not carry over into the next block.
  v.curL = v.gainL;
  v.curR = v.gainR;
}

void AudioSystem::Render(float* out, int frames) {
  if (frames <= 0) return;
  // Clearing comes before the pause check, so a paused system outputs silence rather than old
  // buffer contents.
  if (out) std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
  std::lock_guard lock(mutex_);
  if (paused_) return;
  for (auto& v : voices_)
    if (!v.finished && !v.paused && v.clip) MixVoice(v, out, frames);
  // Clipping waits until all voices are summed, so loud voices that cancel each other are not
  // distorted one by one.
  if (out)
    for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace eng
