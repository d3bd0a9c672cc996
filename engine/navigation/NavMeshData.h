#pragma once
/// One built Detour navigation mesh with its query object and its crowd (internal to the navigation module).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/navigation/NavMesh.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;
struct dtMeshTile;

namespace eng {

/// Triangles to build from, in world space; `areas` has one entry per triangle.
struct NavMeshSource {
  std::vector<float> vertices;  // x, y, z
  std::vector<int> triangles;
  std::vector<unsigned char> areas;
  void Add(const Vec3& a, const Vec3& b, const Vec3& c, int area);
};

/// A box (world space, axis aligned) that gives everything inside it an area.
struct NavMeshAreaBox {
  Vec3 min{0}, max{0};
  int area = navarea::kNotWalkable;
};

/// A vertical prism (world space) over a convex polygon that gives everything inside it an area.
struct NavMeshAreaPrism {
  std::vector<Vec3> polygon;  ///< corners of a convex polygon in x and z, in either winding; y is ignored
  float minY = 0, maxY = 0;
  int area = navarea::kNotWalkable;
};

class NavMeshData {
 public:
  NavMeshData();
  ~NavMeshData();
  NavMeshData(const NavMeshData&) = delete;
  NavMeshData& operator=(const NavMeshData&) = delete;

  /// Builds from triangles; false (with a log line) when nothing walkable results.
  /// Boxes are applied first, then prisms, each in order (a later one wins where they overlap).
  bool Build(const NavMeshSource& src, const std::vector<NavMeshAreaBox>& boxes, const NavMeshBuildSettings& s,
             const std::vector<NavMeshAreaPrism>& prisms = {});
  bool valid() const { return nav_ != nullptr; }

  std::optional<NavMeshHit> Sample(const Vec3& p, float maxDistance, uint32_t areaMask) const;
  /// Nearest polygon point in a box of half extents `ext` (any area in the mask): Detour's nearest polygon and
  /// point, found by visiting the polygons in the box nearest bound first and stopping once no further polygon can
  /// be nearer.
  bool Nearest(const Vec3& p, const Vec3& ext, uint32_t areaMask, Vec3& out, uint64_t& ref) const;
  /// The same answer from Detour's own search, which measures every polygon in the box (for comparison).
  bool NearestByDetour(const Vec3& p, const Vec3& ext, uint32_t areaMask, Vec3& out, uint64_t& ref) const;
  const NavMeshTriangulation& triangulation() const { return tris_; }
  const NavMeshBuildSettings& settings() const { return settings_; }
  dtCrowd* crowd() const { return crowd_; }
  dtNavMeshQuery* query() const { return query_; }
  int polygonCount() const { return polys_; }
  /// The crowd's query filter type for agents walking the areas of `areaMask` (with the current area costs);
  /// the crowd keeps up to 16 masks, a further mask shares the last one with a warning.
  int CrowdFilter(uint32_t areaMask);

  /// Bounds of each polygon of the mesh's tile (its outline and detail vertices), by polygon index, widened by a
  /// margin that covers rounding in Detour's closest-point arithmetic.
  struct PolyBounds {
    float lo[3], hi[3];
  };
  /// The leaves of the tile's bounding-volume tree by cell of a grid over x and z (in the tile's quantised units),
  /// each leaf in every cell its box overlaps; empty when the tile has no tree (Detour's own query then). Every
  /// leaf node of the tree's array is kept, the unused zeroed nodes at its end too: Detour's query visits them.
  struct PolyGrid {
    struct Leaf {
      unsigned short qlo[3], qhi[3];
      unsigned short cx, cz;  ///< the first cell of the box
      int poly;               ///< polygon index in the tile
      int order;              ///< node index: Detour's visiting order
    };
    int cell = 1, nx = 0, nz = 0;
    std::vector<Leaf> leaves;
    std::vector<int> start;  ///< nx * nz + 1 offsets into cellLeaves
    std::vector<int> cellLeaves;
    int CellX(unsigned short q) const { return std::min(q / cell, nx - 1); }
    int CellZ(unsigned short q) const { return std::min(q / cell, nz - 1); }
  };

 private:
  void Clear();
  /// Sets up the mesh, its query and crowd over Detour tile data (taking it) and the triangulation from it.
  bool Adopt(unsigned char* data, int size, int polygons, const NavMeshBuildSettings& s);
  void BuildPolyGrid(const dtMeshTile& tile);
  dtNavMesh* nav_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  dtCrowd* crowd_ = nullptr;
  /// By polygon index of the mesh's tile, made with the tile in Adopt.
  std::vector<PolyBounds> polyBounds_;
  PolyGrid grid_;
  NavMeshTriangulation tris_;
  NavMeshBuildSettings settings_;
  int polys_ = 0;
  std::vector<uint32_t> filterMasks_;  ///< by crowd filter type
};

}  // namespace eng
