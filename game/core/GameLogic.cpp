/*
 * Provides the match helpers that need the engine: timers and tweens written as coroutines, clock
 * text, random numbers and argument checks. The tweens advance once per frame on unscaled time, so
 * they still progress when the time scale is 0, while StartTimer waits in scaled time.
 */
#include "game/core/GameLogic.h"

#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "game/core/DebugData.h"
#include "game/core/MatchTrace.h"

DebugData& GameLogic::Data() {
  if (!gameData) throw std::logic_error("GameLogic: the settings asset is read before the match manager published it");
  return *gameData;
}

eng::RoutineHandle GameLogic::Run(eng::Routine routine, eng::Component* owner) {
  if (owner) return owner->StartRoutine(std::move(routine));
  return eng::Engine::Get().routines().Start(std::move(routine), nullptr);
}

// Parameters are taken by value because the coroutine goes on after its caller has returned; a
// reference could dangle across the wait.
eng::Routine GameLogic::StartTimer(float time, std::function<void()> onTimerEnd) {
  co_await eng::WaitForSeconds{time};
  if (onTimerEnd) onTimerEnd();
}

// The camera is looked up on every call, so a tween follows a change of main camera. The caller
// owns `warned`, which limits a tween to one warning instead of one per frame.
void GameLogic::SetMainCameraFieldOfView(float fov, bool& warned) {
  if (eng::Camera* cam = eng::Camera::main()) {
    cam->fieldOfView = fov;
  } else if (!warned) {
    warned = true;
    eng::log::Warn("GameLogic: no main camera for the field-of-view tween");
  }
}

eng::Routine GameLogic::LerpFieldOfView(float firstValue, float value, float time) {
  MatchTrace::Emit("fov", {{"from", firstValue}, {"to", value}, {"seconds", time}});
  bool warned = false;
  bool reached = false;
  float elapsed = 0.0f;
  while (elapsed < time) {
    // Time is added before the write, so the first frame already moves: 60 to 40 over 1 s in 0.25
    // s frames writes 55, 50, 45, 40.
    elapsed += eng::Time::unscaledDeltaTime();
    const float t = eng::Clamp01(elapsed / time);
    // The last step writes the target itself, which a + (b - a) * 1 does not always give in floats.
    reached = t >= 1.0f;
    SetMainCameraFieldOfView(reached ? value : eng::LerpUnclamped(firstValue, value, t), warned);
    co_await eng::NextFrame{};
  }
  // A zero (or already elapsed) duration still ends on the target.
  if (!reached) SetMainCameraFieldOfView(value, warned);
}

eng::Routine GameLogic::LerpTimeScale(float value, float time) {
  // NaN must be stopped here: it never equals anything, so the loop below would not end.
  if (!std::isfinite(value) || value < 0.0f) {
    eng::log::Warn("GameLogic: LerpTimeScale to {} ignored: a time scale is a finite number >= 0", value);
    co_return;
  }
  MatchTrace::Emit("time_scale", {{"value", value}, {"seconds", time}});
  const float first = eng::Time::timeScale();
  float elapsed = 0.0f;
  // Tests the live time scale, so nothing is written when it already equals the target. Time is
  // added after the write here: 1 to 0 over 1 s in 0.25 s frames writes 1, 0.75, 0.5, 0.25, 0.
  while (eng::Time::timeScale() != value) {
    // Without the exact final write the loop could wait forever on a rounding difference; a duration of 0 (or
    // less) jumps straight to the target instead of dividing by it.
    const float t = time > 0.0f ? eng::Clamp01(elapsed / time) : 1.0f;
    eng::Time::SetTimeScale(t >= 1.0f ? value : eng::LerpUnclamped(first, value, t));
    elapsed += eng::Time::unscaledDeltaTime();
    co_await eng::NextFrame{};
  }
}

std::string GameLogic::TimeUpdate(float gameTime) {
  // The largest time whose minutes still fit an int.
  constexpr float kMax = static_cast<float>(std::numeric_limits<int>::max() / 60) * 60.0f;
  // The negated test also catches NaN, which fails every comparison.
  if (!(gameTime > 0.0f)) gameTime = 0.0f;
  if (gameTime > kMax) gameTime = kMax;
  const int minutes = static_cast<int>(gameTime / 60.0f);
  const int seconds = static_cast<int>(std::fmod(gameTime, 60.0f));
  // Seconds are padded and minutes are not split into hours: 125 gives "2:05" and 3600 gives
  // "60:00".
  return fmt::format("{:d}:{:02d}", minutes, seconds);
}

// Excluding max lets the pick helpers pass a count and use the result directly as an index.
int GameLogic::RandomRange(int min, int max) { return eng::Random::Global().Range(min, max); }

float GameLogic::RandomRange(float min, float max) { return eng::Random::Global().Range(min, max); }

void GameLogic::SetLayerRecursively(eng::GameObject* obj, int layer) {
  if (!obj) {
    eng::log::Warn("GameLogic: SetLayerRecursively on no object");
    return;
  }
  obj->SetLayerRecursively(layer);
}

// Called by both tag searches before they use `parent`; `who` puts the name of the search into the
// error.
void GameLogic::CheckTagSearch(const eng::GameObject* parent, const std::string& tag, const char* who) {
  if (!parent) throw std::invalid_argument(std::string(who) + ": parent is null");
  if (tag.empty()) throw std::invalid_argument(std::string(who) + ": tag is null or empty");
}
