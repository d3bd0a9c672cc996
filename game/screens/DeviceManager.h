#pragma once
/// Adapts the rendering to the device once per run: the frame rate, the screen kept awake, and on Android a
/// quality level and a render resolution chosen from the screen size and the memory.
#include "engine/core/Component.h"

class DeviceManager : public eng::Component {
 public:
  /// Frames per second asked of the engine (0: not set, which means 30).
  int targetFPS = 0;
  /// The quality decision has been made in this run.
  static bool hasRun;

  void Awake() override;

  /// The quality decision (once per run; only Android devices change anything).
  void SetQuality();
  void SetQualityLevel(int level);

  /// A row of the device table: the quality level and whether the render resolution is the full screen.
  struct Choice {
    int level = 5;
    bool fullRes = true;
  };
  /// The first row matching a `w`×`h` pixel screen with `memoryMB` of memory.
  static Choice ChooseQuality(int w, int h, int memoryMB);
};
