/*
 * Applies the frame rate and sleep setting on every Awake, but makes the quality decision only
 * while hasRun is false. That decision looks up a level and a resolution mode from the screen size
 * and memory, then passes them to the engine and ResolutionManager.
 */
#include "game/screens/DeviceManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Screen.h"
#include "game/core/GameSession.h"
#include "game/screens/ResolutionManager.h"

bool DeviceManager::hasRun = false;

namespace {
// Registers a reset of the static flag, so a later session can decide the quality again.
const bool kRegistered = GameSession::AddPart([] { DeviceManager::hasRun = false; });
}

void DeviceManager::Awake() {
  (void)kRegistered;
  if (targetFPS == 0) targetFPS = 30;
  eng::Device::SetSleepTimeout(eng::Device::kSleepNever);
  // Windows gets 60 even when another rate was set on the component.
  if (eng::Device::platform() == "Windows") targetFPS = 60;
  eng::Time::SetTargetFrameRate(targetFPS);
  if (!hasRun) SetQuality();
}

DeviceManager::Choice DeviceManager::ChooseQuality(int w, int h, int m) {
  // The rows overlap, so their order matters: 1080×1920 with 2000 MB matches both the {4, false}
  // and {2, true} rows and takes the earlier one.
  if (w >= 1440 && h >= 2960 && m >= 2500) return {5, true};
  if ((w >= 1440 && h >= 2560 && m >= 2500) || (w >= 1080 && h >= 1920 && m >= 2500)) return {5, false};
  if (w >= 1080 && h >= 1920 && m >= 1500) return {4, false};
  if (w <= 1080 && h <= 1920 && m >= 1500) return {2, true};
  if (w >= 1080 && h >= 1920 && m <= 1500) return {2, false};
  if ((w <= 1080 && h <= 1920 && m <= 1500) || (w < 1080 && h < 1920 && m < 1024)) return {1, false};
  return {5, true};
}

void DeviceManager::SetQuality() {
  // Set before the platform check, so other platforms also count as decided.
  hasRun = true;
  if (eng::Device::platform() != "Android") return;
  const int m = eng::Device::systemMemoryMB();
  const Choice c = ChooseQuality(eng::Screen::width(), eng::Screen::height(), m);
  SetQualityLevel(c.level);
  if (c.fullRes)
    ResolutionManager::SetFullRes();
  else
    ResolutionManager::SetHalfRes();
  eng::log::Info("Current System Memory: {}", m);
}

void DeviceManager::SetQualityLevel(int level) {
  eng::log::Info("Setting Quality Level {}", level);
  eng::QualitySettings::SetQualityLevel(level);
}
