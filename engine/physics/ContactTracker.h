#pragma once
/// Trigger and collision notifications: the touching pairs of colliders after each physics tick, diffed against
/// the tick before into enter, stay and exit calls on the objects' components and the colliders' streams.
#include <compare>
#include <cstdint>
#include <tuple>
#include <vector>

#include "engine/physics/Physics.h"

class btDispatcher;
class btPersistentManifold;

namespace eng {

class Collider;
class PhysicsWorld;

/// A registered collider by slot and the slot's generation: a handle of a removed collider finds nothing.
struct ColliderHandle {
  uint32_t slot = 0, gen = 0;
  static ColliderHandle Of(const Collider& c);
  auto operator<=>(const ColliderHandle&) const = default;
};

class ContactTracker {
 public:
  explicit ContactTracker(const PhysicsWorld& world) : world_(world) {}

  /// Reads the manifolds of the tick just stepped and delivers what began, lasted and ended since the last one.
  void Collect(btDispatcher& dispatcher);
  /// Ends every pair `c` is in, with exit notifications (before `c` leaves the world).
  void EndPairsOf(Collider& c);
  size_t pairCount() const { return pairs_.size(); }

 private:
  struct Pair {
    ColliderHandle a, b;  // a < b
    bool trigger = false;
    auto operator<=>(const Pair& o) const { return std::tie(a, b) <=> std::tie(o.a, o.b); }
    bool operator==(const Pair& o) const { return a == o.a && b == o.b; }
  };
  /// One manifold of a pair (or one point of it, for compound bodies whose points map to different colliders).
  struct RawContact {
    Pair pair;
    const btPersistentManifold* manifold;
    int point;      // -1: every point of the manifold
    bool flip;      // body 0 of the manifold is the pair's b
    bool touching;  // some point at distance <= 0
  };
  enum class Kind { Enter, Stay, Exit };
  struct Event {
    Pair pair;
    Kind kind;
    size_t firstPoint = 0, pointCount = 0;  ///< collision enters: their points in the tick's point list
  };

  void Dispatch(const Pair& p, Kind kind, const ContactPoint* points, size_t pointCount);

  const PhysicsWorld& world_;
  std::vector<Pair> pairs_;  // the pairs of the last tick, sorted
  // Buffers of Collect, kept between ticks so that a tick allocates nothing once they are large enough.
  std::vector<RawContact> contacts_;
  std::vector<Pair> current_;
  std::vector<Event> events_;
  std::vector<ContactPoint> points_;
};

}  // namespace eng
