/*
 * Counts evaluations or adds up frame time on each call, so a condition should be evaluated once
 * per frame and not reused after it ends.
 */
#include "game/helpers/WaitConditions.h"

#include "engine/core/Engine.h"

bool WaitForFrames::HasCompletedFrames() {
  ++framesCompleted;
  return static_cast<float>(framesCompleted) > frames;
}

bool WaitUntilWithTimeout::IsTimedOut() {
  timeElapsed += eng::Time::deltaTime();
  return timeElapsed >= timeoutInSecs;
}

bool WaitUntilWithTimeout::KeepWaiting() {
  // The predicate is asked before time is added, so it wins on the time-out frame.
  if (predicate && predicate()) return false;
  return !IsTimedOut();
}

bool WaitWhileWithTimeout::IsTimedOut() {
  timeElapsed += eng::Time::deltaTime();
  return timeElapsed >= timeout;
}

bool WaitWhileWithTimeout::KeepWaiting() {
  // Without a predicate this wait ends at once, while WaitUntilWithTimeout runs to its time-out.
  if (!predicate || !predicate()) return false;
  return !IsTimedOut();
}
