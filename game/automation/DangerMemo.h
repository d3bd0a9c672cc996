#pragma once
/// Remembers the danger probe's answers for the points already asked about during one steering decision. The
/// world does not move while a decision is made, so the same point has the same answer; a decision asks about
/// the same point many times (the three probe distances collapse to one next to a rival, and standing still
/// probes the character's own spot twelve times). A memo lives for one decision only.
#include <cstdint>
#include <unordered_map>

#include "game/automation/AutoPlayer.h"

class DangerMemo {
 public:
  explicit DangerMemo(AutoPlayBrain::DangerProbe probe) : probe_(std::move(probe)) {}

  /// The probe's answer at `p`: asked once per distinct point (compared bit for bit).
  float operator()(const eng::Vec3& p);
  /// A probe that answers through this memo (which must outlive it); an empty probe stays empty.
  AutoPlayBrain::DangerProbe Probe();

  /// Points the underlying probe was asked about.
  size_t asked() const { return answers_.size(); }

 private:
  struct Key {
    uint32_t x, y, z;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
      h ^= (h >> 29) + k.y * 0xBF58476D1CE4E5B9ull;
      h ^= (h >> 31) + k.z * 0x94D049BB133111EBull;
      return static_cast<size_t>(h ^ (h >> 32));
    }
  };
  AutoPlayBrain::DangerProbe probe_;
  std::unordered_map<Key, float, KeyHash> answers_;
};
