#pragma once
/// The renderer: each frame draws every enabled camera in depth order (opaque front to back, then blob shadows
/// and transparent things back to front), then the overlays (interface canvases). Does nothing without GL.
#include <functional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace eng {

/// Something drawn over the cameras in screen pixels (the interface). Registered with the render system.
class RenderOverlay {
 public:
  virtual ~RenderOverlay() = default;
  /// Draws in pixel space of a `width`×`height` target (origin bottom-left).
  virtual void DrawOverlay(int width, int height) = 0;
};

class RenderSystem : public EngineSystem {
 public:
  RenderSystem();
  ~RenderSystem() override;
  /// The render system of the current engine, or nullptr.
  static RenderSystem* Instance();

  void Render() override;
  int order() const override { return 100; }

  void AddOverlay(RenderOverlay* o);
  void RemoveOverlay(RenderOverlay* o);

  /// Renderers `cam` would draw this frame, in draw order (for tests and tools; no GL needed).
  std::vector<Renderer*> Collect(const Camera& cam) const;
  /// Draws one camera now. GL only.
  void RenderCamera(Camera& cam);
  int drawnRenderers() const { return drawn_; }

  /// Called each drawn frame after the cameras and before the overlays (empty: none). A window backend drawing
  /// the cameras into a multisampled or scaled frame target resolves it into its output here and points the main
  /// framebuffer at the output, so the interface (already smoothed) is drawn once per pixel at the screen's size.
  static void SetAfterCameras(std::function<void()> fn);

 private:
  std::vector<RenderOverlay*> overlays_;
  int drawn_ = 0;
};

/// Writes RGBA8 rows (bottom row first) as a PNG, flipping to top-first; false with a logged reason on failure.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgbaBottomUp);

}  // namespace eng
