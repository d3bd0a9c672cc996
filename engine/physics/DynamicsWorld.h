#pragma once
/// The Bullet world the engine steps. Bullet recomputes the broadphase box of every object on every step; most of
/// the scene (static colliders, triggers at rest, kinematic bodies at rest) has not moved since the step before,
/// and its box is the one already stored. This world leaves out the computation for objects that only the engine
/// poses and whose pose is the one of their last box update, and does the broadphase's bookkeeping of an unchanged
/// box instead, so that the broadphase ends each step in the state the full update leaves it in.
#include <btBulletDynamicsCommon.h>

#include <cstdint>

namespace eng {

class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  DynamicsWorld(btDispatcher* dispatcher, btDbvtBroadphase* broadphase, btConstraintSolver* solver,
                btCollisionConfiguration* config);

  void updateAabbs() override;
  /// Recomputes one object's box now (after the engine moved it) and remembers the pose it was computed for.
  void UpdateBox(btCollisionObject* obj);

  /// Boxes computed and boxes found unchanged by updateAabbs, over the world's life.
  uint64_t boxesComputed() const { return boxesComputed_; }
  uint64_t boxesKept() const { return boxesKept_; }

 protected:
  /// Where the update revision of the object's last box update is kept, for an object only the engine moves
  /// (always through setWorldTransform, which advances the revision); nullptr: its box is computed every time.
  virtual int* BoxRevisionOf(btCollisionObject* obj) const = 0;

 private:
  void UpdateAndRemember(btCollisionObject* obj, int* revision);

  btDbvtBroadphase* broadphase_;
  uint64_t boxesComputed_ = 0, boxesKept_ = 0;
};

}  // namespace eng
