/*
 * Assembles short-lived effects in code: a root that destroys itself by a timer, particle bursts
 * under it and, for hits and splashes, a sprite that grows and fades. The public functions return
 * builders, so nothing is created until a builder runs, and each run makes a fresh tree. A
 * lifetime must outlast the effect's longest particle, or the root's removal cuts it off.
 */
#include "game/characters/EffectTemplates.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextureGen.h"
#include "game/helpers/TimedHelpers.h"

namespace {

/// A flat ring on a surface that widens and fades over `duration` seconds of game time (the ripple of a splash,
/// the flash of a hit).
class EffectRipple : public eng::Component {
 public:
  // Seconds from the first size to the last; zero or less jumps straight to the end state.
  float duration = 0.6f;
  float startSize = 0.3f;
  float endSize = 2.0f;
  // Colour at the start; the fade scales its alpha on the sprite and leaves this value alone.
  eng::Color color{1, 1, 1, 1};
  eng::SpriteRenderer* ring = nullptr;

  void Update() override {
    age_ += eng::Time::deltaTime();
    const float f = std::clamp(duration > 0 ? age_ / duration : 1.0f, 0.0f, 1.0f);
    // Fast at first, slowing as it spreads.
    const float grow = 1.0f - (1.0f - f) * (1.0f - f);
    // At half time the growth stands at 0.75, so a ring going from 0.8 to 4.0 is already 3.2 wide.
    transform()->SetLocalScale(eng::Vec3(startSize + (endSize - startSize) * grow));
    if (ring) {
      // Worked out from the stored colour and not from the ring's current one, or the fade would
      // compound from frame to frame.
      ring->color = color;
      ring->color.a = color.a * (1.0f - f);
    }
  }

