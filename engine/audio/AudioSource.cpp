/*
 * Records what a source should do; no voice is started or stopped by these calls. Play, Stop,
 * SetTime and PlayOneShot change flags and a queue, which AudioSystem applies to its voices at the
 * end of the frame.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

namespace eng {

void AudioSource::Play() {
  if (!clip) {
    log::Warn("AudioSource on '{}': Play without a clip", gameObject() ? gameObject()->name() : "?");
    return;
  }
  playing_ = true;
  paused_ = false;
  time_ = 0;
  startRequested_ = true;
  stopRequested_ = false;
  seekRequested_ = false;
}

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0;
  startRequested_ = false;
  seekRequested_ = false;
  stopRequested_ = true;
  // Shots queued earlier in the same frame are dropped before they get a voice.
  pendingShots_.clear();
}

void AudioSource::Pause() {
  if (playing_) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
  if (!c) {
    log::Warn("AudioSource on '{}': PlayOneShot without a clip", gameObject() ? gameObject()->name() : "?");
    return;
  }
  pendingShots_.push_back({c, std::max(0.0f, volumeScale)});
}

void AudioSource::SetTime(float seconds) {
  float len = clip ? clip->length() : 0.0f;
  if (!std::isfinite(seconds)) seconds = 0;
  time_ = std::clamp(seconds, 0.0f, len);
  seekRequested_ = true;
}

// With a minimum of 1 and a maximum of 500, distance 10 gives 0.1 in logarithmic mode and about
// 0.98 in linear mode. When both limits are equal, the early returns keep the linear division from
// dividing by zero.
float AudioSource::Attenuation(AudioRolloffMode mode, float minDistance, float maxDistance, float distance) {
  float mn = std::max(minDistance, 1e-4f);
  float mx = std::max(maxDistance, mn);
  if (!(distance > mn)) return 1.0f;
  if (mode == AudioRolloffMode::Linear) {
    if (distance >= mx) return 0.0f;
    return 1.0f - (distance - mn) / (mx - mn);
  }
  // Inverse distance, held at its value at the maximum distance beyond it.
  return mn / std::min(distance, mx);
}

void AudioSource::OnEnable() {
  if (auto* s = AudioSystem::Instance()) s->AddSource(this);
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  Stop();
  if (system_) system_->RemoveSource(this);
}

}  // namespace eng
