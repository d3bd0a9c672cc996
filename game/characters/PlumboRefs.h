#pragma once
/// The skin rig: the index of everything a skin brings along (meshes and materials, animator, ragdoll bones,
/// attack volumes, death effects, sound sources, markers), with the switch that turns it into a ragdoll.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "game/core/Enums.h"
#include "game/core/UnlockInfo.h"

namespace eng {
class Animator;
class AnimatorController;
class AudioSource;
class Material;
class Renderer;
}  // namespace eng

class Attack;
class MouthChanger;
class RotationalAttacker;

/// Death-effect template per trap type.
using DeathsByTrapType = std::map<TrapTypes, eng::Prefab>;

class PlumboRefs : public eng::Component {
 public:
  PlumboType type = PlumboType::Plumbo;
  UnlockInfo unlock;
  ::UnlockType unlockType = ::UnlockType::LevelsWon;
  /// The mouth, or empty for skins without one.
  eng::Ref<MouthChanger> mouth;
  /// Root of the bone hierarchy that becomes the ragdoll.
  eng::Ref<eng::GameObject> root;
  eng::Ref<eng::GameObject> shadow;
  /// Smoke shown after a Burn death and after a Laser death.
  eng::Ref<eng::GameObject> runSmoke, laserSmoke;
  /// Lightning effects; switched off at death.
  std::vector<eng::Ref<eng::GameObject>> lightningVFX;
  eng::Ref<eng::GameObject> lightningGround;
  /// Present when the skin supports the power-up bar.
  eng::Ref<eng::GameObject> powerUpBar;
  /// Crown of the leading arena character, or empty.
  eng::Ref<eng::GameObject> crownIcon;
  /// The parts whose materials are swapped; eyes, brow and mouthArea may be empty.
  eng::Ref<eng::Renderer> body, eyes, brow, mouthArea;
  eng::Ref<eng::Animator> anim;
  std::shared_ptr<eng::AnimatorController> animController;
  std::shared_ptr<eng::Material> ogBodyMat, ogMouthMat;
  /// Material of a burned body.
  std::shared_ptr<eng::Material> burnedMat;
  /// The skin's attack volume.
  eng::Ref<::Attack> attacker;
  /// Spinning attack volume, or empty.
  eng::Ref<RotationalAttacker> helicopterAttacker;
  /// Death effect per trap type (used for the slicing types).
  DeathsByTrapType deathsVfxs;
  /// Authored; no behaviour uses it.
  DeathsByTrapType deathsTemp;
  eng::Ref<eng::AudioSource> vfxAS, deathAS;
  /// Holder of the visible meshes; blinked during respawn invincibility.
  eng::Ref<eng::GameObject> MeshHodler;

  // Read accessors.
  PlumboType Type() const { return type; }
  const UnlockInfo& Unlock() const { return unlock; }
  ::UnlockType UnlockType() const { return unlockType; }
  MouthChanger* Mouth() const { return mouth.get(); }
  eng::GameObject* Root() const { return root.get(); }
  eng::GameObject* Shadow() const { return shadow.get(); }
  eng::GameObject* RunSmoke() const { return runSmoke.get(); }
  eng::GameObject* LaserSmoke() const { return laserSmoke.get(); }
  const std::vector<eng::Ref<eng::GameObject>>& Lightning() const { return lightningVFX; }
  eng::GameObject* LightningGround() const { return lightningGround.get(); }
  eng::GameObject* PowerUpBar() const { return powerUpBar.get(); }
  eng::GameObject* CrownIcon() const { return crownIcon.get(); }
  eng::Renderer* Body() const { return body.get(); }
  eng::Renderer* Eyes() const { return eyes.get(); }
  eng::Renderer* Brow() const { return brow.get(); }
  eng::Renderer* MouthArea() const { return mouthArea.get(); }
  eng::Animator* Anim() const { return anim.get(); }
  const std::shared_ptr<eng::AnimatorController>& AnimController() const { return animController; }
  const std::shared_ptr<eng::Material>& OgBodyMat() const { return ogBodyMat; }
  const std::shared_ptr<eng::Material>& OgMouthMat() const { return ogMouthMat; }
  const std::shared_ptr<eng::Material>& BurnedMat() const { return burnedMat; }
  ::Attack* Attacker() const { return attacker.get(); }
  RotationalAttacker* HelicopterAttacker() const { return helicopterAttacker.get(); }
  const DeathsByTrapType& DeathsVfxs() const { return deathsVfxs; }
  eng::AudioSource* VFXAS() const { return vfxAS.get(); }
  eng::AudioSource* DeathAS() const { return deathAS.get(); }

  /// Turns the rig into a ragdoll: bone colliders on, joints re-seated, animator off, detached with its world
  /// pose on layers 0 and 9; removed after "RagdollTimer" seconds unless it is the local player's rig.
  void ActivateRagdoll();

  void Start() override;

  /// Layer of ragdoll bones.
  static constexpr int kRagdollLayer = 9;
};
