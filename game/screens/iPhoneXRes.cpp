/*
 * Lowers `rect` by `nudgeDownBy` when the component starts, provided the device model contains
 * "iPhone" and the screen is narrow enough.
 */
#include "game/screens/iPhoneXRes.h"

#include "engine/platform/Device.h"
#include "engine/render/Screen.h"
#include "engine/ui/RectTransform.h"

void iPhoneXRes::Start() {
  if (!rect) return;
  const float ratio = static_cast<float>(eng::Screen::width()) / static_cast<float>(eng::Screen::height());
  // A 1125 by 2436 screen gives about 0.46 and goes on to the nudge; 750 by 1334 gives about 0.56
  // and returns here.
  if (eng::Device::model().find("iPhone") == std::string::npos || ratio > 0.5f) return;
  rect->anchoredPosition.y -= nudgeDownBy;
}
