/*
 * Computes where an interface element lies on screen. Layout climbs through the parent
 * RectTransforms to the root, then on the way back turns anchors, pivot and sizes into a local
 * rect and a map to pixels; rect(), screenMap() and worldRect() return parts of that. Layout
 * results are not stored, so changed fields take effect on the next call. Only component lookups
 * are cached, and counters of canvases and elements made or gone tell when to repeat them.
 */
#include "engine/ui/RectTransform.h"

#include <atomic>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"

namespace eng {

namespace {
std::atomic<uint64_t> gRectTransformLifeEvents{0};
}  // namespace

// Creation and destruction both count up, so destroying one element and making another still
// changes the number, even if the new one reuses the old address.
RectTransform::RectTransform() { gRectTransformLifeEvents.fetch_add(1, std::memory_order_relaxed); }
RectTransform::~RectTransform() { gRectTransformLifeEvents.fetch_add(1, std::memory_order_relaxed); }
uint64_t RectTransform::lifeEvents() { return gRectTransformLifeEvents.load(std::memory_order_relaxed); }

const Canvas* RectTransform::OwnCanvas() const {
  Lookups& k = lookups_;
  const uint64_t events = Canvas::lifeEvents();
  // No canvas made or gone since: the one found is still alive, and GetComponent would find it again unless it
  // is being destroyed (a canvas found missing stays missing).
  if (k.canvasEvents != events || (k.canvas && k.canvas->destroyed_)) {
    k.canvas = gameObject()->GetComponent<Canvas>();
    // Stored for a null result too, so objects without a canvas also skip the lookup.
    k.canvasEvents = events;
  }
  return k.canvas;
}

const RectTransform* RectTransform::ParentRect(const Transform* parent) const {
  if (!parent) return nullptr;
  Lookups& k = lookups_;
  const uint64_t events = lifeEvents();
  // The parent is compared as well, because moving an element under another parent makes and
  // destroys nothing and leaves the counter as it was.
  if (k.rectEvents != events || k.parent != parent || (k.parentRect && k.parentRect->destroyed_)) {
    k.parentRect = parent->gameObject()->GetComponent<RectTransform>();
    k.parent = parent;
    k.rectEvents = events;
  }
  return k.parentRect;
}

void RectTransform::Layout(ScreenMap& map, Rect& local) const {
  const Transform* parent = transform()->parent();
  const RectTransform* prt = ParentRect(parent);
  const Canvas* own = OwnCanvas();
  // An element with a canvas that is not a root canvas is laid out like any other child.
  const bool root = !prt || (own && own->isRootCanvas());
  const Vec3 ls = transform()->localScale();
  if (root) {
    // A root canvas (or an element with no interface parent) covers the canvas area: the safe area, scaled.
    const Rect area = own ? own->pixelArea() : Rect{0, 0, float(Screen::width()), float(Screen::height())};
    const float s = own ? own->scaleFactor() : 1.0f;
    // A 1920x1080 area at scale 2 gives 960x540 canvas units. Anchors, sizeDelta and localScale
    // play no part for a root.
    const Vec2 size(area.width / s, area.height / s);
    map.offset = area.min() + pivot * Vec2(area.width, area.height);
    map.scale = Vec2(s);
    local = Rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    return;
  }
  ScreenMap pm;
  Rect pr;
  prt->Layout(pm, pr);
  const Vec2 aMin = pr.min() + anchorMin * Vec2(pr.width, pr.height);
  const Vec2 aMax = pr.min() + anchorMax * Vec2(pr.width, pr.height);
  // With equal anchors the size is just sizeDelta. Stretched from 0 to 1 in a parent 400 wide, a
  // sizeDelta.x of -20 gives 380.
  const Vec2 size = aMax - aMin + sizeDelta;
  const Vec2 pivotPos = aMin + (aMax - aMin) * pivot + anchoredPosition;
  // The offset uses the parent's scale alone, so the element's own scale grows or shrinks it
  // around its pivot.
  map.offset = pm.offset + pm.scale * pivotPos;
  map.scale = pm.scale * Vec2(ls.x, ls.y);
  local = Rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Rect RectTransform::rect() const {
  ScreenMap m;
  Rect r;
  Layout(m, r);
  return r;
}

RectTransform::ScreenMap RectTransform::screenMap() const {
  ScreenMap m;
  Rect r;
  Layout(m, r);
  return m;
}

Rect RectTransform::worldRect() const {
  ScreenMap m;
  Rect r;
  Layout(m, r);
  Vec2 a = m.offset + m.scale * r.min(), b = m.offset + m.scale * r.max();
  // A negative scale swaps the corners; sorting them keeps width and height from going negative.
  const Vec2 lo = glm::min(a, b), hi = glm::max(a, b);
  return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Canvas* RectTransform::canvas() const {
  Canvas* found = nullptr;
  // The walk does not stop at the first canvas, so the topmost one wins over nested ones.
  for (const Transform* t = transform(); t; t = t->parent())
    if (Canvas* c = t->gameObject()->GetComponent<Canvas>()) found = c;
  return found;
}

void RectTransform::Stretch() {
  anchorMin = Vec2(0);
  anchorMax = Vec2(1);
  sizeDelta = Vec2(0);
  anchoredPosition = Vec2(0);
}

void RectTransform::Set(const Vec2& anchor, const Vec2& pv, const Vec2& position, const Vec2& size) {
  anchorMin = anchorMax = anchor;
  pivot = pv;
  anchoredPosition = position;
  sizeDelta = size;
}

void RectTransform::SetScreenPosition(const Vec2& screen) {
  const ScreenMap m = screenMap();
  if (m.scale.x == 0 || m.scale.y == 0) return;
  // The pivot maps to m.offset; shift the anchored position by the screen difference in parent units.
  const Vec3 ls = transform()->localScale();
  // For a child, m.scale includes its own scale, which must be divided out: 4 with a localScale of
  // 2 leaves 2, so 10 pixels become 5 units.
  const Vec2 parentScale = m.scale / Vec2(ls.x == 0 ? 1 : ls.x, ls.y == 0 ? 1 : ls.y);
  anchoredPosition += (screen - m.offset) / parentScale;
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rt, const Vec2& screen, const Camera*, Vec2& local) {
  const RectTransform::ScreenMap m = rt.screenMap();
  // A scale near zero cannot be inverted; local is still written, so the caller gets a defined
  // value.
  if (std::fabs(m.scale.x) < 1e-9f || std::fabs(m.scale.y) < 1e-9f) {
    local = Vec2(0);
    return false;
  }
  local = (screen - m.offset) / m.scale;
  return true;
}

bool RectangleContainsScreenPoint(const RectTransform& rt, const Vec2& screen, const Camera*) {
  return rt.worldRect().Contains(screen);
}

}  // namespace eng
