/*
 * Maps a feedback kind to a rumble pattern, sends it to the first controller and keeps a record of
 * what was played. The switch, the init flag and the record live in one State whose mutex the
 * changing calls take. Play records first and rumbles after releasing that lock, so a kind is
 * recorded even when there is no controller to rumble.
 */
#include "engine/input/Haptics.h"

#include <algorithm>
#include <mutex>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace eng {

namespace {

struct State {
  std::mutex mutex;
  bool enabled = true;
  bool initialized = false;
  std::vector<Haptics::Played> played;
};

// Built on first use, so calls made during static initialisation find it ready.
State& S() {
  static State s;
  return s;
}

}  // namespace

const char* HapticKindName(HapticKind k) {
  switch (k) {
    case HapticKind::Selection:
      return "Selection";
    case HapticKind::Success:
      return "Success";
    case HapticKind::Warning:
      return "Warning";
    case HapticKind::Failure:
      return "Failure";
    case HapticKind::LightImpact:
      return "LightImpact";
    case HapticKind::MediumImpact:
      return "MediumImpact";
    case HapticKind::HeavyImpact:
      return "HeavyImpact";
  }
  return "Unknown";
}

void Haptics::Init() {
  std::lock_guard lock(S().mutex);
  // Only sets a flag that initialized() reports; Play does not look at it.
  S().initialized = true;
}

bool Haptics::initialized() {
  std::lock_guard lock(S().mutex);
  return S().initialized;
}

void Haptics::SetEnabled(bool on) {
  std::lock_guard lock(S().mutex);
  S().enabled = on;
}

bool Haptics::enabled() {
  std::lock_guard lock(S().mutex);
  return S().enabled;
}

Haptics::Pattern Haptics::PatternOf(HapticKind kind) {
  // Notifications are short double-motor buzzes; impacts scale the strong low motor.
  switch (kind) {
    case HapticKind::Selection:
      return {0.0f, 0.25f, 25};
    case HapticKind::Success:
      return {0.2f, 0.5f, 90};
    case HapticKind::Warning:
      return {0.4f, 0.6f, 140};
    case HapticKind::Failure:
      return {0.6f, 0.8f, 220};
    case HapticKind::LightImpact:
      return {0.3f, 0.1f, 40};
    case HapticKind::MediumImpact:
      return {0.6f, 0.2f, 70};
    case HapticKind::HeavyImpact:
      return {1.0f, 0.4f, 110};
  }
  // Reached for a value outside the enum: both motors off for no time.
  return {0, 0, 0};
}

void Haptics::Play(HapticKind kind) {
  {
    std::lock_guard lock(S().mutex);
    if (!S().enabled) return;
    auto& rec = S().played;
    // Drops the oldest quarter at once, so the shift is paid once per 1024 plays: a full record of
    // 4096 goes to 3072 before the new entry is added.
    if (rec.size() >= kRecordCap) rec.erase(rec.begin(), rec.begin() + static_cast<std::ptrdiff_t>(kRecordCap / 4));
    // Without a running engine there is no game clock, and the entry gets time 0.
    double t = Engine::Current() ? Engine::Current()->time().time : 0.0;
    rec.push_back({kind, t});
  }
  if (Input* in = Input::Instance()) {
    Pattern p = PatternOf(kind);
    in->RumbleFirstController(p.low, p.high, p.durationMs);
  }
}

const std::vector<Haptics::Played>& Haptics::played() { return S().played; }

// Counts what is still in the record, so entries dropped at the cap or by ClearRecord are not
// included.
size_t Haptics::CountOf(HapticKind kind) {
  std::lock_guard lock(S().mutex);
  return static_cast<size_t>(
      std::count_if(S().played.begin(), S().played.end(), [&](const Played& p) { return p.kind == kind; }));
}

void Haptics::ClearRecord() {
  std::lock_guard lock(S().mutex);
  S().played.clear();
}

}  // namespace eng
