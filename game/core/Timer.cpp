#include "game/core/Timer.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace {
double Now() { return eng::Engine::Get().time().time; }
}  // namespace

Timer::Timer() {
  TimerComplete.Add([] {});
}

float Timer::Ratio() const {
  if (duration == 0.0f) return 0.0f;
  double r = (Now() - startTime) / duration;
  // now - (now - d) can come back a hair short of d; a timer reset as run out must read exactly 1.
  if (r > 1.0 - 1e-9) r = 1.0;
  return static_cast<float>(std::clamp(r, 0.0, 1.0));
}

bool Timer::Active() const {
  const float r = Ratio();
  return r > 0.0f && r < 1.0f;
}

void Timer::Reset(float newDuration, float autoCompletePercent, bool repeat) {
  if (newDuration != -1.0f) duration = newDuration;
  Repeat = repeat;
  startTime = Now() - static_cast<double>(duration) * autoCompletePercent;
}

void Timer::Update() {
  if (duration != 0.0f && Ratio() >= 1.0f) {
    if (Repeat) startTime = Now();
    TimerComplete.Raise();
  }
}
