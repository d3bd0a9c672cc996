#pragma once
/// Root of an interface layer drawn over the cameras: scales a reference resolution to the screen (matching
/// width, height or a blend) and keeps its content inside the safe area.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Screen.h"

namespace eng {

class Camera;

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class Canvas : public Component {
 public:
  CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  Vec2 referenceResolution{720, 1280};
  /// 0 matches width, 1 matches height, in between blends logarithmically.
  float matchWidthOrHeight = 0.5f;
  /// Scale used in ConstantPixelSize mode.
  float constantScale = 1.0f;
  /// Higher orders draw on top and are hit first.
  int sortingOrder = 0;
  bool fitSafeArea = true;
  /// For camera-space canvases: the camera given to conversions (drawn as an overlay all the same).
  Camera* worldCamera = nullptr;

  void OnEnable() override;
  void OnDisable() override;
  /// Enabled root canvases, sorted by sortingOrder (stable in creation order).
  static std::vector<Canvas*> rootCanvases();
  bool isRootCanvas() const;
  /// Canvas units → pixels.
  float scaleFactor() const;
  /// Pixel rectangle the canvas covers.
  Rect pixelArea() const;
  /// The scale factor for a screen size, reference resolution and match (pure, for layout code and tests).
  static float ComputeScale(const Vec2& screen, const Vec2& reference, float match);
};

}  // namespace eng
