/*
 * Shows a mouth expression by shifting the mouth texture vertically; the constructor subscribes
 * Apply to `state`, so assigning a new `state` is all a caller does.
 */
#include "game/characters/MouthChanger.h"

#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

MouthChanger::MouthChanger() {
  // Changes only: Observable calls its subscribers on every new value.
  sub_ = state.Changes().Subscribe([this](const MouthState& s) { Apply(s); });
}

float MouthChanger::OffsetOf(MouthState s) {
  switch (s) {
    case MouthState::Closed:
      return 0.0f;
    case MouthState::Open:
      return 0.5f;
    case MouthState::Wide:
      return 0.25f;
  }
  // Reached only by a value outside the enum.
  return 0.0f;
}

void MouthChanger::Apply(MouthState s) {
  currentOffset = OffsetOf(s);
  if (eng::Renderer* r = render.get())
    if (r->sharedMaterial()) r->material()->SetTextureOffset("_MainTex", eng::Vec2(0, currentOffset));
}
