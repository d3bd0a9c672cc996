/*
 * Simulates particles on the CPU and draws them as quads facing the camera. Update() passes the
 * frame time to Simulate(), which emits, ages, moves and removes particles; Draw() only reads the
 * result. Play() and Stop() control emission alone, so live particles keep moving and fading after
 * a stop. Positions are in world space, so particles already emitted do not follow the object.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/render/TextureGen.h"

namespace eng {

ParticleSystem::ParticleSystem() { RefreshMaterial(); }

// Builds a new material each time, so properties set on the previous one do not carry over.
// additiveShader_ records the mode it was built for, which Simulate() compares with params.
void ParticleSystem::RefreshMaterial() {
  auto m = Material::Create(params.additive ? "Particles/Additive" : "Sprite");
  m->SetMainTexture(textures::SoftDisc(64, 0.35f));
  SetSharedMaterial(m);
  additiveShader_ = params.additive;
}

ParticleParams ParticleSystem::Preset(ParticlePreset p) {
  ParticleParams q;
  switch (p) {
    case ParticlePreset::Smoke:
      q.emissionRate = 14, q.startLifetime = 1.8f, q.startSpeed = 0.9f, q.startSize = 0.45f, q.endSizeFactor = 2.6f;
      q.startColor = Color(0.85f, 0.85f, 0.88f, 0.7f), q.endColor = Color(0.6f, 0.6f, 0.65f, 0.0f);
      // Simulate() subtracts gravity from the vertical velocity, so a negative value makes smoke
      // rise.
      q.gravity = -0.4f, q.drag = 0.6f, q.spreadAngle = 20, q.shapeRadius = 0.2f;
      break;
    case ParticlePreset::Splash:
      // With no steady rate and no loop, all 40 particles come from the single burst on the first
      // simulated step.
      q.loop = false, q.emissionRate = 0, q.burstCount = 40, q.duration = 0.1f, q.startLifetime = 0.9f;
      q.startSpeed = 4.5f, q.startSize = 0.22f, q.endSizeFactor = 0.4f, q.gravity = 12, q.spreadAngle = 35;
      q.startColor = Color(0.55f, 0.85f, 1.0f, 0.95f), q.endColor = Color(0.85f, 0.95f, 1.0f, 0.0f);
      break;
    case ParticlePreset::Sparks:
      q.emissionRate = 30, q.startLifetime = 0.5f, q.startSpeed = 5, q.startSize = 0.1f, q.endSizeFactor = 0.2f;
      q.gravity = 9, q.spreadAngle = 60, q.additive = true;
      q.startColor = Color(1.0f, 0.9f, 0.4f, 1.0f), q.endColor = Color(1.0f, 0.4f, 0.1f, 0.0f);
      break;
    case ParticlePreset::Fire:
      q.emissionRate = 40, q.startLifetime = 0.8f, q.startSpeed = 1.6f, q.startSize = 0.5f, q.endSizeFactor = 0.15f;
      q.gravity = -2.0f, q.spreadAngle = 12, q.shapeRadius = 0.25f;
      // Alpha-blended rather than additive, so flames keep their colour over bright scenes.
      q.startColor = Color(1.0f, 0.85f, 0.25f, 0.95f), q.endColor = Color(1.0f, 0.2f, 0.08f, 0.0f);
      break;
    case ParticlePreset::Blood:
      q.loop = false, q.emissionRate = 0, q.burstCount = 30, q.duration = 0.1f, q.startLifetime = 0.8f;
      q.startSpeed = 3.5f, q.startSize = 0.18f, q.endSizeFactor = 0.6f, q.gravity = 10, q.spreadAngle = 50;
      q.startColor = Color(0.85f, 0.05f, 0.1f, 1.0f), q.endColor = Color(0.5f, 0.0f, 0.05f, 0.0f);
      break;
  }
  return q;
}

void ParticleSystem::ApplyPreset(ParticlePreset p) {
  // Replaces every parameter, including ones the caller had changed. Live particles keep their
  // size, speed and lifetime but take on the new colours, gravity and drag.
  params = Preset(p);
  RefreshMaterial();
}

void ParticleSystem::Start() {
  // A system already started by an explicit Play() is not restarted.
  if (params.playOnAwake && !playing_) Play();
}

void ParticleSystem::Update() { Simulate(Engine::Current() ? Engine::Current()->time().deltaTime : 0.0f); }

void ParticleSystem::Play() {
  // The generator is seeded only once, so replaying continues the random sequence instead of
  // repeating it. A seed of 0 is treated as 1.
  if (!seeded_) {
    rng_.seed(seed ? seed : 1);
    seeded_ = true;
  }
  playing_ = true;
  cycleTime_ = 0;
  emitAccumulator_ = 0;
  burstDone_ = false;
}

void ParticleSystem::Stop() { playing_ = false; }
void ParticleSystem::Clear() { particles_.clear(); }

float ParticleSystem::Rand01() { return float(rng_() - rng_.min()) / float(rng_.max() - rng_.min()); }

void ParticleSystem::Emit(int count) {
  const Transform* t = transform();
  const Vec3 origin = t->position();
  const Quat rot = t->rotation();
  // Particles beyond maxParticles are dropped, not queued. A negative limit is raised to 0 first,
  // as the cast would turn it into a huge one.
  for (int i = 0; i < count && particles_.size() < static_cast<size_t>(std::max(params.maxParticles, 0)); ++i) {
    // Variance 0.2 turns a value of 5 into something between 4 and 6.
    auto vary = [&](float v) { return v * (1.0f + params.variance * (Rand01() * 2 - 1)); };
    // A direction inside the cone around up: uniform angle, uniform azimuth.
    const float theta = params.spreadAngle * kDeg2Rad * Rand01();
    const float phi = Rand01() * 2 * kPi;
    const Vec3 local(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
    Vec3 offset(0);
    // Start points fill a cube reaching shapeRadius to each side of the origin, turned with the
    // object.
    if (params.shapeRadius > 0)
      offset = Vec3(Rand01() * 2 - 1, Rand01() * 2 - 1, Rand01() * 2 - 1) * params.shapeRadius;
    Particle p;
    p.position = origin + rot * offset;
    p.velocity = rot * local * vary(params.startSpeed);
    p.age = 0;
    // The minimum keeps the division by lifetime in Draw() away from zero.
    p.lifetime = std::max(vary(params.startLifetime), 0.01f);
    p.size = std::max(vary(params.startSize), 0.0f);
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0) return;
  // Catches params.additive being changed directly, without ApplyPreset().
  if (params.additive != additiveShader_) RefreshMaterial();
  if (playing_) {
    if (!burstDone_) {
      Emit(params.burstCount);
      burstDone_ = true;
    }
    // The fraction is carried over so low rates still emit: 14 per second at 0.02 s adds 0.28 a
    // step, so the fourth step reaches 1.12, emits one and keeps 0.12.
    emitAccumulator_ += params.emissionRate * dt;
    const int n = static_cast<int>(emitAccumulator_);
    emitAccumulator_ -= n;
    Emit(n);
    cycleTime_ += dt;
    if (cycleTime_ >= params.duration) {
      if (params.loop) {
        // Keeping the overshoot stops the cycle from drifting; the next burst comes on the
        // following step.
        cycleTime_ -= params.duration;
        burstDone_ = false;
      } else {
        playing_ = false;
      }
    }
  }
  // The clamp makes a long step or strong drag stop a particle rather than reverse it.
  const float dragK = std::clamp(1.0f - params.drag * dt, 0.0f, 1.0f);
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity.y -= params.gravity * dt;
    p.velocity *= dragK;
    p.position += p.velocity * dt;
  }
  // Removal comes after ageing, so Draw() sees only particles with age below lifetime.
  particles_.erase(
      std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
      particles_.end());
}

Color ParticleSystem::ColorAt(float f) const { return Color::Lerp(params.startColor, params.endColor, f); }

void ParticleSystem::Draw(const DrawContext& ctx) {
  if (particles_.empty() || materials_.empty() || !materials_[0] || !ctx.Prepare(*materials_[0])) return;
  std::vector<const Particle*> order;
  order.reserve(particles_.size());
  for (const Particle& p : particles_) order.push_back(&p);
  // Alpha blending depends on order, so the farthest along the view direction go first; additive
  // blending gives the same sum in any order.
  if (!params.additive)
    std::sort(order.begin(), order.end(), [&](const Particle* a, const Particle* b) {
      return glm::dot(a->position - ctx.cameraPos, ctx.cameraForward) >
             glm::dot(b->position - ctx.cameraPos, ctx.cameraForward);
    });
  for (const Particle* p : order) {
    const float f = p->age / p->lifetime;
    // Size 0.45 with end factor 2.6 is 1.8 times as large at half life, giving a half side of
    // 0.405.
    const float half = p->size * LerpUnclamped(1.0f, params.endSizeFactor, f) * 0.5f;
    const Vec3 r = ctx.cameraRight * half, u = ctx.cameraUp * half;
    const Vec3 c[4] = {p->position - r - u, p->position + r - u, p->position + r + u, p->position - r + u};
    batch_.AddQuad(c, Vec2(0), Vec2(1), ColorAt(f).ToVec4());
  }
  Shader& s = *materials_[0]->shader();
  // The corners are already in world space, so the model matrix must be the identity.
  s.Set("uModel", Mat4(1.0f));
  s.Set("uNormalMat", glm::mat3(1.0f));
  batch_.Flush();
}

}  // namespace eng
