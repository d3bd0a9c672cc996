#include "game/core/CameraSample.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"

namespace {

/// Whether `g` or anything below it sits on one of `layerMask`'s layers. A physics object's colliders sit on its
/// game object or below it, so an object for which this is false can report no hit on those layers.
bool SubtreeOnLayers(const eng::GameObject* g, uint32_t layerMask) {
  if (eng::layers::Bit(g->layer()) & layerMask) return true;
  for (const eng::Transform* child : g->transform()->children())
    if (SubtreeOnLayers(child->gameObject(), layerMask)) return true;
  return false;
}

/// The nearest hit of the ray, as a plain ray query finds it, testing exactly only the objects that carry a
/// collider on the sampled layers, and only until the nearest hit is known.
std::optional<eng::Vec3> NearestOnLayers(const eng::Vec3& origin, const eng::Vec3& direction, float distance,
                                         uint32_t layerMask) {
  eng::QueryFilter filter;
  filter.skip = [layerMask](const eng::GameObject* g) { return !SubtreeOnLayers(g, layerMask); };
  std::optional<eng::Vec3> point;
  eng::Physics::RaycastEach(origin, direction, distance, layerMask, eng::QueryTriggerInteraction::Collide, filter,
                            [&](const eng::RaycastHit& h) {
                              point = h.point;
                              return false;
                            });
  return point;
}

}  // namespace

CameraSample::Entry CameraSample::last_;
int64_t CameraSample::cast_ = 0;

std::optional<eng::Vec3> CameraSample::Forward(eng::Camera& cam, float distance, uint32_t layerMask) {
  const eng::Vec3 origin = cam.transform()->position();
  const eng::Vec3 direction = cam.transform()->forward();
  const int64_t frame = eng::Time::frameCount();
  Entry& e = last_;
  if (e.camera.get() == &cam && e.frame == frame && e.origin == origin && e.direction == direction &&
      e.distance == distance && e.mask == layerMask)
    return e.point;
  ++cast_;
  e = Entry{eng::Ref<eng::Camera>(&cam),
            frame,
            origin,
            direction,
            distance,
            layerMask,
            NearestOnLayers(origin, direction, distance, layerMask)};
  return e.point;
}

int64_t CameraSample::cast() { return cast_; }
