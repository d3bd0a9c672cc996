/*
 * Tracks enabled canvases and works out how canvas units map to pixels. OnEnable and OnDisable
 * maintain a registry of raw pointers, from which rootCanvases picks and orders the layers to
 * draw. scaleFactor feeds the screen size and reference resolution to ComputeScale and remembers
 * the last answer.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace eng {
namespace {
std::vector<Canvas*>& Registry() {
  static std::vector<Canvas*> all;
  return all;
}
// Atomic so that concurrent construction and destruction lose no counts; relaxed order suffices
// because the number guards no other data.
std::atomic<uint64_t> gCanvasLifeEvents{0};
}  // namespace

Canvas::Canvas() { gCanvasLifeEvents.fetch_add(1, std::memory_order_relaxed); }
Canvas::~Canvas() { gCanvasLifeEvents.fetch_add(1, std::memory_order_relaxed); }
uint64_t Canvas::lifeEvents() { return gCanvasLifeEvents.load(std::memory_order_relaxed); }

void Canvas::OnEnable() {
  // The search keeps a canvas from being listed twice, which would draw it twice.
  if (std::find(Registry().begin(), Registry().end(), this) == Registry().end()) Registry().push_back(this);
}
void Canvas::OnDisable() {
  Registry().erase(std::remove(Registry().begin(), Registry().end(), this), Registry().end());
}

std::vector<Canvas*> Canvas::rootCanvases() {
  std::vector<Canvas*> out;
  for (Canvas* c : Registry())
    if (c->isRootCanvas() && c->isActiveAndEnabled()) out.push_back(c);
  // Stability keeps canvases with equal sortingOrder in the order they were enabled.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

// Starts at the parent, so the canvas does not find itself; a disabled canvas above still makes
// this one nested.
bool Canvas::isRootCanvas() const {
  for (const Transform* t = transform()->parent(); t; t = t->parent())
    if (t->gameObject()->GetComponent<Canvas>()) return false;
  return true;
}

float Canvas::ComputeScale(const Vec2& screen, const Vec2& reference, float match) {
  if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
  // Blending logarithms gives a geometric mean: reference 720x1280 on a 1440x1280 screen has
  // ratios 2 and 1, so match 0.5 yields about 1.41.
  const float lw = std::log2(screen.x / reference.x), lh = std::log2(screen.y / reference.y);
  return std::exp2(lw + (lh - lw) * Clamp01(match));
}

Rect Canvas::pixelArea() const {
  if (fitSafeArea) return Screen::safeArea();
  return Rect{0, 0, float(Screen::width()), float(Screen::height())};
}

float Canvas::scaleFactor() const {
  if (scaleMode == CanvasScaleMode::ConstantPixelSize) return constantScale > 0 ? constantScale : 1.0f;
  const Vec2 screen(Screen::width(), Screen::height());
  // The same inputs bit for bit give the same scale: ComputeScale reads nothing else.
  const float key[5] = {screen.x, screen.y, referenceResolution.x, referenceResolution.y, matchWidthOrHeight};
  ScaleMemo& m = scaleMemo_;
  const float held[5] = {m.screenX, m.screenY, m.referenceX, m.referenceY, m.match};
  // Each input that ComputeScale reads must be in the key, or a change to it would return a stale
  // scale.
  if (m.valid && std::memcmp(key, held, sizeof key) == 0) return m.scale;
  m.scale = ComputeScale(screen, referenceResolution, matchWidthOrHeight);
  m.screenX = key[0];
  m.screenY = key[1];
  m.referenceX = key[2];
  m.referenceY = key[3];
  m.match = key[4];
  m.valid = true;
  return m.scale;
}

}  // namespace eng
