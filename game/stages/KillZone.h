#pragma once
/// A kill zone of a stage: a trigger volume (the void under the stage, a pool of water or acid) in which any
/// character whose body enters dies. Its scene object carries the tag "Killzone" so bots can tell they stand
/// over one.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/core/Enums.h"

namespace eng {
class Collider;
class GameObject;
class Transform;
}  // namespace eng

class KillZone : public eng::Component {
 public:
  /// Kind of zone (fall 0, water 1, acid 2).
  using KillEffect = ::KillEffect;

  /// The tag of every kill-zone scene object.
  static constexpr const char* kTag = "Killzone";
  /// How near the walkable navigation mesh a zone's origin must lie for bots to be spared.
  static constexpr float kBotSpareDistance = 0.3f;

  /// The volume watched for entering characters.
  eng::Ref<eng::Collider> col;
  /// Kind of zone.
  KillEffect effect = KillEffect::fall;
  /// Marks the liquid surface (the splash height); passed to the death as its waterHeight.
  eng::Ref<eng::GameObject> spawnHeight;

  /// The death cause of a zone kind: fall gives Fall, water and acid give Drowned.
  static DeathCause CauseFor(KillEffect effect);

  /// Tags the object as early as possible (others rely on the tag from the first frame).
  void Awake() override;
  /// Tags the object and subscribes to the trigger-enter notifications of `col`.
  void Start() override;

  /// The routine started for one entering collider: waits out a shown loss, resolves the character and kills it.
  eng::Routine KillRoutine(eng::Ref<eng::Collider> other);

 private:
  eng::Subscription enterSub_;
};

/// Builds a kill-zone object under `parent`: a box trigger of full size `size` centred at local `position`,
/// tagged "Killzone", with the given effect and liquid-surface marker (may be null for fall zones).
eng::GameObject* BuildKillZone(eng::Transform* parent, eng::Vec3 position, eng::Vec3 size, KillEffect effect,
                               eng::GameObject* spawnHeight);
