/*
 * Keeps one process-wide list of the enabled graphics: OnEnable adds to it, and both OnDisable and
 * the destructor remove from it, so no pointer to a destroyed graphic stays behind.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace eng {

namespace {
std::vector<Graphic*>& Enabled() {
  static std::vector<Graphic*> graphics;
  return graphics;
}
void Forget(Graphic* g) {
  auto& all = Enabled();
  const auto it = std::find(all.begin(), all.end(), g);
  if (it == all.end()) return;
  // Order does not matter: the last one takes the place.
  *it = all.back();
  all.pop_back();
}
}  // namespace

const std::vector<Graphic*>& Graphic::enabledGraphics() { return Enabled(); }

void Graphic::OnEnable() {
  auto& all = Enabled();
  // The search keeps a repeated OnEnable from listing a graphic twice, as Forget removes one
  // entry.
  if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
}

void Graphic::OnDisable() { Forget(this); }

Graphic::~Graphic() { Forget(this); }

RectTransform* Graphic::rectTransform() {
  RectTransform* rt = gameObject()->GetComponent<RectTransform>();
  return rt ? rt : gameObject()->AddComponent<RectTransform>();
}

}  // namespace eng
