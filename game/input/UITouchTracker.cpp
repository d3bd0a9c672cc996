/*
 * Relays interface pointer callbacks as events that carry just the screen position, skipping the
 * raise when nobody is subscribed.
 */
#include "game/input/UITouchTracker.h"

void UITouchTracker::OnPointerDown(eng::PointerEventData& e) {
  if (TouchDown.count() > 0) TouchDown.Raise(e.position);
}

void UITouchTracker::OnDrag(eng::PointerEventData& e) {
  if (TouchPosition.count() > 0) TouchPosition.Raise(e.position);
}

void UITouchTracker::OnPointerUp(eng::PointerEventData& e) {
  if (TouchUp.count() > 0) TouchUp.Raise(e.position);
}
