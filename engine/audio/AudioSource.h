#pragma once
/// Plays clips from an object: play/stop/pause, one-shots, loop, volume, pitch, 3D roll-off, mixer group routing.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"

namespace eng {

class AudioSystem;

enum class AudioRolloffMode { Logarithmic, Linear };

class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  /// Group the source outputs to; nullptr: straight to the output, untouched by any mixer.
  std::shared_ptr<AudioMixerGroup> outputAudioMixerGroup;
  float volume = 1.0f;  // 0..1
  float pitch = 1.0f;   // playback speed, 0..3
  bool loop = false;
  bool mute = false;
  bool playOnAwake = true;
  /// 0: 2D (no distance or direction), 1: fully 3D.
  float spatialBlend = 0.0f;
  float minDistance = 1.0f;
  float maxDistance = 500.0f;
  AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;

  /// Starts `clip` from the beginning (restarting it when it plays).
  void Play();
  void Stop();
  void Pause();
  void UnPause();
  /// Plays `c` once alongside anything else, scaled by `volumeScale`; Stop ends these too.
  void PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1.0f);
  /// Playing and not paused (the main clip; one-shots are not counted).
  bool isPlaying() const { return playing_ && !paused_; }
  /// Playback position of the main clip in seconds.
  float time() const { return time_; }
  void SetTime(float seconds);

  /// Distance gain of a fully 3D source at `distance` from the listener.
  static float Attenuation(AudioRolloffMode mode, float minDistance, float maxDistance, float distance);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AudioSystem;
  struct PendingShot {
    std::shared_ptr<AudioClip> clip;
    float scale;
  };
  AudioSystem* system_ = nullptr;
  bool playing_ = false;
  bool paused_ = false;
  float time_ = 0;
  // Requests the audio system applies at the end of the frame.
  bool startRequested_ = false;
  bool stopRequested_ = false;
  bool seekRequested_ = false;
  std::vector<PendingShot> pendingShots_;
  uint64_t voice_ = 0;
  std::vector<std::pair<uint64_t, float>> oneShots_;  // voice id, volume scale
};

}  // namespace eng
