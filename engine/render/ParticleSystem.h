#pragma once
/// A small CPU particle effect: emission rate and bursts, lifetime, start speed/size/colour, gravity, colour
/// over life, camera-facing soft discs; presets for smoke, splash, sparks, fire and blood.
#include <cstdint>
#include <random>
#include <vector>

#include "engine/render/QuadBatch.h"
#include "engine/render/Renderer.h"

namespace eng {

struct ParticleParams {
  float duration = 1.0f;  // seconds of emission per cycle
  bool loop = true;
  bool playOnAwake = true;
  float emissionRate = 10;  // particles per second
  int burstCount = 0;       // particles emitted at the start of each cycle
  float startLifetime = 1.0f;
  float startSpeed = 2.0f;
  float startSize = 0.3f;
  float endSizeFactor = 1.0f;  // size at death relative to start
  Color startColor = Color(1, 1, 1, 1);
  Color endColor = Color(1, 1, 1, 0);  // colour over life blends start → end
  float gravity = 0.0f;                // world units/s² downwards (negative floats up)
  float drag = 0.0f;                   // fraction of speed lost per second
  float spreadAngle = 25.0f;           // cone half-angle around the object's up axis, degrees
  float shapeRadius = 0.0f;            // particles start inside this sphere
  float variance = 0.25f;              // ± share applied to lifetime, speed and size
  int maxParticles = 400;
  bool additive = false;
};

enum class ParticlePreset { Smoke, Splash, Sparks, Fire, Blood };

class ParticleSystem : public Renderer {
 public:
  ParticleSystem();
  ParticleParams params;
  static ParticleParams Preset(ParticlePreset p);
  void ApplyPreset(ParticlePreset p);

  void Start() override;
  void Update() override;
  void Play();
  /// Stops emitting; living particles finish their lives.
  void Stop();
  void Clear();
  void Emit(int count);
  /// Advances the simulation by `dt` seconds (Update calls it with the frame's scaled time).
  void Simulate(float dt);
  bool isPlaying() const { return playing_; }
  /// Playing or still showing particles.
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  size_t particleCount() const { return particles_.size(); }
  uint32_t seed = 1;

  struct Particle {
    Vec3 position, velocity;
    float age, lifetime, size;
  };
  const std::vector<Particle>& particles() const { return particles_; }
  Color ColorAt(float lifeFraction) const;
  void Draw(const DrawContext& ctx) override;

 private:
  float Rand01();
  void RefreshMaterial();
  std::vector<Particle> particles_;
  std::minstd_rand rng_{1};
  bool playing_ = false;
  bool seeded_ = false;
  float cycleTime_ = 0;
  float emitAccumulator_ = 0;
  bool burstDone_ = false;
  bool additiveShader_ = false;
  QuadBatch batch_;
};

}  // namespace eng
