#pragma once
/// Measures how much of a duration has passed in scaled game time (hazards use the ratio), and raises
/// TimerComplete every frame once it has run out (restarting first when it repeats).
#include "engine/core/Component.h"
#include "engine/core/Event.h"

class Timer : public eng::Component {
 public:
  /// Raised on each frame the timer has run out; never without a handler, so raising it is always safe.
  eng::Event<> TimerComplete;
  float duration = 0.0f;
  bool Repeat = false;
  /// Scaled game time at which the timer (re)started; double like the engine's clock, so a timer reset as run
  /// out reads exactly 1 also late in a long session.
  double startTime = 0.0;

  Timer();

  /// 0 when the duration is 0, else the elapsed share of the duration clamped to [0, 1].
  float Ratio() const;
  /// Strictly between start and end.
  bool Active() const;
  /// Restarts the timer; `duration` -1 keeps the current one. `autoCompletePercent` counts that share of the
  /// duration as already elapsed (0 from the beginning, 1 run out at once).
  void Reset(float duration, float autoCompletePercent, bool repeat);

  void Update() override;
};
