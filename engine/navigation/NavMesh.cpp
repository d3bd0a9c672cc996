/*
 * Answers navigation queries by combining the meshes the NavigationWorld holds, and keeps
 * process-wide tables of area names and costs. Without a world the queries return nothing. Costs
 * are only stored here: NavMeshData reads them through GetAreaCost when it sets up a filter, and
 * agents compare AreaCostsVersion to notice that their crowd parameters are stale. The tables have
 * no lock.
 */
#include "engine/navigation/NavMesh.h"

#include <array>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/navigation/NavMeshData.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/navigation/NavigationWorld.h"

namespace eng {

namespace {
std::array<std::string, navarea::kCount>& AreaNames() {
  static std::array<std::string, navarea::kCount> names = [] {
    std::array<std::string, navarea::kCount> n;
    n[navarea::kWalkable] = "Walkable";
    n[navarea::kNotWalkable] = "Not Walkable";
    n[navarea::kJump] = "Jump";
    n[navarea::kHazard] = "Hazard";
    n[navarea::kRisky] = "Risky";
    return n;
  }();
  return names;
}

uint32_t gAreaCostsVersion = 0;

// Costs multiply path length: crossing 2 m of Risky at 100 weighs as much as 200 m of Walkable at
// 1, so a path takes a long detour first.
std::array<float, navarea::kCount>& AreaCosts() {
  static std::array<float, navarea::kCount> costs = [] {
    std::array<float, navarea::kCount> c;
    c.fill(1.0f);
    c[navarea::kRisky] = 100.0f;
    return c;
  }();
  return costs;
}
}  // namespace

std::optional<NavMeshHit> NavMesh::SamplePosition(const Vec3& point, float maxDistance, uint32_t areaMask) {
  if (!IsFinite(point) || !std::isfinite(maxDistance) || maxDistance < 0) {
    log::Warn("navigation: SamplePosition with distance {} finds nothing", maxDistance);
    return std::nullopt;
  }
  NavigationWorld* w = NavigationWorld::Find();
  if (!w) return std::nullopt;
  std::optional<NavMeshHit> best;
  // Each hit is already within maxDistance; the strict comparison keeps the earlier surface on a
  // tie.
  for (const NavMeshSurface* s : w->surfaces())
    if (const NavMeshData* d = s->data())
      if (auto hit = d->Sample(point, maxDistance, areaMask); hit && (!best || hit->distance < best->distance))
        best = hit;
  return best;
}

NavMeshTriangulation NavMesh::CalculateTriangulation() {
  NavMeshTriangulation out;
  NavigationWorld* w = NavigationWorld::Find();
  if (!w) return out;
  for (const NavMeshData* d : w->meshes()) {
    const NavMeshTriangulation& t = d->triangulation();
    // Indices count from 0 within each mesh, so they shift by the vertices gathered before it:
    // after a mesh of 300 vertices, index 5 becomes 305.
    uint32_t base = static_cast<uint32_t>(out.vertices.size());
    out.vertices.insert(out.vertices.end(), t.vertices.begin(), t.vertices.end());
    for (uint32_t i : t.indices) out.indices.push_back(base + i);
    out.areas.insert(out.areas.end(), t.areas.begin(), t.areas.end());
  }
  return out;
}

std::optional<std::pair<Vec3, Vec3>> NavMesh::CalculateBounds() {
  const NavMeshTriangulation tri = CalculateTriangulation();
  if (tri.vertices.empty()) return std::nullopt;
  // Starting from a real vertex keeps the origin out of the box when the mesh lies away from it.
  Vec3 lo = tri.vertices.front(), hi = tri.vertices.front();
  for (const Vec3& v : tri.vertices) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  return std::make_pair(lo, hi);
}

int NavMesh::GetAreaFromName(const std::string& name) {
  // Unnamed areas hold empty strings, so without this test an empty name would match the first of
  // them.
  if (name.empty()) return -1;
  auto& n = AreaNames();
  for (int i = 0; i < navarea::kCount; ++i)
    if (n[i] == name) return i;
  return -1;
}

void NavMesh::SetAreaName(int area, const std::string& name) {
  if (area < 0 || area >= navarea::kCount) {
    log::Warn("navigation: area {} is out of range 0-{}", area, navarea::kCount - 1);
    return;
  }
  AreaNames()[area] = name;
}

void NavMesh::SetAreaCost(int area, float cost) {
  if (area < 0 || area >= navarea::kCount) {
    log::Warn("navigation: area {} is out of range 0-{}", area, navarea::kCount - 1);
    return;
  }
  // The finite test also catches NaN, which would pass cost < 1. Detour estimates the rest of a
  // path by straight-line distance, so a cost below 1 could make it miss the cheapest path.
  if (!std::isfinite(cost) || cost < 1.0f) {
    log::Warn("navigation: area cost {} for '{}' is raised to 1", cost, AreaNames()[area]);
    cost = 1.0f;
  }
  AreaCosts()[area] = cost;
  // Raised even when the cost stays the same; agents then push their parameters again, which
  // refreshes their crowd filter.
  ++gAreaCostsVersion;
}

uint32_t NavMesh::AreaCostsVersion() { return gAreaCostsVersion; }

float NavMesh::GetAreaCost(int area) { return area >= 0 && area < navarea::kCount ? AreaCosts()[area] : 1.0f; }

std::string NavMesh::AreaName(int area) { return area >= 0 && area < navarea::kCount ? AreaNames()[area] : ""; }

}  // namespace eng
