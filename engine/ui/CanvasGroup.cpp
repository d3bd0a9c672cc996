/*
 * Combines the enabled groups from an object up to its root: alphas multiply, so two at 0.5 give
 * 0.25, and one false flag anywhere wins.
 */
#include "engine/ui/CanvasGroup.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace eng {

CanvasGroup::State CanvasGroup::Resolve(const Transform* t) {
  State s;
  for (; t; t = t->parent())
    for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      s.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
      s.interactable = s.interactable && g->interactable;
      s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
    }
  return s;
}

}  // namespace eng
