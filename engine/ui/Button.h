#pragma once
/// A pressable control: tints its target graphic while pressed or disabled and raises onClick on release over it.
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"

namespace eng {

class Button : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
 public:
  Event<> onClick;
  bool interactable = true;
  /// Graphic tinted by the press state (the object's own graphic when unset).
  Ref<Graphic> targetGraphic;
  Color normalColor = Color(1, 1, 1, 1);
  Color pressedColor = Color(0.78f, 0.78f, 0.78f, 1);
  Color disabledColor = Color(0.78f, 0.78f, 0.78f, 0.5f);

  void Awake() override;
  void LateUpdate() override;
  /// Interactable itself and inside groups that allow interaction.
  bool IsInteractable() const;
  bool pressed() const { return pressed_; }
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerClick(PointerEventData& e) override;
  /// Current tint multiplier for the target graphic.
  Color CurrentTint() const;

 private:
  bool pressed_ = false;
  Color baseColor_ = Color(1, 1, 1, 1);
  bool tinted_ = false;
};

}  // namespace eng
