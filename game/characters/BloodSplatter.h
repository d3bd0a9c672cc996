#pragma once
/// Blood decals: a collider that hits something leaves at most one decal per spawn period, placed just above the
/// floor under the contact; decals fade out after "BloodSplatterLifetime" seconds.
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"

namespace eng {
struct Collision;
class ParticleSystem;
}  // namespace eng

class BloodSplatter : public eng::Component {
 public:
  /// Template of the decal.
  eng::Prefab bloodSplatterVFX;
  /// Seconds between decals.
  float m_spawnRate = 0.5f;
  /// Seconds left until the next decal may be made.
  double currentRate = 0.0;

  void SetBloodSplatterVFX(eng::Prefab t) { bloodSplatterVFX = std::move(t); }

  /// Layers the decal is dropped onto: ground (13), the stage floors (15) and props (18).
  static constexpr unsigned kGroundMask = 0x4A000u;

  void Start() override;
  void Update() override;
  void OnCollisionEnter(const eng::Collision& c) override;

  /// The last decal made, for callers that want to follow it.
  eng::GameObject* lastDecal() const { return lastDecal_.get(); }

 private:
  eng::Ref<eng::GameObject> lastDecal_;
};

class BloodSplatterFadeOut : public eng::Component {
 public:
  /// No behaviour uses it.
  eng::Ref<eng::ParticleSystem> splatter;
  /// Seconds before the decal is removed.
  float vfxLifetime = 0.0f;
  void Start() override;
};
