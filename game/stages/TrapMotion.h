#pragma once
/// The looping motion of a trap's moving part (a spinning blade, a swinging hammer, a chopping knife, a slamming
/// press, a sweeping laser), in scaled game time so that slow motion and pause hold it too.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

enum class TrapMotionKind : std::int32_t {
  /// Turns about `axis` at `speed` degrees per second.
  Spin = 0,
  /// Swings about `axis` by ±`amplitude` degrees, one full swing per `period`.
  Swing = 1,
  /// Lifts slowly about `axis` by `amplitude` degrees, holds, then slams back, once per `period`.
  Chop = 2,
  /// Like Chop, but moves along `axis` by `amplitude` units (presses).
  Slam = 3,
};

class TrapMotion : public eng::Component {
 public:
  TrapMotionKind kind = TrapMotionKind::Spin;
  /// Local axis of the turn or the move.
  eng::Vec3 axis{0.0f, 1.0f, 0.0f};
  /// Degrees per second (Spin).
  float speed = 90.0f;
  /// Degrees (Swing, Chop) or units (Slam).
  float amplitude = 45.0f;
  /// Seconds per cycle (Swing, Chop, Slam).
  float period = 2.0f;
  /// Seconds into the cycle at start.
  float phase = 0.0f;

  void Start() override;
  void Update() override;

  /// How far a Chop or Slam is lifted (0 down, 1 up) at `t` seconds into a cycle of `period`.
  static float LiftAt(float t, float period);

 private:
  eng::Vec3 restPos_{0.0f};
  eng::Quat restRot_{1.0f, 0.0f, 0.0f, 0.0f};
  float time_ = 0.0f;
};
