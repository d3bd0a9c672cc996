#pragma once
/// Random places on the stage's navigation mesh, always on the "Walkable" area: wander destinations, spawn and
/// respawn points, power-up spots.
#include <cstdint>

#include "engine/core/Math.h"

namespace eng {
class NavMeshAgent;
}

/// An axis-aligned box.
struct NavBounds {
  eng::Vec3 min{0};
  eng::Vec3 max{0};
  bool empty = true;
};

class AiTarn {
 public:
  /// Search distance of GetValidPointInNavMesh without an argument.
  static constexpr float kDefaultSearchDistance = 10.0f;
  /// Search distance around the random point of GetRandomPosInRadius.
  static constexpr float kRadiusSearchDistance = 10.0f;
  /// How far OffHazards steps past the rim of a footprint.
  static constexpr float kOffHazardStep = 0.3f;

  /// The area mask of "Walkable": 1 shifted left by the area's index modulo 32 (0 when there is no such area).
  static uint32_t WalkableMask();
  /// The areas a bot walks: "Walkable", "Jump" and "Risky" (crossed only where there is no way around); never
  /// "Hazard", the footprints of deadly traps.
  static uint32_t BotAreaMask();
  /// `point` itself when the navigation mesh under it (within 1) is not a hazard's footprint ("Hazard" or
  /// "Risky"); otherwise the nearest "Walkable" point (within 10; `point` itself when there is none).
  static eng::Vec3 OffHazards(const eng::Vec3& point);
  /// The bounds of every vertex of the current navigation mesh's triangulation, computed anew on each call.
  static NavBounds GetNavMeshBounds();
  /// A point with x, y and z drawn independently and uniformly within the box, both ends included.
  static eng::Vec3 RandomVector3InBounds(const NavBounds& bounds);
  /// A random "Walkable" point: random points of the bounds snapped to the nearest "Walkable" point within 10.
  static eng::Vec3 GetValidPointInNavMesh();
  /// The same with search distance `maxDistance`.
  static eng::Vec3 GetValidPointInNavMesh(float maxDistance);
  /// The "Walkable" point nearest (within 10) to a random point within `dist` of `origin`; `origin` itself when
  /// nothing is found.
  static eng::Vec3 GetRandomPosInRadius(eng::Vec3 origin, float dist);
  /// Whether a "Walkable" point lies within the agent's radius of its position.
  static bool IsOnValidPosition(const eng::NavMeshAgent& agent);

  /// Samples drawn before GetValidPointInNavMesh gives up on chance and takes a point of a walkable triangle.
  static constexpr int kMaxAttempts = 10000;
};
