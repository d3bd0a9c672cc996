#pragma once
/// One spectator of the arena crowd: dressed in a random crowd colour on its first frame, and cheering with a
/// random one of two animations every time it is shown.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class Animator;
class Material;
class Renderer;
}  // namespace eng

class CrowdController : public eng::Component {
 public:
  /// The spectator's animator.
  eng::Ref<eng::Animator> crowdAnim;
  /// The spectator's body renderer (a skinned mesh in the shipped crowd).
  eng::Ref<eng::Renderer> crowdRenderer;
  /// Materials a spectator picks from.
  std::vector<std::shared_ptr<eng::Material>> crowdColors;
  /// Name of the animator integer parameter that picks the cheer.
  std::string cheerIndex = "CheerIndex";

  void Start() override;
  void OnEnable() override;

  /// World-space centre of the renderer's bounds (the object's position when the renderer has no mesh).
  eng::Vec3 BoundsCenter() const;
};
