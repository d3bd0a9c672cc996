/*
 * Reads a counter from the preference store and answers 0 for an entry that is absent, not a whole
 * number or negative, without rewriting it.
 */
#include "game/core/StoredCounter.h"

#include <set>
#include <utility>

#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/Prefs.h"

namespace {

/// True the first time `key` is reported for `what` in this process.
bool FirstCounterReport(const std::string& key, int what) {
  // Keyed by the pair, so one counter can still report its second kind of fallback after the
  // first.
  static std::set<std::pair<std::string, int>> reported;
  return reported.emplace(key, what).second;
}

}  // namespace

int StoredCounter::Read(const std::string& key) {
  if (!eng::PlayerPrefs::HasKey(key)) return 0;
  if (Prefs::HoldsNonInt(key)) {
    if (FirstCounterReport(key, 0)) eng::log::Warn("Prefs: stored \"{}\" is not a whole number; using 0", key);
    return 0;
  }
  const int v = eng::PlayerPrefs::GetInt(key, 0);
  if (v < 0) {
    if (FirstCounterReport(key, 1)) eng::log::Warn("Prefs: stored \"{}\" = {} is negative; using 0", key, v);
    return 0;
  }
  return v;
}
