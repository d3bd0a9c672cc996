#pragma once
/// Size of the drawing surface, its safe area, and whether a GL context exists; set by the window backend.
#include <cstdint>

#include "engine/core/Math.h"

namespace eng {

/// A rectangle in pixels (or canvas units), origin bottom-left.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool Contains(const Vec2& p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
  bool operator==(const Rect&) const = default;
};

struct Screen {
  static int width();
  static int height();
  /// Part of the screen not covered by notches or rounded corners; the full screen on desktop.
  static Rect safeArea();
  static void SetSize(int w, int h);
  static void SetSafeArea(const Rect& r);

  /// True while a GL context is current; headless runs never set it, so nothing touches GL.
  static bool graphicsAvailable();
  /// Counts contexts made; GL objects from an older context are dropped instead of deleted.
  static uint32_t graphicsGeneration();
  static void SetGraphicsAvailable(bool on);

  /// The framebuffer cameras without a target draw to (0: the window's back buffer).
  static unsigned mainFramebuffer();
  static void SetMainFramebuffer(unsigned fbo);
  /// Pixel size of the main framebuffer (the render resolution); the screen size unless the backend set one.
  /// Cameras and the interface keep working in screen pixels; only their viewports are scaled to it.
  static int mainTargetWidth();
  static int mainTargetHeight();
  /// 0 × 0 goes back to the screen size.
  static void SetMainTargetSize(int w, int h);
  /// When set, the renderer skips whole frames (a screenshot run only draws the captured frame).
  static bool skipRendering();
  static void SetSkipRendering(bool on);
};

}  // namespace eng
