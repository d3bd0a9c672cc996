#pragma once
/// Pointer event data and the handler interfaces a component implements to receive interface pointer events
/// (touches and the mouse), delivered by the EventSystem to the first handler up from the widget hit.
#include "engine/core/Math.h"

namespace eng {

class GameObject;

struct PointerEventData {
  int pointerId = 0;    // finger id, or -1 for the mouse
  Vec2 position{0, 0};  // screen pixels, origin bottom-left
  Vec2 delta{0, 0};     // since the previous event of this pointer
  Vec2 pressPosition{0, 0};
  GameObject* pointerPress = nullptr;  // object that received the press
  bool dragging = false;
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
/// Press and release over the same object.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};

}  // namespace eng
