#pragma once
/// Physics scene queries (rays, sweeps, overlaps) and the records they and the contact notifications return.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

class Collider;
class RigidBody;
class GameObject;

/// Whether trigger colliders take part in a query.
enum class QueryTriggerInteraction { Ignore, Collide };

/// Bit masks over the 32 layers.
namespace layers {
inline constexpr uint32_t kEverything = 0xffffffffu;
/// Every layer but "Ignore Raycast" (2): the default for queries.
inline constexpr uint32_t kDefaultRaycast = ~(1u << 2);
constexpr uint32_t Bit(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }
}  // namespace layers

/// One hit of a ray or sweep query.
struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point{0};
  Vec3 normal{0};
  float distance = 0;
  RigidBody* rigidbody() const;
  GameObject* gameObject() const;
};

/// One contact point of a collision notification; the normal points from the other collider towards this one.
struct ContactPoint {
  Vec3 point{0};
  Vec3 normal{0};
  float separation = 0;
};

/// What a collision enter/exit notification tells the receiver about the other side.
struct Collision {
  Collider* collider = nullptr;  ///< the other collider
  Collider* thisCollider = nullptr;
  RigidBody* rigidbody = nullptr;  ///< the other collider's body, if any
  GameObject* gameObject = nullptr;
  Vec3 relativeVelocity{0};
  std::vector<ContactPoint> contacts;
};

/// Narrows a query before Bullet's exact test, one physics object at a time: a rigid body with every collider it
/// carries, or one collider without a body. Leaving an object out only drops its hits; the others are found, and
/// come back, exactly as without the filter.
struct QueryFilter {
  /// Only trigger colliders are tested (a body carries none: triggers stand alone).
  bool triggersOnly = false;
  /// Leaves out the objects whose game object this answers true for. A body's colliders sit on its game object
  /// or below it, so a predicate that holds for a whole subtree may leave the body out with all of them.
  std::function<bool(const GameObject*)> skip;
};

/// Static queries against the current engine's physics world.
struct Physics {
  static std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = 1e6f,
                                           uint32_t layerMask = layers::kDefaultRaycast,
                                           QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
  /// Every hit along the ray, nearest first.
  static std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance = 1e6f,
                                            uint32_t layerMask = layers::kDefaultRaycast,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
  /// RaycastAll over the objects `filter` lets through.
  static std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            uint32_t layerMask, QueryTriggerInteraction triggers,
                                            const QueryFilter& filter);
  /// The hits of RaycastAll over the objects `filter` lets through, handed to `visit` nearest first until it
  /// returns false; an object whose bounds the ray enters only beyond the last hit handed out is never tested
  /// exactly. Hits at the same distance come in the order RaycastAll gives them for a short list.
  static void RaycastEach(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                          QueryTriggerInteraction triggers, const QueryFilter& filter,
                          const std::function<bool(const RaycastHit&)>& visit);
  static std::optional<RaycastHit> SphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                              float maxDistance = 1e6f, uint32_t layerMask = layers::kDefaultRaycast,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
  static std::optional<RaycastHit> BoxCast(const Vec3& center, const Vec3& halfExtents, const Vec3& direction,
                                           const Quat& orientation = Quat(1, 0, 0, 0), float maxDistance = 1e6f,
                                           uint32_t layerMask = layers::kDefaultRaycast,
                                           QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
  /// Colliders touching or inside the sphere, each once.
  static std::vector<Collider*> OverlapSphere(const Vec3& position, float radius,
                                              uint32_t layerMask = layers::kEverything,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
  /// OverlapSphere over the objects `filter` lets through.
  static std::vector<Collider*> OverlapSphere(const Vec3& position, float radius, uint32_t layerMask,
                                              QueryTriggerInteraction triggers, const QueryFilter& filter);
  static Vec3 gravity();
  static void SetGravity(const Vec3& g);
  static void IgnoreLayerCollision(int a, int b, bool ignore = true);
  static bool GetIgnoreLayerCollision(int a, int b);
};

}  // namespace eng
