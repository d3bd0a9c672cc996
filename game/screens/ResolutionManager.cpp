/*
 * Sorts a screen into an aspect-ratio class by its width divided by its height, and sets the
 * render size to the full or half screen.
 */
#include "game/screens/ResolutionManager.h"

#include "engine/core/Log.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Screen.h"

AspectRatio ResolutionManager::AspectRatioOf(int width, int height) {
  const float r = static_cast<float>(width) / static_cast<float>(height);
  // Both orientations share a class: 2400x1080 gives 2.22 and 1080x2400 gives 0.45. Likewise
  // 1920x1080 (1.78) and 1080x1920 (0.56) are _16x9.
  if (r >= 2.0f || r <= 0.5f) return AspectRatio::_19_5x9;
  const double wide = r;
  if (wide >= 1.7 || wide <= 0.63) return AspectRatio::_16x9;
  return AspectRatio::_4x3;
}

AspectRatio ResolutionManager::CurrentAspectRatio() {
  return AspectRatioOf(eng::Screen::width(), eng::Screen::height());
}

namespace {
void LogResolution() {
  int w = 0, h = 0;
  eng::QualitySettings::RenderSize(eng::Screen::width(), eng::Screen::height(), w, h);
  eng::log::Info("Current Resolution is {} x {}", w, h);
}
}  // namespace

void ResolutionManager::SetFullRes() {
  eng::QualitySettings::SetResolution(eng::Screen::width(), eng::Screen::height(), true);
  LogResolution();
}

void ResolutionManager::SetHalfRes() {
  // Integer division drops an odd pixel: 1125 becomes 562.
  eng::QualitySettings::SetResolution(eng::Screen::width() / 2, eng::Screen::height() / 2, true);
  LogResolution();
  eng::log::Info("Current Height is {} Current Width is {}", eng::Screen::height(), eng::Screen::width());
}
