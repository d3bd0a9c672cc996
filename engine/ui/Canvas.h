#pragma once
/// Root of an interface layer drawn over the cameras: scales a reference resolution to the screen (matching
/// width, height or a blend) and keeps its content inside the safe area.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Screen.h"

namespace eng {

class Camera;

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class Canvas : public Component {
 public:
  Canvas();
  ~Canvas() override;
  /// Counts every canvas made and every canvas gone, in this process: while it reads the same, no object gained
  /// or lost a canvas, so a canvas found on an object (or found missing) is still the answer there.
  static uint64_t lifeEvents();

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

 private:
  /// The last scale worked out and exactly what it was worked out from (the interface asks many times a frame).
  struct ScaleMemo {
    float screenX = -1, screenY = -1, referenceX = -1, referenceY = -1, match = -1;
    float scale = 1.0f;
    bool valid = false;
  };
  mutable ScaleMemo scaleMemo_;
};

}  // namespace eng
