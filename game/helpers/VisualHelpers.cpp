/*
 * Drives sprite visibility, mask offset and image colour from game time or authored values.
 * Blinker counts intervals with a Timer on its own object and measures the whole blink against the
 * clock. scrollUV follows one of two paths: continuous offsets from Update when tiling, or a
 * routine of timed passes begun in Start.
 */
#include "game/helpers/VisualHelpers.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "game/core/Timer.h"

void Blinker::Awake() {
  sr = gameObject()->GetComponent<eng::SpriteRenderer>();
  timer = gameObject()->GetComponent<Timer>();
  // A Timer already on the object is reused, and StartBlink resets it.
  if (!timer) timer = gameObject()->AddComponent<Timer>();
}

void Blinker::StartBlink(float interval, float duration) {
  if (interval > 0) blinkInterval = interval;
  if (duration > 0) blinkDuration = duration;
  startBlinkTime = eng::Time::time();
  blinking = true;
  if (sr) sr->SetEnabled(false);
  // The first toggle comes one interval after the start.
  if (timer) timer->Reset(blinkInterval, 0.0f, false);
}

void Blinker::Update() {
  if (!blinking) return;
  if (timer && timer->Ratio() >= 1.0f) {
    if (sr) sr->SetEnabled(!sr->enabled());
    timer->Reset(blinkInterval, 0.0f, false);
  }
  // Checked after the toggle, so the sprite ends visible whichever half of the blink it was in.
  if (eng::Time::time() - startBlinkTime >= blinkDuration) {
    blinking = false;
    if (sr) sr->SetEnabled(true);
  }
}

void scrollUV::SetOffset(const eng::Vec2& o) {
  auto* r = gameObject()->GetComponent<eng::Renderer>();
  if (!r) return;
  if (auto m = r->material()) m->SetTextureOffset(kProperty, o);
}

void scrollUV::Start() {
  if (!isTiling) StartRoutine(Passes());
}

void scrollUV::Update() {
  if (!isTiling) return;
  // The offset comes from absolute time, so belts with equal speeds stay aligned whenever they
  // were created.
  const float t = eng::Time::time();
  SetOffset({t * ScrollU, t * ScrollV});
}

eng::Routine scrollUV::Passes() {
  for (;;) {
    float elapsed = 0;
    // The body runs at least once: a duration of 0 jumps straight to the end point, and the
    // NextFrame wait keeps the endless outer loop from blocking the frame. With a duration of 2,
    // 0.5 seconds in gives k = 0.25.
    do {
      elapsed += eng::Time::deltaTime();
      const float k = duration > 0 ? std::min(elapsed / duration, 1.0f) : 1.0f;
      SetOffset(uvStartingPoint + (uvEndPoint - uvStartingPoint) * k);
      co_await eng::NextFrame{};
    } while (elapsed < duration);
    co_await eng::WaitForSeconds{timeBetweenScrolls};
  }
}

void TitleScreenColorChanger::Start() {
  auto* img = gameObject()->GetComponent<eng::Image>();
  if (!img || colors.empty()) return;
  // A copy, so the authored list keeps its own alpha.
  eng::Color c = colors.front();
  c.a = 1.0f;
  img->color = c;
}
