#pragma once
/// Draws the root canvases over the cameras: graphics in hierarchy order, faded by canvas groups, batched by
/// texture. Registered with the render system by the EventSystem.
#include <functional>

#include "engine/render/QuadBatch.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/CanvasGroup.h"

namespace eng {

class Canvas;
class Graphic;

class CanvasPainter : public RenderOverlay {
 public:
  CanvasPainter();
  void DrawOverlay(int width, int height) override;
  /// Visits the canvas's enabled graphics in draw order with their combined group state.
  static void ForEachGraphic(Canvas& canvas, const std::function<void(Graphic&, const CanvasGroup::State&)>& fn);

 private:
  std::shared_ptr<Material> material_;
  QuadBatch batch_;
};

}  // namespace eng
