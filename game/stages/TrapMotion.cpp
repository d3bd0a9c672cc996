/*
 * Poses a moving trap part each frame from the rest pose taken in Start plus an offset computed
 * from accumulated time, so rounding errors don't pile up in the transform.
 */
#include "game/stages/TrapMotion.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"

void TrapMotion::Start() {
  restPos_ = transform()->localPosition();
  restRot_ = transform()->localRotation();
  time_ = phase;
}

float TrapMotion::LiftAt(float t, float period) {
  if (period <= 0.0f) return 0.0f;
  // The second fmod brings negative times into range: t = -0.5 with period 2 gives 1.5, so u =
  // 0.75.
  const float u = std::fmod(std::fmod(t, period) + period, period) / period;
  // Rises slowly for half the cycle, hangs, slams down in a tenth of it, rests.
  if (u < 0.5f) {
    const float k = u / 0.5f;
    return k * k * (3.0f - 2.0f * k);
  }
  if (u < 0.65f) return 1.0f;
  if (u < 0.75f) {
    const float k = (u - 0.65f) / 0.1f;
    // Squaring k makes the fall accelerate: halfway through, the lift is still 0.75.
    return 1.0f - k * k;
  }
  return 0.0f;
}

void TrapMotion::Update() {
  time_ += eng::Time::deltaTime();
  const eng::Vec3 ax = eng::SafeNormalize(axis);
  switch (kind) {
    case TrapMotionKind::Spin:
      transform()->SetLocalRotation(restRot_ * eng::AngleAxis(std::fmod(speed * time_, 360.0f), ax));
      break;
    case TrapMotionKind::Swing: {
      const float a = period > 0.0f ? amplitude * std::sin(2.0f * eng::kPi * time_ / period) : 0.0f;
      transform()->SetLocalRotation(restRot_ * eng::AngleAxis(a, ax));
      break;
    }
    case TrapMotionKind::Chop:
      transform()->SetLocalRotation(restRot_ * eng::AngleAxis(amplitude * LiftAt(time_, period), ax));
      break;
    case TrapMotionKind::Slam:
      // Unlike the turns, this offset ignores restRot_, so it runs along the parent's axes.
      transform()->SetLocalPosition(restPos_ + ax * (amplitude * LiftAt(time_, period)));
      break;
  }
}
