#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"

namespace eng {

RectTransform* Graphic::rectTransform() {
  RectTransform* rt = gameObject()->GetComponent<RectTransform>();
  return rt ? rt : gameObject()->AddComponent<RectTransform>();
}

}  // namespace eng
