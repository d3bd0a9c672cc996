#pragma once
/// A touch surface: turns the interface pointer events it receives into TouchDown / TouchPosition / TouchUp,
/// each carrying the pointer's screen position in pixels.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/ui/PointerEvents.h"

class UITouchTracker : public eng::Component,
                       public eng::IPointerDownHandler,
                       public eng::IDragHandler,
                       public eng::IPointerUpHandler {
 public:
  /// A pointer went down on the surface.
  eng::Event<eng::Vec2> TouchDown;
  /// A drag step of a pointer that went down on the surface.
  eng::Event<eng::Vec2> TouchPosition;
  /// The pointer that went down on the surface went up.
  eng::Event<eng::Vec2> TouchUp;

  void OnPointerDown(eng::PointerEventData& e) override;
  void OnDrag(eng::PointerEventData& e) override;
  void OnPointerUp(eng::PointerEventData& e) override;
};
