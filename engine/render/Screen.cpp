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
  if (on && !gGraphics) ++gGeneration;
  gGraphics = on;
}
unsigned Screen::mainFramebuffer() { return gMainFbo; }
void Screen::SetMainFramebuffer(unsigned fbo) { gMainFbo = fbo; }
bool Screen::skipRendering() { return gSkip; }
void Screen::SetSkipRendering(bool on) { gSkip = on; }

}  // namespace eng
