#pragma once
/// The project's rendering quality levels (blob shadow resolution, multisampling, render scale,
/// light-cast shadow map size), the level in use,
/// and the render resolution a program may ask for instead of the window's own size.
#include <string>
#include <vector>

namespace eng {

/// One rendering quality level.
struct QualityLevel {
  std::string name;
  int shadowResolution = 64;  // pixels across the soft blob-shadow texture
  int antiAliasing = 0;       // multisample count of the main framebuffer (0 or 1: none)
  float renderScale = 1.0f;   // render resolution ÷ screen size when no resolution was requested
  int shadowMapSize = 0;      // pixels across the light's shadow map (0: no light-cast shadows, blobs instead)
};

class QualitySettings {
 public:
  /// The levels, lowest first: 0 "Very Low" … 5 "Ultra".
  static const std::vector<QualityLevel>& levels();
  static int GetQualityLevel();
  /// Selects a level (clamped to the defined ones); the window backend applies it on its next frame.
  static void SetQualityLevel(int level);
  static const QualityLevel& current();
  /// Changes the multisample count of the level in use (0 or 1: none) until the next Reset.
  static void SetAntiAliasing(int samples);
  /// Bumped at every change of level or resolution, so the backend knows when to remake its framebuffer.
  static unsigned revision();

  /// Asks for a render resolution in pixels (0 × 0: follow the screen and the level's render scale).
  static void SetResolution(int width, int height, bool fullscreen);
  static int requestedWidth();
  static int requestedHeight();
  static bool fullscreen();

  /// The size the main framebuffer is drawn at for a `screenW`×`screenH` screen: the requested resolution
  /// (never above the screen) or the screen scaled by the level's render scale; at least 1 × 1.
  static void RenderSize(int screenW, int screenH, int& outW, int& outH);

  /// Back to the defaults of a new process (the highest level, no requested resolution).
  static void Reset();
};

}  // namespace eng
