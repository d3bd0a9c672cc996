#pragma once
/// Process memory housekeeping.

namespace eng {

/// Hands heap pages that are free again back to the system (after a scene switch or a large build frees its
/// scratch memory), so they stop counting as resident. Does nothing where the C library cannot.
void ReleaseFreeHeap();

}  // namespace eng
