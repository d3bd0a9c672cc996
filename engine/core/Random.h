#pragma once
/// The engine's seedable random generator (xoshiro256**), identical on every platform.
#include <cstdint>

#include "engine/core/Math.h"

namespace eng {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { InitState(seed); }
  void InitState(uint64_t seed);
  uint64_t NextU64();
  /// Integer in [min, max); min when max <= min.
  int Range(int min, int max);
  /// Float in [min, max] (inclusive); order of the bounds does not matter.
  float Range(float min, float max);
  /// Float in [0, 1].
  float value();
  /// Uniform point inside the unit sphere.
  Vec3 insideUnitSphere();
  Vec2 insideUnitCircle();
  Vec3 onUnitSphere();

  /// The current engine's generator.
  static Random& Global();
  static int RangeInt(int min, int max) { return Global().Range(min, max); }
  static float RangeFloat(float min, float max) { return Global().Range(min, max); }

 private:
  uint64_t s_[4];
};

}  // namespace eng
