/*
 * Keeps an on/off state that a click flips when the control and its canvas groups allow it.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"

namespace eng {

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  isOn_ = on;
  // The graphic is updated before the event, so handlers see the new state everywhere.
  Refresh();
  onValueChanged.Raise(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  Refresh();
}

void Toggle::Refresh() {
  if (GameObject* c = checkmark.get()) c->SetActive(isOn_);
}

bool Toggle::IsInteractable() const { return interactable && CanvasGroup::Resolve(transform()).interactable; }

void Toggle::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) SetIsOn(!isOn_);
}

}  // namespace eng
