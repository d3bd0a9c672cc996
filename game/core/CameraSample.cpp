#include "game/core/CameraSample.h"

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"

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
  const auto hit = eng::Physics::Raycast(origin, direction, distance, layerMask);
  e = Entry{eng::Ref<eng::Camera>(&cam),
            frame,
            origin,
            direction,
            distance,
            layerMask,
            hit ? std::optional<eng::Vec3>(hit->point) : std::nullopt};
  return e.point;
}

int64_t CameraSample::cast() { return cast_; }
