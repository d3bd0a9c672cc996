#pragma once
/// The navigation areas the game's stages are built with, as query masks.
#include <cstdint>

namespace NavAreas {

/// The query mask of the "Walkable" area (0 while no navigation mesh names it).
uint32_t WalkableMask();

}  // namespace NavAreas
