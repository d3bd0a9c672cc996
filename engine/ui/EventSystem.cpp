#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasPainter.h"
#include "engine/ui/Graphic.h"

namespace eng {
namespace {
EventSystem* gCurrent = nullptr;

/// The first component at or above `g` implementing handler interface I, and its object.
template <class I>
I* FindHandler(GameObject* g, GameObject** owner = nullptr) {
  for (Transform* t = g ? g->transform() : nullptr; t; t = t->parent()) {
    for (const auto& c : t->gameObject()->components())
      if (!c->destroyed_ && c->isActiveAndEnabled())
        if (auto* h = dynamic_cast<I*>(c.get())) {
          if (owner) *owner = t->gameObject();
          return h;
        }
  }
  return nullptr;
}

/// Hands `visit` the graphics under `screen` below `t` in drawing order, the same walk the painter makes (active
/// objects, enabled graphics, children in order), until it returns false; false once it did. The canvas groups
/// above a graphic are only looked at once it is a raycast target under the point: most graphics are not, and
/// their groups cannot change the answer.
template <class Visit>
bool VisitHits(Transform* t, const Vec2& screen, Canvas* canvas, Visit& visit) {
  GameObject* g = t->gameObject();
  if (!g->activeInHierarchy()) return true;
  for (const auto& c : g->components()) {
    if (c->destroyed_) continue;
    auto* gr = ComponentCast<Graphic>(c.get());
    if (!gr || !gr->enabled() || !gr->raycastTarget) continue;
    if (!gr->rectTransform()->worldRect().Contains(screen)) continue;
    if (!CanvasGroup::Resolve(t).blocksRaycasts) continue;
    if (!visit(RaycastResult{g, gr, canvas})) return false;
  }
  for (Transform* child : t->children())
    if (!VisitHits(child, screen, canvas, visit)) return false;
  return true;
}

GameObject* HandlerObject(GameObject* hit, bool click) {
  GameObject* owner = nullptr;
  if (click)
    FindHandler<IPointerClickHandler>(hit, &owner);
  else
    FindHandler<IDragHandler>(hit, &owner);
  return owner;
}
}  // namespace

EventSystem::EventSystem() : painter_(std::make_unique<CanvasPainter>()) { gCurrent = this; }

EventSystem::~EventSystem() {
  if (paintingFor_ && RenderSystem::Instance() == paintingFor_) paintingFor_->RemoveOverlay(painter_.get());
  if (gCurrent == this) gCurrent = nullptr;
}

EventSystem* EventSystem::current() { return gCurrent; }

EventSystem* EventSystem::Install(Engine& engine) {
  if (auto* es = engine.GetSystem<EventSystem>()) return es;
  return engine.AddOwnedSystem(std::make_unique<EventSystem>());
}

std::vector<RaycastResult> EventSystem::RaycastAll(const Vec2& screen) const {
  std::vector<RaycastResult> hits;
  auto keep = [&hits](const RaycastResult& r) {
    hits.push_back(r);
    return true;
  };
  for (Canvas* c : Canvas::rootCanvases()) VisitHits(c->transform(), screen, c, keep);
  // Drawn last is on top.
  std::reverse(hits.begin(), hits.end());
  return hits;
}

bool EventSystem::AnyRaycastHit(const Vec2& screen) const {
  // The enabled graphics instead of the whole interface (a graphic is enabled between its OnEnable and OnDisable,
  // which the engine calls as soon as it is active outside a scene's build). The walk from the root canvases
  // reaches one when it is active and a root canvas is at or above it, and hits it on the walk's own tests.
  std::vector<Canvas*> roots;
  bool rootsRead = false;
  for (Graphic* gr : Graphic::enabledGraphics()) {
    if (gr->destroyed_ || !gr->enabled() || !gr->raycastTarget) continue;
    GameObject* g = gr->gameObject();
    if (!g->activeInHierarchy()) continue;
    if (!gr->rectTransform()->worldRect().Contains(screen)) continue;
    const Transform* t = g->transform();
    if (!CanvasGroup::Resolve(t).blocksRaycasts) continue;
    if (!rootsRead) {
      roots = Canvas::rootCanvases();
      rootsRead = true;
    }
    for (const Transform* a = t; a; a = a->parent())
      for (const Canvas* c : roots)
        if (c->transform() == a) return true;
  }
  return false;
}

GameObject* EventSystem::RaycastTop(const Vec2& screen) const {
  const auto hits = RaycastAll(screen);
  return hits.empty() ? nullptr : hits.front().gameObject;
}

bool EventSystem::IsPointerOverGameObject() const {
  for (const auto& [id, pos] : positions_)
    if (AnyRaycastHit(pos)) return true;
  return false;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  auto it = positions_.find(pointerId);
  return it != positions_.end() && AnyRaycastHit(it->second);
}

void EventSystem::PointerDown(int id, const Vec2& pos) {
  positions_[id] = pos;
  PointerState& p = pointers_[id];
  p = PointerState{};
  p.down = true;
  p.data.pointerId = id;
  p.data.position = p.data.pressPosition = pos;
  GameObject* hit = RaycastTop(pos);
  GameObject* owner = nullptr;
  if (auto* h = FindHandler<IPointerDownHandler>(hit, &owner)) {
    p.press = owner;
    p.data.pointerPress = owner;
    h->OnPointerDown(p.data);
  }
  if (!p.press) {
    GameObject* o = nullptr;
    FindHandler<IPointerUpHandler>(hit, &o);
    p.press = o;
  }
  p.click = HandlerObject(hit, true);
  p.drag = HandlerObject(hit, false);
  // A press outside the selected widget unselects it (ends text editing).
  if (selected_.get() && p.click.get() != selected_.get()) selected_ = nullptr;
}

void EventSystem::PointerMove(int id, const Vec2& pos) {
  auto it = pointers_.find(id);
  const Vec2 prev = positions_.count(id) ? positions_[id] : pos;
  positions_[id] = pos;
  if (it == pointers_.end() || !it->second.down) return;
  PointerState& p = it->second;
  p.data.delta = pos - prev;
  p.data.position = pos;
  GameObject* dragObj = p.drag.get();
  if (!dragObj) return;
  if (!p.data.dragging && glm::length(pos - p.data.pressPosition) >= dragThreshold) {
    p.data.dragging = true;
    if (auto* h = FindHandler<IBeginDragHandler>(dragObj)) h->OnBeginDrag(p.data);
  }
  if (p.data.dragging)
    if (auto* h = FindHandler<IDragHandler>(dragObj)) h->OnDrag(p.data);
}

void EventSystem::PointerUp(int id, const Vec2& pos) {
  auto it = pointers_.find(id);
  if (it == pointers_.end() || !it->second.down) return;
  if (pos != it->second.data.position) PointerMove(id, pos);
  PointerState p = it->second;
  pointers_.erase(it);
  p.data.position = pos;
  if (GameObject* press = p.press.get())
    if (auto* h = FindHandler<IPointerUpHandler>(press)) h->OnPointerUp(p.data);
  if (GameObject* click = p.click.get())
    if (HandlerObject(RaycastTop(pos), true) == click)
      if (auto* h = FindHandler<IPointerClickHandler>(click)) h->OnPointerClick(p.data);
  if (p.data.dragging)
    if (GameObject* d = p.drag.get())
      if (auto* h = FindHandler<IEndDragHandler>(d)) h->OnEndDrag(p.data);
  // Fingers leave the screen; the mouse keeps a position.
  if (id != -1) positions_.erase(id);
}

void EventSystem::BeginFrame() {
  if (RenderSystem* rs = RenderSystem::Instance(); rs != paintingFor_) {
    if (rs) rs->AddOverlay(painter_.get());
    paintingFor_ = rs;
  }
  if (!Input::Instance()) return;
  const auto& touches = Input::touches();
  if (!touches.empty() || !mouseDown_) {
    for (const Touch& t : touches) {
      switch (t.phase) {
        case TouchPhase::Began:
          PointerDown(t.fingerId, t.position);
          break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
          PointerMove(t.fingerId, t.position);
          break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
          PointerUp(t.fingerId, t.position);
          break;
      }
    }
  }
  if (!touches.empty() && !mouseDown_) {
    // The mouse acting as finger 0 arrives as a touch; only track its position here.
    positions_[-1] = Input::mousePosition();
    return;
  }
  const Vec2 m = Input::mousePosition();
  if (Input::GetMouseButtonDown(0)) {
    mouseDown_ = true;
    PointerDown(-1, m);
  } else if (mouseDown_ && !Input::GetMouseButton(0)) {
    mouseDown_ = false;
    PointerUp(-1, m);
  } else {
    PointerMove(-1, m);
  }
}

}  // namespace eng
