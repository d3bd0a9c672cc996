#pragma once
/// Mixes every playing AudioSource into the output device; the device's thread pulls from Render().
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"

namespace eng {

class AudioListener;

class AudioSystem : public EngineSystem {
 public:
  static constexpr int kMaxVoices = 128;

  /// Takes the device (nullptr: a silent one) and opens it; a device that will not open is replaced by silence.
  explicit AudioSystem(std::unique_ptr<AudioDevice> device = nullptr);
  ~AudioSystem() override;
  /// Silent when headless (no SDL audio is touched at all), else SDL output falling back to silence.
  static std::unique_ptr<AudioSystem> CreateForRun(bool headless);
  static AudioSystem* Instance();

  /// After everything else in the frame, so sources changed anywhere in it are heard together.
  void EndFrame() override;
  int order() const override { return 200; }

  /// Mixes `frames` stereo frames into `out` (overwritten) and advances playback; `out` may be null to
  /// only advance. Called from the device thread, or directly by tests and offline rendering.
  void Render(float* out, int frames);

  int sampleRate() const { return device_->sampleRate(); }
  bool realtime() const { return device_->realtime(); }
  const AudioDevice& device() const { return *device_; }
  /// Holds every voice (the application going to the background).
  void SetPaused(bool paused);
  bool paused() const { return paused_; }
  int voiceCount() const;

  // Called by AudioSource and AudioListener.
  void AddSource(AudioSource* s);
  void RemoveSource(AudioSource* s);
  void AddListener(AudioListener* l);
  void RemoveListener(AudioListener* l);
  AudioListener* listener() const { return listeners_.empty() ? nullptr : listeners_.back(); }

 private:
  struct Voice {
    uint64_t id = 0;
    std::shared_ptr<const AudioClip> clip;
    double position = 0;  // in clip frames
    float pitch = 1;
    float gainL = 0, gainR = 0;  // target
    float curL = 0, curR = 0;    // ramped toward the target per block to avoid clicks
    bool loop = false;
    bool paused = false;
    bool finished = false;
  };
  Voice* FindVoice(uint64_t id);
  uint64_t StartVoice(const std::shared_ptr<AudioClip>& clip, double position, bool loop);
  void SyncSource(AudioSource& s);
  void GainsOf(const AudioSource& s, float scale, float& l, float& r) const;
  void MixVoice(Voice& v, float* out, int frames);

  std::unique_ptr<AudioDevice> device_;
  mutable std::mutex mutex_;  // guards voices_ and paused_ against the device thread
  std::vector<Voice> voices_;
  std::vector<AudioSource*> sources_;
  std::vector<AudioListener*> listeners_;
  uint64_t nextVoice_ = 1;
  double advanceCarry_ = 0;
  bool paused_ = false;
  bool warnedNoListener_ = false;
  bool warnedVoices_ = false;
  AudioSystem* previous_ = nullptr;
};

}  // namespace eng
