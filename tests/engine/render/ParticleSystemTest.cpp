// CPU particle simulation: bursts, rates, lifetimes, gravity, colour over life, stop and determinism.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/ParticleSystem.h"

namespace eng {
namespace {

class ParticleTest : public ::testing::Test {
 protected:
  // The parameters go in before Play so that the run starts with them. The tests then step the
  // system by hand with Simulate, which keeps the elapsed time exact.
  ParticleSystem* Make(const ParticleParams& p) {
    auto* ps = GameObject::Create("fx")->AddComponent<ParticleSystem>();
    ps->params = p;
    ps->Play();
    return ps;
  }
  Engine engine;
};

TEST_F(ParticleTest, BurstsThenExpiresAfterTheLifetime) {
  ParticleParams p;
  p.loop = false;
  p.emissionRate = 0;
  p.burstCount = 25;
  p.duration = 0.1f;
  p.startLifetime = 0.5f;
  // Without variance every particle lives exactly 0.5 s: all 25 remain after 0.31 s and none after
  // 0.61 s.
  p.variance = 0;
  auto* ps = Make(p);
  ps->Simulate(0.01f);
  EXPECT_EQ(ps->particleCount(), 25u);
  ps->Simulate(0.3f);
  EXPECT_EQ(ps->particleCount(), 25u);
  ps->Simulate(0.3f);
  EXPECT_EQ(ps->particleCount(), 0u);
  EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticleTest, EmitsAtTheRateUntilStoppedAndRespectsTheCap) {
  ParticleParams p;
  p.emissionRate = 50;
  // The lifetime outlasts the whole test, so the count changes only through emission.
  p.startLifetime = 10;
  p.maxParticles = 1000;
  auto* ps = Make(p);
  // 50 steps of 0.02 s make one second, which at 50 per second gives 50 particles. The tolerance
  // of one allows for rounding in the fractions carried between steps.
  for (int i = 0; i < 50; ++i) ps->Simulate(0.02f);
  EXPECT_NEAR(static_cast<int>(ps->particleCount()), 50, 1);
  ps->Stop();
  const size_t n = ps->particleCount();
  // Half a second would add 25 more if emission were still running; the particles already alive
  // stay.
  ps->Simulate(0.5f);
  EXPECT_EQ(ps->particleCount(), n);
  ps->params.maxParticles = 10;
  ps->Clear();
  // Emit works on a stopped system too, but the cap cuts the 100 requested to 10.
  ps->Emit(100);
  EXPECT_EQ(ps->particleCount(), 10u);
}

TEST_F(ParticleTest, GravityBendsPathsAndColourFollowsLife) {
  ParticleParams p;
  p.loop = false;
  p.emissionRate = 0;
  p.burstCount = 10;
  p.gravity = 10;
  p.startSpeed = 1;
  p.spreadAngle = 0;
  p.variance = 0;
  p.startLifetime = 5;
  p.startColor = Color(1, 0, 0, 1);
  p.endColor = Color(0, 0, 1, 0);
  auto* ps = Make(p);
  ps->Simulate(0.5f);
  // The burst is emitted and moved in the same step, so gravity acts for the full 0.5 s: 1 - 10 *
  // 0.5 = -4.
  for (const auto& q : ps->particles()) EXPECT_NEAR(q.velocity.y, 1 - 10 * 0.5f, 1e-4f);
  EXPECT_EQ(ps->ColorAt(0.5f), Color(0.5f, 0, 0.5f, 0.5f));
}

TEST_F(ParticleTest, SameSeedSameParticles) {
  auto run = [&](uint32_t seed) {
    auto* ps = GameObject::Create("fx")->AddComponent<ParticleSystem>();
    ps->ApplyPreset(ParticlePreset::Splash);
    ps->seed = seed;
    ps->Play();
    ps->Simulate(0.1f);
    std::vector<Vec3> out;
    for (const auto& q : ps->particles()) out.push_back(q.position);
    return out;
  };
  // Both runs live in the same engine, so equal positions show that the random numbers depend on
  // the seed and not on what ran before.
  EXPECT_EQ(run(5), run(5));
  EXPECT_NE(run(5), run(6));
}

TEST_F(ParticleTest, PresetsDiffer) {
  const ParticleParams fire = ParticleSystem::Preset(ParticlePreset::Fire);
  const ParticleParams blood = ParticleSystem::Preset(ParticlePreset::Blood);
  EXPECT_LT(fire.gravity, 0) << "flames rise";
  EXPECT_GT(blood.gravity, 0) << "drops fall";
  EXPECT_FALSE(blood.loop);
  EXPECT_GT(blood.burstCount, 0);
  EXPECT_TRUE(ParticleSystem::Preset(ParticlePreset::Sparks).additive);
}

}  // namespace
}  // namespace eng
