/*
 * Grows and fades a ring: Reset fixes its full radius and schedules its destruction, and Update
 * maps the timer's ratio through the curve to scale and alpha.
 */
#include "game/stages/ShockWave.h"

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/render/SpriteRenderer.h"
#include "game/characters/PlayerState.h"
#include "game/core/Timer.h"

void ShockWave::Reset(float size, PlayerState* player) {
  state = player;
  eng::Destroy(gameObject(), shockWaveDuration);
  Rad = shockWaveSize + shockWaveSizeIncrement * size;
  if (timer) timer->Reset(shockWaveDuration, 0.0f, false);
}

void ShockWave::Update() {
  const float r = timer ? timer->Ratio() : 0.0f;
  const float c = ShockCurve ? ShockCurve(r) : r;
  // With the default curve, ratio 0.5 gives c = 0.75, a scale of 1.5 * Rad.
  transform()->SetLocalScale(eng::Vec3(c * Rad * 2.0f));
  if (sr) {
    eng::Color clear = color;
    clear.a = 0.0f;
    sr->color = eng::Color::Lerp(color, clear, c);
  }
}
