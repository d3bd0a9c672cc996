#pragma once
/// Layout of an interface element inside its parent's rectangle: anchors, pivot, anchored position and size
/// delta in canvas units, mapped to screen pixels (origin bottom-left) through the root canvas.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Screen.h"

namespace eng {

class Canvas;
class Camera;

class RectTransform : public Component {
 public:
  RectTransform();
  ~RectTransform() override;
  /// Counts every interface element made and every one gone, in this process (see Canvas::lifeEvents).
  static uint64_t lifeEvents();

  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};

  /// Maps local points (canvas units, origin at the pivot) to screen pixels: screen = offset + scale · local.
  struct ScreenMap {
    Vec2 offset{0, 0};
    Vec2 scale{1, 1};
  };

  /// This element's rectangle in its own space (origin at the pivot), canvas units.
  Rect rect() const;
  /// This element's rectangle in screen pixels.
  Rect worldRect() const;
  ScreenMap screenMap() const;
  /// The root canvas above (or on) this element, or nullptr.
  Canvas* canvas() const;

  /// Sets anchors to the full parent rect with no margins.
  void Stretch();
  /// Convenience for the common fixed-anchor case.
  void Set(const Vec2& anchor, const Vec2& pivot, const Vec2& position, const Vec2& size);
  /// Moves the element so its pivot lands on a screen point.
  void SetScreenPosition(const Vec2& screen);

 private:
  void Layout(ScreenMap& map, Rect& local) const;
  /// What Layout looks up on every call: the canvas on this element's object and the interface element of its
  /// parent, as GetComponent finds them. Kept while no canvas (for `canvas`) or interface element (for
  /// `parentRect`) was made or destroyed anywhere, the parent is the same and neither one found is being
  /// destroyed; anything else looks them up again.
  struct Lookups {
    uint64_t canvasEvents = ~uint64_t{0}, rectEvents = ~uint64_t{0};
    const Transform* parent = nullptr;
    const Canvas* canvas = nullptr;
    const RectTransform* parentRect = nullptr;
  };
  const Canvas* OwnCanvas() const;
  const RectTransform* ParentRect(const Transform* parent) const;
  mutable Lookups lookups_;
};

/// Converts a screen point into `rt`'s local space (origin at its pivot, canvas units). The camera is for
/// camera-space canvases and may be null for overlay canvases. False when the rect has no area on screen.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rt, const Vec2& screen, const Camera* camera, Vec2& local);
/// True when the screen point lies inside the element's rectangle.
bool RectangleContainsScreenPoint(const RectTransform& rt, const Vec2& screen, const Camera* camera = nullptr);

}  // namespace eng
