/*
 * Keeps the display state in plain globals behind static accessors, without locks. Unset values
 * fall back on read: the safe area and the main target size both follow the current screen size
 * until a usable value is stored.
 */
#include "engine/render/Screen.h"

namespace eng {
namespace {
int gWidth = 720;
int gHeight = 1280;
bool gSafeSet = false;
Rect gSafe;
bool gGraphics = false;
uint32_t gGeneration = 0;
unsigned gMainFbo = 0;
bool gSkip = false;
int gTargetW = 0;
int gTargetH = 0;
}  // namespace

int Screen::width() { return gWidth; }
int Screen::height() { return gHeight; }
Rect Screen::safeArea() {
  return gSafeSet ? gSafe : Rect{0, 0, static_cast<float>(gWidth), static_cast<float>(gHeight)};
}
void Screen::SetSize(int w, int h) {
  gWidth = w > 0 ? w : 1;
  gHeight = h > 0 ? h : 1;
}
void Screen::SetSafeArea(const Rect& r) {
  gSafe = r;
  gSafeSet = r.width > 0 && r.height > 0;
}
bool Screen::graphicsAvailable() { return gGraphics; }
uint32_t Screen::graphicsGeneration() { return gGeneration; }
void Screen::SetGraphicsAvailable(bool on) {
  // Only a change from off to on counts as a new context; repeating true leaves existing GL
  // objects valid.
  if (on && !gGraphics) ++gGeneration;
  gGraphics = on;
}
unsigned Screen::mainFramebuffer() { return gMainFbo; }
void Screen::SetMainFramebuffer(unsigned fbo) { gMainFbo = fbo; }
int Screen::mainTargetWidth() { return gTargetW > 0 ? gTargetW : gWidth; }
int Screen::mainTargetHeight() { return gTargetH > 0 ? gTargetH : gHeight; }
void Screen::SetMainTargetSize(int w, int h) {
  // Both sides must be positive or both are dropped, so 800 × 0 also returns to the screen size.
  gTargetW = w > 0 && h > 0 ? w : 0;
  gTargetH = w > 0 && h > 0 ? h : 0;
}
bool Screen::skipRendering() { return gSkip; }
void Screen::SetSkipRendering(bool on) { gSkip = on; }

}  // namespace eng
