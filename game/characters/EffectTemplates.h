#pragma once
/// The short-lived effect templates of the characters: the spark of a landed hit, the spray of blood, the smoke
/// of a burnt character and the splashes of a fall into water or acid. Each is a particle burst that removes
/// itself after its own lifetime (a DisableTimed that destroys), so the code that makes one never tracks it.
/// They are visual only: no physics bodies, and the particles draw from their own generator, never the match's.
#include "engine/core/Engine.h"

/// Seconds each effect lives before it removes itself (counted from each enabling, in scaled game time).
struct EffectLifetimes {
  static constexpr float kHit = 2.0f;
  static constexpr float kBlood = 1.5f;
  static constexpr float kSmoke = 3.5f;
  static constexpr float kSplash = 2.0f;
};

/// Sparks and a flash where a hit lands (`hitVfx`).
eng::Prefab HitEffectTemplate();
/// A spray of red droplets from a hit or a trap (`bloodVfx`).
eng::Prefab BloodEffectTemplate();
/// A puff of dark smoke rising from a burnt or lasered character (`smokeVFX`).
eng::Prefab SmokeEffectTemplate();
/// A burst of water droplets and a ring on the surface (`waterVFX`).
eng::Prefab WaterSplashTemplate();
/// A green burst of acid with rising fumes (`acidVFX`).
eng::Prefab AcidSplashTemplate();
