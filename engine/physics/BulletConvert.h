#pragma once
/// Conversions between engine math types and Bullet's (internal to the physics and navigation modules).
#include <btBulletDynamicsCommon.h>

#include "engine/core/Math.h"

namespace eng::bt {

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform Pose(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

/// Bits kept in btCollisionObject::getUserIndex3(). kEnginePosed: only the engine moves the object (a static
/// collider, a trigger or a kinematic body), always through setWorldTransform, so its broadphase box changes only
/// with its update revision.
enum ObjectKind : int { kBody = 1, kTrigger = 2, kDynamic = 4, kEnginePosed = 8 };

}  // namespace eng::bt
