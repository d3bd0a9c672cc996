#pragma once
/// The SDL output device: float32 stereo at 48 kHz, filled from SDL's audio thread.
#include <atomic>
#include <cstdint>

#include "engine/audio/AudioDevice.h"

namespace eng {

class SdlAudioDevice final : public AudioDevice {
 public:
  explicit SdlAudioDevice(int sampleRate = 48000, int bufferFrames = 512);
  ~SdlAudioDevice() override;
  bool Open(AudioRenderFn render) override;
  void Close() override;
  int sampleRate() const override { return rate_; }
  bool realtime() const override { return true; }
  std::string description() const override;
  /// Times the callback ran (for diagnostics and tests).
  uint64_t callbacks() const { return callbacks_.load(); }

 private:
  static void Callback(void* self, uint8_t* stream, int len);

  AudioRenderFn render_;
  uint32_t device_ = 0;
  int rate_;
  int bufferFrames_;
  bool initedSubsystem_ = false;
  std::atomic<uint64_t> callbacks_{0};
};

}  // namespace eng
