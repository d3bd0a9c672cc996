#pragma once
/// Moves its object over a navigation mesh with a Detour crowd agent; while disabled, other code (physics) does.
#include <cstdint>
#include <limits>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/navigation/NavMesh.h"

namespace eng {

class NavMeshData;

class NavMeshAgent : public Component {
 public:
  // Movement settings; changes apply from the next frame.
  float speed = 3.5f;
  float acceleration = 8.0f;
  float angularSpeed = 120.0f;  ///< degrees per second
  float stoppingDistance = 0.0f;
  float radius = 0.5f;
  float height = 2.0f;
  float baseOffset = 0.0f;
  /// Whether the agent writes the object's position and rotation.
  bool updatePosition = true;
  bool updateRotation = true;
  /// Areas the agent walks (bit `1 << area` each): its paths keep to them and destinations snap onto them. A
  /// polygon of a detached piece (see NavMeshBuildSettings::markDetached) is walkable for every mask, so an agent
  /// standing on one is not thrown off it. Changes apply from the next destination.
  uint32_t areaMask = navarea::kAllAreas;

  /// Snaps `target` to the mesh and heads there; false when off the mesh or the target has no mesh nearby.
  bool SetDestination(const Vec3& target);
  const Vec3& destination() const { return destination_; }
  bool hasPath() const { return moving_; }
  bool isStopped() const { return stopped_; }
  void SetStopped(bool stopped);
  bool isOnNavMesh() const { return index_ >= 0; }
  Vec3 velocity() const;
  /// Position the agent simulates (equals the object's position while updatePosition is on).
  Vec3 nextPosition() const;
  /// A path to the destination is being searched.
  bool pathPending() const;
  /// Where the current path ends: the destination, or the reachable point nearest to it when the path is partial
  /// (the destination itself while the path is pending or without a path).
  Vec3 pathEnd() const;
  /// Path length left to the destination; 0 without one.
  float remainingDistance() const;
  /// Moves the agent to `p` (snapped to the mesh); false when no mesh is near.
  bool Warp(const Vec3& p);
  void ResetPath();

  void OnEnable() override;
  void OnDisable() override;

  // Internal to the navigation module.
  void Join(const NavMeshData* mesh, const Vec3& at);
  void Leave();
  void PushParams();
  void AfterCrowdUpdate(float dt);
  bool Place(const Vec3& p);
  /// Follows a small move made by other code (a conveyor carrying the object) along the mesh, keeping the
  /// agent's speed, path and target; false when the mesh does not reach the new position (Place decides then).
  bool Follow(const Vec3& p);
  NavMeshData* mesh_ = nullptr;
  int index_ = -1;
  uint64_t writtenVersion_ = ~0ull;
  /// The object's position when the agent last placed or moved it: a transform written since (its version
  /// changed) counts as moved by other code only when this differs (a scale or a turn leaves the agent walking).
  Vec3 writtenPosition_{0};

 private:
  /// What the crowd's parameters of the agent were made from: PushParams leaves them while it is the same.
  struct ParamsKey {
    uint32_t speed = 0, acceleration = 0, radius = 0, height = 0;  ///< the settings' bits
    uint32_t areaMask = 0, costs = 0;
    const NavMeshData* mesh = nullptr;
    int index = -1;
    bool operator==(const ParamsKey&) const = default;
  };
  ParamsKey CurrentParamsKey() const;
  bool Request();
  ParamsKey pushed_;
  Vec3 destination_{0};
  bool hasDestination_ = false;
  bool moving_ = false;
  bool stopped_ = false;
};

}  // namespace eng
