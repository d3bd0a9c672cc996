#include "game/camera/CrowdController.h"

#include "engine/anim/Animator.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "game/core/GameLogic.h"

void CrowdController::Start() {
  if (crowdRenderer && !crowdColors.empty())
    crowdRenderer->SetSharedMaterial(GameLogic::GetRandomValueFromIEnumerable(crowdColors));
}

void CrowdController::OnEnable() {
  // 1 or 2: the upper bound of the integer range is exclusive.
  if (crowdAnim) crowdAnim->SetInteger(cheerIndex, GameLogic::RandomRange(1, 3));
}

eng::Vec3 CrowdController::BoundsCenter() const {
  eng::Renderer* r = crowdRenderer.get();
  if (!r) return transform()->position();
  std::shared_ptr<eng::Mesh> mesh;
  if (auto* skinned = dynamic_cast<eng::SkinnedMeshRenderer*>(r)) mesh = skinned->mesh;
  if (auto* plain = dynamic_cast<eng::MeshRenderer*>(r)) mesh = plain->mesh;
  if (!mesh) return r->transform()->position();
  // The centre of an affinely transformed box is the transformed centre of the box.
  return r->transform()->TransformPoint(mesh->bounds().center());
}
