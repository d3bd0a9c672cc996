#pragma once
/// Fades and gates a whole interface subtree: alpha multiplies every graphic below, interactable switches
/// off the controls, blocksRaycasts lets pointers pass through.
#include "engine/core/Component.h"

namespace eng {

class CanvasGroup : public Component {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;

  /// The combined effect of every enabled group on `t` and above.
  struct State {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
  };
  static State Resolve(const Transform* t);
};

}  // namespace eng
