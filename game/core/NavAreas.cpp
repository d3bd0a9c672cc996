/*
 * Turns the "Walkable" area's index into a one-bit query mask.
 */
#include "game/core/NavAreas.h"

#include "engine/navigation/NavMesh.h"

uint32_t NavAreas::WalkableMask() {
  const int area = eng::NavMesh::GetAreaFromName("Walkable");
  if (area < 0) return 0;
  // The modulo keeps the shift below 32; index 3 gives 8.
  return 1u << (static_cast<unsigned>(area) % 32u);
}
