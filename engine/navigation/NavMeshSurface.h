#pragma once
/// Builds a navigation mesh at run time from the static colliders under its object (plus given triangles).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshData.h"

namespace eng {

/// A box in its object's space that gives its contents an area when a surface on the object or one of its
/// ancestors builds: the box's outline seen from above (the convex hull of its corners), widened by `padding`
/// in every horizontal direction, from the lowest to the highest corner.
class NavMeshAreaVolume : public Component {
 public:
  Vec3 center{0};
  Vec3 size{1};
  int area = navarea::kNotWalkable;
  float padding = 0;
  /// Volumes of a higher priority are applied later and so win where volumes overlap.
  int priority = 0;
  /// The world-space prism the volume marks now.
  NavMeshAreaPrism WorldPrism() const;
};

class NavMeshSurface : public Component {
 public:
  NavMeshSurface();
  ~NavMeshSurface() override;

  NavMeshBuildSettings settings;
  /// Layers whose colliders count as geometry.
  uint32_t layerMask = 0xffffffffu;
  /// Area of geometry with no tag in `tagAreas`.
  int defaultArea = navarea::kWalkable;
  /// Area by object tag (e.g. a "Hole" tag to "Not Walkable").
  std::map<std::string, int> tagAreas;
  /// World-space boxes that give their contents an area (applied before the NavMeshAreaVolume components under
  /// the surface's object).
  std::vector<NavMeshAreaBox> areaBoxes;
  /// The prisms of the active area volumes under the surface's object, in the order a build applies them.
  std::vector<NavMeshAreaPrism> CollectVolumes() const;

  /// Extra world-space triangles, built along with the colliders.
  void AddTriangles(const std::vector<Vec3>& vertices, const std::vector<uint32_t>& indices,
                    int area = navarea::kWalkable);
  void ClearTriangles() { extra_ = {}; }

  /// Builds now; false (with a log line) when there is nothing walkable, leaving no mesh.
  bool BuildNavMesh();
  void RemoveData();
  /// The built mesh, or nullptr.
  const NavMeshData* data() const { return data_ && data_->valid() ? data_.get() : nullptr; }
  NavMeshData* mutableData() { return data_ && data_->valid() ? data_.get() : nullptr; }
  /// Source triangle count of the last build.
  size_t sourceTriangles() const { return sourceTriangles_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void Collect(NavMeshSource& src) const;
  std::unique_ptr<NavMeshData> data_;
  NavMeshSource extra_;
  size_t sourceTriangles_ = 0;
};

}  // namespace eng
