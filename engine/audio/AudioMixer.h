#pragma once
/// A mixer asset: groups (Master, Music, Effects, …) whose volumes are exposed parameters in decibels.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

class AudioMixer;

/// One bus of a mixer; a source that outputs to it is scaled by its volume and its parents'.
class AudioMixerGroup {
 public:
  const std::string& name() const { return name_; }
  const std::shared_ptr<AudioMixerGroup>& parent() const { return parent_; }
  std::shared_ptr<AudioMixer> mixer() const { return mixer_.lock(); }
  /// Linear gain of this group times its parents' (0 when the mixer is gone).
  float Gain() const;

 private:
  friend class AudioMixer;
  std::string name_;
  std::string volumeParameter_;
  std::shared_ptr<AudioMixerGroup> parent_;
  std::weak_ptr<AudioMixer> mixer_;
};

class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
 public:
  static constexpr float kSilentDb = -80.0f;
  static constexpr float kMaxDb = 20.0f;

  /// An empty mixer with only a "Master" group (parameter "Master").
  static std::shared_ptr<AudioMixer> Create(const std::string& name = "Mixer");
  /// Master with Music and Effects under it, each volume exposed under the group's own name, all at 0 dB.
  static std::shared_ptr<AudioMixer> CreateDefault(const std::string& name = "Mixer");

  /// Adds a group under `parent` (nullptr: under Master) whose volume is exposed as `parameter` (empty: none).
  std::shared_ptr<AudioMixerGroup> AddGroup(const std::string& name, const std::shared_ptr<AudioMixerGroup>& parent,
                                            const std::string& parameter);
  std::shared_ptr<AudioMixerGroup> FindGroup(const std::string& name) const;
  const std::shared_ptr<AudioMixerGroup>& master() const { return groups_.front(); }

  /// Sets an exposed parameter (clamped to [-80, 20] dB); false (logged) when no such parameter exists.
  bool SetFloat(const std::string& parameter, float db);
  /// Reads an exposed parameter; false when there is none.
  bool GetFloat(const std::string& parameter, float& db) const;
  std::optional<float> GetFloat(const std::string& parameter) const;
  bool HasParameter(const std::string& parameter) const { return params_.count(parameter) > 0; }

  /// Decibels to linear gain: 10^(dB/20), with −80 dB and below exactly 0.
  static float DbToLinear(float db);
  /// Linear gain to decibels, −80 for 0 or less.
  static float LinearToDb(float gain);

  const std::string& name() const { return name_; }
  /// Volume in dB applied by a group (0 dB when it exposes none).
  float GroupDb(const AudioMixerGroup& g) const;

 private:
  std::string name_;
  std::vector<std::shared_ptr<AudioMixerGroup>> groups_;
  std::map<std::string, float> params_;
};

}  // namespace eng
