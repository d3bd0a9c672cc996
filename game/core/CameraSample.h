#pragma once
/// Where a camera's forward ray meets the surfaces of some layers, read once per frame however many callers ask
/// (every guiding arrow of a match asks the same question each frame). The answer is kept for the frame it was read
/// in and for the exact question: the same living camera at the same position looking the same way, the same
/// reach and the same layers. Anything else reads the scene again.
#include <cstdint>
#include <optional>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class Camera;
}

class CameraSample {
 public:
  /// The nearest hit point of the ray from `cam` along its forward direction, up to `distance`, against colliders
  /// on `layerMask`; nullopt when it meets nothing.
  static std::optional<eng::Vec3> Forward(eng::Camera& cam, float distance, uint32_t layerMask);
  /// Rays actually cast so far in this process (for checking that repeated questions are answered from the cache).
  static int64_t cast();

 private:
  struct Entry {
    eng::Ref<eng::Camera> camera;
    int64_t frame = -1;
    eng::Vec3 origin{0}, direction{0};
    float distance = 0;
    uint32_t mask = 0;
    std::optional<eng::Vec3> point;
  };
  static Entry last_;
  static int64_t cast_;
};
