#pragma once
/// The engine's navigation system: the built meshes of the scene and their agents, with one crowd update per frame.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/navigation/NavMesh.h"

namespace eng {

class NavMeshSurface;
class NavMeshAgent;
class NavMeshData;

class NavigationWorld final : public EngineSystem {
 public:
  NavigationWorld();
  ~NavigationWorld() override;
  /// The current engine's navigation system, created (and owned by the engine) on first use.
  static NavigationWorld& Instance();
  static NavigationWorld* Find();

  void PostUpdate() override;
  int order() const override { return 100; }

  void AddSurface(NavMeshSurface& s);
  void RemoveSurface(NavMeshSurface& s);
  /// A surface's mesh is about to be replaced or dropped: its agents leave it.
  void MeshChanging(const NavMeshData& d);
  /// A surface has a new mesh: agents waiting for one try to join.
  void MeshBuilt();
  void AddAgent(NavMeshAgent& a);
  void RemoveAgent(NavMeshAgent& a);

  /// Valid meshes of enabled surfaces.
  std::vector<const NavMeshData*> meshes() const;
  /// The enabled surfaces (each with a mesh or none), in the order meshes() lists theirs.
  const std::vector<NavMeshSurface*>& surfaces() const { return surfaces_; }
  /// The mesh with the nearest polygon to `p` inside half extents `ext`, with that point.
  const NavMeshData* Locate(const Vec3& p, const Vec3& ext, uint32_t areaMask, Vec3& at) const;

 private:
  std::vector<NavMeshSurface*> surfaces_;
  std::vector<NavMeshAgent*> agents_;
};

}  // namespace eng
