/*
 * Turns random or given positions into points on the navigation mesh by sampling it with area
 * masks. The class holds no state, so each call asks the mesh anew and the mesh must exist before
 * points are wanted. A failed search yields a fallback, either the input point or the world
 * origin, so a returned position alone does not prove that it lies on the mesh.
 */
#include "game/bots/AiTarn.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "game/core/GameLogic.h"
#include "game/core/NavAreas.h"

uint32_t AiTarn::WalkableMask() { return NavAreas::WalkableMask(); }

uint32_t AiTarn::BotAreaMask() {
  uint32_t mask = 0;
  // A name the mesh does not know gives a negative index and adds no bit; indices 0, 2 and 4 would
  // give 1 + 4 + 16 = 21.
  for (const char* name : {"Walkable", "Jump", "Risky"})
    if (const int area = eng::NavMesh::GetAreaFromName(name); area >= 0)
      mask |= 1u << (static_cast<unsigned>(area) % 32u);
  return mask;
}

eng::Vec3 AiTarn::OffHazards(const eng::Vec3& point) {
  const int hazard = eng::NavMesh::GetAreaFromName("Hazard"), risky = eng::NavMesh::GetAreaFromName("Risky");
  // Sampled over all areas, because a walkable-only mask would skip the hazard and report the
  // floor beside it.
  const auto under = eng::NavMesh::SamplePosition(point, 1.0f, eng::navarea::kAllAreas);
  if (!under || (under->area != hazard && under->area != risky)) return point;
  auto off = eng::NavMesh::SamplePosition(point, kDefaultSearchDistance, WalkableMask());
  if (!off) return point;
  // The nearest walkable point lies on the footprint's rim: a step further out, so that the floor under the
  // point is plainly walkable.
  eng::Vec3 out = off->position - point;
  // Flattened so that a height difference between the point and the mesh does not tilt the step.
  out.y = 0;
  eng::Vec3 p = off->position;
  // A point straight above or below the rim has no horizontal direction to normalize, so the rim
  // point stays. Otherwise, from x = 1 with the rim at x = 2, the step aims at x = 2.3.
  if (glm::length(out) > 1e-4f) {
    const eng::Vec3 beyond = off->position + glm::normalize(out) * kOffHazardStep;
    if (auto step = eng::NavMesh::SamplePosition(beyond, kOffHazardStep, WalkableMask())) p = step->position;
  }
  eng::log::Info("AiTarn: ({:.1f}, {:.1f}, {:.1f}) lies on a hazard's footprint; moved to ({:.1f}, {:.1f}, {:.1f})",
                 point.x, point.y, point.z, p.x, p.y, p.z);
  return p;
}

NavBounds AiTarn::GetNavMeshBounds() {
  NavBounds b;
  if (const auto box = eng::NavMesh::CalculateBounds()) {
    b.min = box->first;
    b.max = box->second;
    b.empty = false;
  }
  return b;
}

eng::Vec3 AiTarn::RandomVector3InBounds(const NavBounds& bounds) {
  return eng::Vec3(GameLogic::RandomRange(bounds.min.x, bounds.max.x),
                   GameLogic::RandomRange(bounds.min.y, bounds.max.y),
                   GameLogic::RandomRange(bounds.min.z, bounds.max.z));
}

eng::Vec3 AiTarn::GetValidPointInNavMesh() { return GetValidPointInNavMesh(kDefaultSearchDistance); }

eng::Vec3 AiTarn::GetValidPointInNavMesh(float maxDistance) {
  const uint32_t mask = WalkableMask();
  const NavBounds b = GetNavMeshBounds();
  if (!mask || b.empty) {
    eng::log::Error("AiTarn: the stage has no navigation mesh with a \"Walkable\" area; using the origin");
    return eng::Vec3(0);
  }
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    const eng::Vec3 p = RandomVector3InBounds(b);
    if (auto hit = eng::NavMesh::SamplePosition(p, maxDistance, mask)) return hit->position;
  }
  // Chance failed this long only when the walkable part is a speck in a huge box (or absent): take the centre
  // of a random walkable triangle instead of spinning forever.
  const eng::NavMeshTriangulation tri = eng::NavMesh::CalculateTriangulation();
  const int walkable = eng::NavMesh::GetAreaFromName("Walkable");
  std::vector<size_t> candidates;
  for (size_t t = 0; t < tri.areas.size(); ++t)
    if (tri.areas[t] == walkable) candidates.push_back(t);
  if (candidates.empty()) {
    eng::log::Error("AiTarn: no \"Walkable\" polygon on the navigation mesh; using the origin");
    return eng::Vec3(0);
  }
  const size_t t = candidates[static_cast<size_t>(GameLogic::RandomRange(0, static_cast<int>(candidates.size())))];
  // Each triangle owns three consecutive indices: triangle 2 uses entries 6, 7 and 8. The mean of
  // its corners lies inside it.
  return (tri.vertices[tri.indices[t * 3]] + tri.vertices[tri.indices[t * 3 + 1]] +
          tri.vertices[tri.indices[t * 3 + 2]]) /
         3.0f;
}

eng::Vec3 AiTarn::GetRandomPosInRadius(eng::Vec3 origin, float dist) {
  // The snap can add to the offset: with `dist` 5 the result may lie up to 15 from `origin`.
  const eng::Vec3 p = origin + eng::Engine::Get().random().insideUnitSphere() * dist;
  if (auto hit = eng::NavMesh::SamplePosition(p, kRadiusSearchDistance, WalkableMask())) return hit->position;
  return origin;
}

bool AiTarn::IsOnValidPosition(const eng::NavMeshAgent& agent) {
  return eng::NavMesh::SamplePosition(agent.transform()->position(), agent.radius, WalkableMask()).has_value();
}
