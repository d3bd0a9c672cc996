#pragma once
/// An on/off control: a click flips isOn, shows or hides its check graphic and raises onValueChanged.
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"

namespace eng {

class Toggle : public Component, public IPointerClickHandler {
 public:
  Event<bool> onValueChanged;
  bool interactable = true;
  /// Shown while on (its object is switched on and off).
  Ref<GameObject> checkmark;

  bool isOn() const { return isOn_; }
  /// Raises onValueChanged when the value changes.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  bool IsInteractable() const;
  void OnPointerClick(PointerEventData& e) override;

 private:
  void Refresh();
  bool isOn_ = false;
};

}  // namespace eng
