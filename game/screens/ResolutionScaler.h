#pragma once
/// Scales an interface element by the screen's aspect-ratio class, from an authored table.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/screens/ResolutionManager.h"

/// The scale of an element for one aspect-ratio class, in landscape and in portrait.
struct ScaleByAspectRatio {
  AspectRatio ratio = AspectRatio::_16x9;
  eng::Vec2 scale{1, 1};
  eng::Vec2 portraitScale{1, 1};
};

class ResolutionScaler : public eng::Component {
 public:
  std::vector<ScaleByAspectRatio> scalesByRatio;
  bool forceRatio = false;
  AspectRatio forcedRatio = AspectRatio::_16x9;
  bool isPortrait = false;

  void Start() override { Scale(); }
  void Scale();
};
