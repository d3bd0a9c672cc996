#pragma once
/// Decoded sound: interleaved float samples (mono or stereo) at a sample rate, loaded from WAV/OGG or made in code.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace eng {

class AudioClip {
 public:
  /// Samples are interleaved when stereo; values outside [-1, 1] are clipped at mixing.
  static std::shared_ptr<AudioClip> FromPcm(std::string name, std::vector<float> samples, int channels, int sampleRate);
  /// A clip of `frames` sample frames whose samples `render` makes on first use (for a run nobody listens to, which
  /// then never makes them); the rendered samples are cut or padded to `frames`.
  static std::shared_ptr<AudioClip> Deferred(std::string name, int64_t frames, int channels, int sampleRate,
                                             std::function<std::vector<float>()> render);
  /// RIFF/WAVE: PCM 8/16/24/32-bit or 32-bit float, 1 or 2 channels. nullptr (logged) when unreadable.
  static std::shared_ptr<AudioClip> FromWavMemory(const std::string& name, const uint8_t* data, size_t size);
  /// Ogg Vorbis, decoded whole. nullptr (logged) when unreadable.
  static std::shared_ptr<AudioClip> FromOggMemory(const std::string& name, const uint8_t* data, size_t size);
  /// By extension (.wav or .ogg). nullptr (logged) when missing or unreadable.
  static std::shared_ptr<AudioClip> Load(const std::string& path);

  /// Writes 16-bit PCM (or 32-bit float when `asFloat`) WAV; false (logged) on failure.
  bool SaveWav(const std::string& path, bool asFloat = false) const;
  std::vector<uint8_t> EncodeWav(bool asFloat = false) const;

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int frequency() const { return sampleRate_; }
  /// Sample frames (one value per channel each).
  int64_t samples() const {
    if (frames_ >= 0) return frames_;
    return channels_ ? static_cast<int64_t>(data_.size()) / channels_ : 0;
  }
  float length() const { return sampleRate_ ? static_cast<float>(samples()) / static_cast<float>(sampleRate_) : 0; }
  /// The samples (made now when the clip is deferred and this is their first use).
  const std::vector<float>& data() const;
  /// False while a deferred clip's samples are still to be made.
  bool rendered() const;
  /// Sample of one channel at a frame (a mono clip answers for any channel); 0 outside the clip.
  float Sample(int64_t frame, int channel) const;

 private:
  std::string name_;
  mutable std::vector<float> data_;
  // A deferred clip: its frame count, and what makes its samples (once, on whichever thread asks first).
  int64_t frames_ = -1;
  std::function<std::vector<float>()> render_;
  mutable std::once_flag renderOnce_;
  mutable std::atomic<bool> rendered_{true};
  int channels_ = 1;
  int sampleRate_ = 48000;
};

}  // namespace eng
