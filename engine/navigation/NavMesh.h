#pragma once
/// Queries over the navigation meshes built in the current engine: nearest walkable point, triangulation, areas.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

/// Area indices; an area mask has bit `1 << area` per area.
namespace navarea {
inline constexpr int kWalkable = 0, kNotWalkable = 1, kJump = 2;
/// "Hazard": floor that kills whoever stands on it (the footprint of a deadly trap); agents that leave it out of
/// their mask walk around it.
inline constexpr int kHazard = 3;
/// "Risky": floor that is deadly only now and then (a crab's walk, a cannon's line of fire); an agent may cross it
/// where there is no way around (its cost is high), and samples by the "Walkable" area never land on it.
inline constexpr int kRisky = 4;
inline constexpr int kCount = 16;  // Detour keeps polygon flags in 16 bits
/// Flag of a polygon outside the largest connected piece of its mesh (see NavMeshBuildSettings::markDetached):
/// it replaces the polygon's area bit, so a mask naming areas leaves such polygons out and kAllAreas keeps them.
/// Area 15 shares the bit and is best left unused.
inline constexpr uint32_t kDetachedFlag = 1u << 15;
inline constexpr uint32_t kAllAreas = 0xffffffffu;
}  // namespace navarea

/// A point found on a navigation mesh.
struct NavMeshHit {
  Vec3 position{0};
  float distance = 0;  ///< from the query point
  int area = 0;
};

/// The built polygons as triangles, with the area of each triangle.
struct NavMeshTriangulation {
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;
  std::vector<int> areas;  ///< one per triangle
};

/// How a navigation mesh is voxelised; distances in metres, slope in degrees.
struct NavMeshBuildSettings {
  float agentRadius = 0.5f;
  float agentHeight = 2.0f;
  float agentMaxSlope = 45.0f;
  float agentMaxClimb = 0.4f;
  float cellSize = 0.1667f;
  float cellHeight = 0.1f;
  float minRegionArea = 2.0f;  ///< square metres; smaller islands are dropped
  /// Mark the polygons outside the largest connected piece of the mesh (by area) with navarea::kDetachedFlag
  /// instead of their area's bit. Tops of tall props, ledges and islands nothing can walk onto stay on the mesh
  /// for queries with kAllAreas (a character standing there is over the mesh), but samples by area mask (where
  /// a bot may spawn or walk to) never land there; the triangulation leaves them out.
  bool markDetached = false;
};

struct NavMesh {
  /// The nearest point within `maxDistance` of `point` on polygons whose area is in `areaMask`.
  static std::optional<NavMeshHit> SamplePosition(const Vec3& point, float maxDistance,
                                                  uint32_t areaMask = navarea::kAllAreas);
  /// All built meshes, as one triangle list.
  static NavMeshTriangulation CalculateTriangulation();
  /// The axis-aligned box around every vertex of that triangulation (min, max); nothing without a mesh.
  static std::optional<std::pair<Vec3, Vec3>> CalculateBounds();
  /// Index of a named area ("Walkable", "Not Walkable", "Jump", "Hazard", "Risky", or one added with SetAreaName),
  /// or -1.
  static int GetAreaFromName(const std::string& name);
  static void SetAreaName(int area, const std::string& name);
  static std::string AreaName(int area);
  /// Cost of walking one metre over an area, for every agent's path (1 for every area unless set; at least 1).
  static void SetAreaCost(int area, float cost);
  static float GetAreaCost(int area);
  /// Changes with every SetAreaCost: what is made from the area costs is kept by it.
  static uint32_t AreaCostsVersion();
};

}  // namespace eng
