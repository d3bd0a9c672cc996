#pragma once
/// Reading a counter the game only ever raises from 0 (wins, kills, a skin's progress, the rank's wins) from the
/// preference store, with the fallbacks for what an older build or a hand-edited store may hold there.
#include <string>

namespace StoredCounter {

/// The integer under `key`: 0 when absent; 0 when the entry is a text or a number with a fraction, and 0 when it is
/// negative; each such fallback is logged once per key and kind for the process.
int Read(const std::string& key);

}  // namespace StoredCounter
