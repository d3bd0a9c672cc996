#pragma once
/// A ring that grows out of a character and fades: its size follows `ShockCurve` over `shockWaveDuration`, and
/// the CollisionManager pushes the characters it reaches away from its centre (its owner excepted).
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class SpriteRenderer;
}
class PlayerState;
class Timer;

class ShockWave : public eng::Component {
 public:
  /// Growth over the wave's life, 0 … 1 in, 0 … 1 out (an ease-out by default).
  std::function<float(float)> ShockCurve = [](float r) { return 1.0f - (1.0f - r) * (1.0f - r); };
  /// Radius of the wave at full growth.
  float Rad = 1.0f;
  /// The countdown of the wave's life.
  eng::Ref<Timer> timer;
  /// The ring's sprite.
  eng::Ref<eng::SpriteRenderer> sr;
  /// The ring's colour at its start.
  eng::Color color{1.0f, 1.0f, 1.0f, 1.0f};
  /// The owning character (never pushed by its own wave).
  eng::Ref<PlayerState> state;
  float shockWaveDuration = 0.5f;
  float shockWavePower = 5.0f;
  float shockWaveSizeIncrement = 1.0f;
  float shockWaveSize = 1.0f;

  /// Starts a wave of `size` for `player`; the wave's object is destroyed when it is over.
  void Reset(float size, PlayerState* player);
  void Update() override;
};
