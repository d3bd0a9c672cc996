/*
 * Turns the safe area's pixels into anchor fractions of the screen, and remembers the last fitted
 * values so that Update does the work only after a change.
 */
#include "game/screens/IphoneCanvasFixer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

void IphoneCanvasFixer::Awake() {
  rect = gameObject()->GetComponent<eng::RectTransform>();
  Fit(eng::Screen::safeArea(), eng::Screen::width(), eng::Screen::height());
}

void IphoneCanvasFixer::Update() {
  const eng::Rect safe = eng::Screen::safeArea();
  if (safe == fittedSafe_ && eng::Screen::width() == fittedW_ && eng::Screen::height() == fittedH_) return;
  Fit(safe, eng::Screen::width(), eng::Screen::height());
}

void IphoneCanvasFixer::Fit(const eng::Rect& safe, int screenW, int screenH) {
  // Recorded before the null check, so a panel without a RectTransform does not refit every frame.
  fittedSafe_ = safe;
  fittedW_ = screenW;
  fittedH_ = screenH;
  if (!rect) return;
  const float w = static_cast<float>(std::max(screenW, 1)), h = static_cast<float>(std::max(screenH, 1));
  // On a 1000×2000 screen, a safe area from y 100 with height 1800 gives vertical anchors 0.05 and
  // 0.95.
  eng::Vec2 mn(safe.x / w, safe.y / h);
  eng::Vec2 mx((safe.x + safe.width) / w, (safe.y + safe.height) / h);
  if (mn.x <= 0) mn.x = 0;
  if (mn.y <= 0) mn.y = 0;
  if (mx.x > 1) mx.x = 1;
  if (mx.y > 1) mx.y = 1;
  rect->anchorMin = mn;
  rect->anchorMax = mx;
}
