#pragma once
/// Routes touches and the mouse to interface widgets: finds the topmost widget under a pointer (canvas sorting
/// order, then hierarchy order), sends down/up/click/drag events to the first handler above it, answers
/// "is a pointer over the interface", and has the canvases drawn after the cameras.
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerEvents.h"

namespace eng {

class Canvas;
class CanvasPainter;
class Graphic;
class RenderSystem;

struct RaycastResult {
  GameObject* gameObject = nullptr;
  Graphic* graphic = nullptr;
  Canvas* canvas = nullptr;
};

class EventSystem : public EngineSystem {
 public:
  EventSystem();
  ~EventSystem() override;
  /// The event system of the current engine, or nullptr.
  static EventSystem* current();
  /// Adds an event system to `engine` unless it has one; returns it.
  static EventSystem* Install(Engine& engine);

  /// Reads this frame's touches and mouse from Input (after Input's own BeginFrame).
  void BeginFrame() override;
  int order() const override { return -90; }

  /// Widgets under a screen point that block pointers, topmost first.
  std::vector<RaycastResult> RaycastAll(const Vec2& screen) const;
  /// The topmost widget's object, or nullptr.
  GameObject* RaycastTop(const Vec2& screen) const;
  /// Whether RaycastAll(screen) would find anything (stops at the first graphic found).
  bool AnyRaycastHit(const Vec2& screen) const;
  /// True when the pointer (-1: the mouse; otherwise a finger id) is over a widget; with no argument any
  /// current pointer counts.
  bool IsPointerOverGameObject() const;
  bool IsPointerOverGameObject(int pointerId) const;

  GameObject* selected() const { return selected_.get(); }
  void SetSelected(GameObject* g) { selected_ = g; }

  /// Pointer input entry points (BeginFrame feeds them from Input; tests may call them directly).
  void PointerDown(int id, const Vec2& pos);
  void PointerMove(int id, const Vec2& pos);
  void PointerUp(int id, const Vec2& pos);
  /// Pixels a pressed pointer must travel before a drag begins.
  float dragThreshold = 8.0f;

 private:
  struct PointerState {
    PointerEventData data;
    Ref<GameObject> press, click, drag;
    bool down = false;
  };
  std::map<int, PointerState> pointers_;
  std::map<int, Vec2> positions_;
  Ref<GameObject> selected_;
  std::unique_ptr<CanvasPainter> painter_;
  RenderSystem* paintingFor_ = nullptr;
  bool mouseDown_ = false;
};

}  // namespace eng
