#pragma once
/// Sits on match-interface objects: hides its object on its first frame when the switch "DisableMatchUI" is on
/// (clean captures of a match).
#include "engine/core/Component.h"

class ToggleMatchUI : public eng::Component {
 public:
  void Start() override;
};
