#pragma once
/// Wait conditions for timed routines: a number of frames, or a predicate with a time-out in scaled time.
#include <functional>
#include <memory>

#include "engine/core/Routine.h"

/// Waits until it has been evaluated more than `frames` times (a whole n ends on the (n + 1)-th evaluation).
class WaitForFrames : public eng::WaitCondition {
 public:
  explicit WaitForFrames(float frames) : frames(frames) {}
  int framesCompleted = 0;
  float frames = 0;
  bool KeepWaiting() override { return !HasCompletedFrames(); }
  /// Advances the count by one evaluation; true once the wait is over.
  bool HasCompletedFrames();
};

/// Waits until `predicate` holds, or until `timeoutInSecs` of frame time has been added up.
class WaitUntilWithTimeout : public eng::WaitCondition {
 public:
  WaitUntilWithTimeout(std::function<bool()> predicate, float timeoutInSecs)
      : timeoutInSecs(timeoutInSecs), predicate(std::move(predicate)) {}
  float timeElapsed = 0;
  float timeoutInSecs = 0;
  std::function<bool()> predicate;
  bool KeepWaiting() override;
  /// One evaluation's time step; true once the time-out is reached.
  bool IsTimedOut();
};

/// Waits while `predicate` holds, at most `timeout` seconds of frame time.
class WaitWhileWithTimeout : public eng::WaitCondition {
 public:
  WaitWhileWithTimeout(std::function<bool()> predicate, float timeout)
      : timeout(timeout), predicate(std::move(predicate)) {}
  float timeElapsed = 0;
  float timeout = 0;
  std::function<bool()> predicate;
  bool KeepWaiting() override;
  bool IsTimedOut();
};