 private:
  float age_ = 0;
};

/// The effect's root: removes itself `lifetime` seconds after it is enabled.
eng::GameObject* EffectRoot(const char* name, float lifetime) {
  eng::GameObject* root = eng::GameObject::Create(name);
  auto* timed = root->AddComponent<DisableTimed>();
  timed->disableAfterSeconds = lifetime;
  timed->destroy = true;
  return root;
}

// Applies the preset before the caller touches `params`; applied later, it could overwrite the
// caller's values.
eng::ParticleSystem* Burst(const char* name, eng::Transform* parent, eng::ParticlePreset preset) {
  eng::GameObject* g = eng::GameObject::Create(name, parent);
  auto* ps = g->AddComponent<eng::ParticleSystem>();
  ps->ApplyPreset(preset);
  return ps;
}

/// A one-shot burst: no looping and no steady emission, only `count` particles at the start.
void OneShot(eng::ParticleParams& p, int count) {
  p.loop = false;
  p.emissionRate = 0;
  p.burstCount = count;
  p.duration = 0.1f;
}

// `flat` picks one of two looks: a ring turned to lie on the surface, or a soft disc that faces
// the camera.
EffectRipple* Ripple(eng::Transform* parent, bool flat, const eng::Color& color, float duration, float from, float to) {
  eng::GameObject* g = eng::GameObject::Create("Ripple", parent);
  if (flat) g->transform()->SetLocalRotation(eng::Euler(90, 0, 0));
  auto* r = g->AddComponent<eng::SpriteRenderer>();
  // Both textures are static: made on the first ripple and shared by the later ones.
  static auto ringTex = eng::textures::Disc(128, 10.0f);  // a ring 10 of 128 pixels wide
  static auto flashTex = eng::textures::SoftDisc(64, 0.2f);
  // The second argument follows each texture's width, so `from` and `to` mean the same size for
  // ring and flash.
  r->sprite = eng::Sprite::Create(flat ? ringTex : flashTex, flat ? 128.0f : 64.0f);
  r->billboard = !flat;
  r->color = color;
  auto* ripple = g->AddComponent<EffectRipple>();
  ripple->ring = r;
  ripple->color = color;
  ripple->duration = duration;
  ripple->startSize = from;
  ripple->endSize = to;
  // Sets the first size at once; a frame drawn before the first Update would otherwise show the
  // sprite at scale 1.
  g->transform()->SetLocalScale(eng::Vec3(from));
  return ripple;
}

eng::GameObject* BuildHit() {
  eng::GameObject* root = EffectRoot("HitVfx", EffectLifetimes::kHit);
  auto* sparks = Burst("Sparks", root->transform(), eng::ParticlePreset::Sparks);
  OneShot(sparks->params, 24);
  sparks->params.startLifetime = 0.4f;
  sparks->params.startSpeed = 7.0f;
  sparks->params.startSize = 0.26f;
  sparks->params.spreadAngle = 180;  // all round the point of the hit
  sparks->params.gravity = 4.0f;
  sparks->params.startColor = eng::Color(1.0f, 0.97f, 0.7f, 1.0f);
  sparks->params.endColor = eng::Color(1.0f, 0.55f, 0.15f, 0.0f);
  // The flash ends after 0.25 s, before the sparks with their 0.4 s.
  Ripple(root->transform(), false, eng::Color(1.0f, 0.97f, 0.8f, 0.95f), 0.25f, 0.6f, 2.2f);
  return root;
}

eng::GameObject* BuildBlood() {
  eng::GameObject* root = EffectRoot("BloodVfx", EffectLifetimes::kBlood);
  // Beyond the one-shot settings only size and speed are changed; colours, spread and lifetime
  // stay those of the preset.
  auto* spray = Burst("Spray", root->transform(), eng::ParticlePreset::Blood);
  OneShot(spray->params, 32);
  spray->params.startSize = 0.28f;
  spray->params.startSpeed = 4.5f;
  return root;
}

eng::GameObject* BuildSmoke() {
  eng::GameObject* root = EffectRoot("SmokeVfx", EffectLifetimes::kSmoke);
  auto* puff = Burst("Smoke", root->transform(), eng::ParticlePreset::Smoke);
  eng::ParticleParams& p = puff->params;
  // Thick at the start, then thinning out; every particle is gone well before the effect removes itself.
  p.loop = false;
  // Emission adds about 19 particles (16 a second for 1.2 s) to the burst of 10. The last are gone
  // at about 2.8 s, inside the 3.5 s of kSmoke.
  p.duration = 1.2f;
  p.burstCount = 10;
  p.emissionRate = 16;
  p.startLifetime = 1.6f;
  p.startSpeed = 1.4f;
  p.startSize = 0.8f;
  p.shapeRadius = 0.35f;
  p.startColor = eng::Color(0.32f, 0.3f, 0.3f, 0.8f);
  p.endColor = eng::Color(0.55f, 0.55f, 0.58f, 0.0f);
  return root;
}

eng::GameObject* BuildSplash(const char* name, const eng::Color& drop, const eng::Color& dropEnd,
                             const eng::Color& ring, bool fumes) {
  eng::GameObject* root = EffectRoot(name, EffectLifetimes::kSplash);
  auto* burst = Burst("Drops", root->transform(), eng::ParticlePreset::Splash);
  OneShot(burst->params, 60);
  burst->params.startSpeed = 6.5f;
  burst->params.startSize = 0.45f;
  burst->params.spreadAngle = 30;
  burst->params.shapeRadius = 0.35f;
  burst->params.startColor = drop;
  burst->params.endColor = dropEnd;
  // Ripple takes only a parent, so the small lift above the surface sits on an object in between.
  eng::GameObject* surface = eng::GameObject::Create("Surface", root->transform());
  surface->transform()->SetLocalPosition(eng::Vec3(0, 0.04f, 0));
  Ripple(surface->transform(), true, ring, 1.0f, 0.8f, 4.0f);
  if (fumes) {
    auto* vapour = Burst("Fumes", root->transform(), eng::ParticlePreset::Smoke);
    eng::ParticleParams& p = vapour->params;
    p.loop = false;
    // The fumes end at about 1.5 s (0.5 of emission and 1.0 of life), inside the 2.0 s of kSplash.
    p.duration = 0.5f;
    p.burstCount = 6;
    p.emissionRate = 16;
    p.startLifetime = 1.0f;
    p.startSize = 0.7f;
    p.shapeRadius = 0.5f;
    p.startColor = eng::Color(0.55f, 0.95f, 0.25f, 0.6f);
    p.endColor = eng::Color(0.75f, 1.0f, 0.5f, 0.0f);
  }
  return root;
}

}  // namespace

eng::Prefab HitEffectTemplate() { return BuildHit; }
eng::Prefab BloodEffectTemplate() { return BuildBlood; }
eng::Prefab SmokeEffectTemplate() { return BuildSmoke; }

// The splash builder takes arguments, so a lambda binds them; the builders above convert directly.
eng::Prefab WaterSplashTemplate() {
  return [] {
    // Foam white, so it reads against the blue of the water.
    return BuildSplash("WaterSplash", eng::Color(0.92f, 0.98f, 1.0f, 1.0f), eng::Color(0.6f, 0.85f, 1.0f, 0.0f),
                       eng::Color(1.0f, 1.0f, 1.0f, 1.0f), false);
  };
}

eng::Prefab AcidSplashTemplate() {
  return [] {
    return BuildSplash("AcidSplash", eng::Color(0.45f, 1.0f, 0.1f, 1.0f), eng::Color(0.85f, 1.0f, 0.3f, 0.0f),
                       eng::Color(0.6f, 1.0f, 0.2f, 1.0f), true);
  };
}
