#pragma once
/// Turns its object to look at `player` every frame, after all other per-frame updates.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

class Billboard : public eng::Component {
 public:
  /// What the object looks at.
  eng::Ref<eng::GameObject> player;

  void LateUpdate() override;
};
