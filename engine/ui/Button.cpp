#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"

namespace eng {

void Button::Awake() {
  if (!targetGraphic) targetGraphic = gameObject()->GetComponent<Graphic>();
}

bool Button::IsInteractable() const { return interactable && CanvasGroup::Resolve(transform()).interactable; }

Color Button::CurrentTint() const {
  if (!IsInteractable()) return disabledColor;
  return pressed_ ? pressedColor : normalColor;
}

void Button::LateUpdate() {
  // A graphic added after the button is picked up here.
  if (!targetGraphic) targetGraphic = gameObject()->GetComponent<Graphic>();
  Graphic* g = targetGraphic.get();
  if (!g) return;
  const Color t = CurrentTint();
  const bool tint = t != normalColor;
  // While untinted the graphic's own colour is the base (game code may change it); tints multiply that base.
  if (!tinted_) baseColor_ = g->color;
  if (tint)
    g->color = Color(baseColor_.r * t.r, baseColor_.g * t.g, baseColor_.b * t.b, baseColor_.a * t.a);
  else if (tinted_)
    g->color = baseColor_;
  tinted_ = tint;
}

void Button::OnPointerDown(PointerEventData&) { pressed_ = IsInteractable(); }
void Button::OnPointerUp(PointerEventData&) { pressed_ = false; }
void Button::OnPointerClick(PointerEventData&) {
  if (IsInteractable() && isActiveAndEnabled()) onClick.Raise();
}

}  // namespace eng
