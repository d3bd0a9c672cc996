#pragma once
/// Where mixed sound goes: a real output device pulling audio from a callback, or the silent device of headless runs.
#include <functional>
#include <memory>
#include <string>

namespace eng {

/// Renders `frames` interleaved stereo float frames into `out`.
using AudioRenderFn = std::function<void(float* out, int frames)>;

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  /// Starts pulling audio from `render`; false (logged) when the device cannot be opened.
  virtual bool Open(AudioRenderFn render) = 0;
  virtual void Close() = 0;
  virtual int sampleRate() const = 0;
  /// True when the device's own clock drives playback (a callback thread); false when the frame loop must.
  virtual bool realtime() const = 0;
  virtual std::string description() const = 0;
  /// Whether anyone can hear what is mixed (false for the silent device: sounds then need no samples).
  virtual bool audible() const { return true; }
};

/// No sound at all and no SDL: playback advances by the frame time instead (the audio system does it).
class SilentAudioDevice final : public AudioDevice {
 public:
  explicit SilentAudioDevice(int sampleRate = 48000) : rate_(sampleRate) {}
  bool Open(AudioRenderFn) override { return true; }
  void Close() override {}
  int sampleRate() const override { return rate_; }
  bool realtime() const override { return false; }
  std::string description() const override { return "silent"; }
  bool audible() const override { return false; }

 private:
  int rate_;
};

}  // namespace eng
