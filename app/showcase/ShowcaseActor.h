#pragma once
/// Drives one character of the showcase scene: hops and sways along a path, bends its bones, feeds its
/// motion to the wobble, and cycles the mouth strip by texture offset.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace showcase {

class ShowcaseActor : public eng::Component {
 public:
  eng::Vec3 home{0, 0, 0};
  float swing = 1.0f;  // sideways travel, world units
  float speed = 1.0f;
  float phase = 0.0f;
  std::vector<eng::Ref<eng::Transform>> bones;
  eng::Ref<eng::SkinnedMeshRenderer> body;
  std::shared_ptr<eng::Material> mouth;

  void Update() override;

 private:
  eng::Vec3 last_{0, 0, 0};
  bool hasLast_ = false;
};

}  // namespace showcase
