#pragma once
/// Haptic feedback by kind: controller rumble where a controller is connected, and a recorder of what was played.
#include <cstddef>
#include <string>
#include <vector>

namespace eng {

enum class HapticKind { Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact };
const char* HapticKindName(HapticKind k);

class Haptics {
 public:
  struct Played {
    HapticKind kind;
    double time;  // game time when played
  };
  /// Strength (0..1) of the low- and high-frequency motors and the duration of one kind.
  struct Pattern {
    float low, high;
    int durationMs;
  };

  /// Prepares the feedback service (a no-op where nothing needs preparing); Play works without it too.
  static void Init();
  static bool initialized();
  /// The global switch (a settings toggle); while off, Play does nothing, not even record.
  static void SetEnabled(bool on);
  static bool enabled();
  /// Plays one kind: rumbles the first controller when there is one, and records it.
  static void Play(HapticKind kind);
  static Pattern PatternOf(HapticKind kind);

  /// Every kind played (while enabled), oldest first; capped so a long run does not grow it forever.
  static const std::vector<Played>& played();
  static size_t CountOf(HapticKind kind);
  static void ClearRecord();
  static constexpr size_t kRecordCap = 4096;
};

}  // namespace eng
