#pragma once
/// The screen's aspect-ratio class, and the render resolution at the full or half screen size.
#include <cstdint>

#include "engine/core/Component.h"

enum class AspectRatio : int32_t { _19_5x9 = 0, _16x9 = 1, _5x3 = 2, _16x10 = 3, _3x2 = 4, _4x3 = 5 };

/// Kept with the aspect-ratio classes; it holds nothing.
struct AspectForRes {};

class ResolutionManager : public eng::Component {
 public:
  /// The class of the current screen (only _19_5x9, _16x9 and _4x3 come out of a screen).
  static AspectRatio CurrentAspectRatio();
  /// The class of a `width`×`height` screen.
  static AspectRatio AspectRatioOf(int width, int height);
  static void SetFullRes();
  static void SetHalfRes();
};
