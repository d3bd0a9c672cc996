// The characters' effect templates on a headless engine with a fixed frame time: each removes itself at its own
// time in scaled game time (time scales 1 and 0.5), holds while switched off and waits its whole time again once
// switched back on, and stays out of play (no physics, no draw from the match's random numbers).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "game/characters/EffectTemplates.h"
#include "tests/support/GameEngineTest.h"
#include "tests/support/TempDir.h"

namespace {

// Spawns each effect template at time scales 1 and 0.5 and follows it until it destroys itself.
// RunGame turns game seconds into engine seconds by dividing by the scale, so the same lifetimes
// hold for both. The effect is held through eng::Ref, which tests false once the object is gone,
// so it can be checked after its removal. A separate test without the fixture builds its own
// engine and inspects the sprites' pixels.
constexpr float kDt = 0.02f;

// The template is kept as a function pointer, so it is built inside the running test and not while
// the static table is initialised.
struct EffectCase {
  const char* name;
  eng::Prefab (*make)();
  float lifetime;
};

// The order matters: the sprite test picks Hit, WaterSplash and AcidSplash by the indices 0, 3 and
// 4, so a row inserted before them would shift its choice.
const EffectCase kEffects[] = {
    {"Hit", HitEffectTemplate, EffectLifetimes::kHit},
    {"Blood", BloodEffectTemplate, EffectLifetimes::kBlood},
    {"Smoke", SmokeEffectTemplate, EffectLifetimes::kSmoke},
    {"WaterSplash", WaterSplashTemplate, EffectLifetimes::kSplash},
    {"AcidSplash", AcidSplashTemplate, EffectLifetimes::kSplash},
};

struct Param {
  EffectCase effect;
  float timeScale;
};

class EffectTemplatesTest : public test_support::GameEngineTest, public ::testing::WithParamInterface<Param> {
 protected:
  const EffectCase& fx() const { return GetParam().effect; }
  float scale() const { return GetParam().timeScale; }
  void SetUp() override {
    GameEngineTest::SetUp();
    // Set before any effect is spawned, so the whole life of the effect runs at the tested scale.
    eng::Time::SetTimeScale(scale());
  }
  /// Runs frames until `scaled` seconds of game time have passed.
  void RunGame(double scaled) { engine.RunSeconds(scaled / scale(), kDt); }
  eng::GameObject* Spawn() { return eng::Instantiate(fx().make(), eng::Vec3(1, 2, 3), eng::Quat(1, 0, 0, 0)); }
};

TEST_P(EffectTemplatesTest, ShowsParticlesThenRemovesItselfAtItsTime) {
  eng::Ref<eng::GameObject> effect(Spawn());
  ASSERT_TRUE(effect);
  // Counted after spawning, so the number includes the effect itself: it must hold until just
  // before the end and drop afterwards.
  const size_t before = engine.objectCount();
  RunGame(0.1);
  size_t particles = 0;
  for (eng::ParticleSystem* ps : effect->GetComponentsInChildren<eng::ParticleSystem>(true))
    particles += ps->particleCount();
  EXPECT_GT(particles, 0u) << "the burst is out at once";
  // With the 0.1 s already run, this stops 0.1 s before the lifetime ends; the 0.2 s further down
  // then end 0.1 s after it.
  RunGame(fx().lifetime - 0.1 - 0.1);
  ASSERT_TRUE(effect) << "still showing just before its time";
  EXPECT_EQ(engine.objectCount(), before);
  RunGame(0.2);
  EXPECT_FALSE(effect) << "removed itself at its time";
  EXPECT_LT(engine.objectCount(), before) << "with every object under it";
}

// Guards the relation between two settings: the last particle must have died at least 0.1 s before
// the lifetime is over, otherwise the removal would cut it off visibly.
TEST_P(EffectTemplatesTest, EveryParticleIsGoneBeforeTheEffectRemovesItself) {
  eng::Ref<eng::GameObject> effect(Spawn());
  RunGame(fx().lifetime - 0.1);
  ASSERT_TRUE(effect);
  for (eng::ParticleSystem* ps : effect->GetComponentsInChildren<eng::ParticleSystem>(true))
    EXPECT_FALSE(ps->IsAlive()) << ps->gameObject()->name() << " would be cut off mid-flight";
}

// Half the lifetime has passed before the switch-off. A count that merely resumed would end after
// the other half, so an effect still present 0.1 s short of a whole lifetime shows that it started
// afresh.
TEST_P(EffectTemplatesTest, SwitchedOffItHoldsAndOnceBackOnWaitsItsWholeTimeAgain) {
  eng::Ref<eng::GameObject> effect(Spawn());
  RunGame(fx().lifetime * 0.5);
  effect->SetActive(false);
  RunGame(fx().lifetime * 3);
  ASSERT_TRUE(effect) << "nothing of it runs while it is off";
  effect->SetActive(true);
  RunGame(fx().lifetime - 0.1);
  ASSERT_TRUE(effect) << "the time counts again from the new enabling";
  RunGame(0.2);
  EXPECT_FALSE(effect);
}

TEST_P(EffectTemplatesTest, PausedGameHoldsIt) {
  eng::Ref<eng::GameObject> effect(Spawn());
  eng::Time::SetTimeScale(0);
  // Uses engine seconds directly, because no game time passes at scale 0. Four lifetimes would be
  // ample to end an effect that ignored the pause.
  engine.RunSeconds(fx().lifetime * 4, kDt);
  ASSERT_TRUE(effect);
  eng::Time::SetTimeScale(scale());
  RunGame(fx().lifetime + 0.1);
  EXPECT_FALSE(effect);
}

TEST_P(EffectTemplatesTest, StaysOutOfPlay) {
  // Copies the generator's state before the spawn. Drawing one number from the copy and one from
  // the engine at the end gives equal values if nothing was drawn in between, from the spawn to
  // the removal.
  const eng::Random before = engine.random();
  eng::Ref<eng::GameObject> effect(Spawn());
  ASSERT_TRUE(effect);
  EXPECT_TRUE(effect->GetComponentsInChildren<eng::RigidBody>(true).empty());
  EXPECT_TRUE(effect->GetComponentsInChildren<eng::Collider>(true).empty()) << "nothing of it can touch a character";
  RunGame(fx().lifetime + 0.1);
  ASSERT_FALSE(effect);
  eng::Random copy = before;
  EXPECT_EQ(copy.NextU64(), engine.random().NextU64()) << "the match's random numbers were not drawn from";
}

// The flash of a hit and the ripple of a splash are sprites: each must draw a visible shape (a ring asked for a
// fraction of a pixel wide once drew nothing).
TEST(EffectSpritesTest, TheFlashAndTheRipplesDrawAVisibleShape) {
  // Declared before the engine and therefore destroyed after it.
  test_support::TempDir dir;
  eng::Engine engine;
  for (const EffectCase& e : {kEffects[0], kEffects[3], kEffects[4]}) {
    eng::GameObject* fx = eng::Instantiate(e.make(), eng::Vec3(0), eng::Quat(1, 0, 0, 0));
    ASSERT_NE(fx, nullptr);
    const auto sprites = fx->GetComponentsInChildren<eng::SpriteRenderer>(true);
    ASSERT_FALSE(sprites.empty()) << e.name;
    for (eng::SpriteRenderer* r : sprites) {
      ASSERT_TRUE(r->sprite && r->sprite->texture) << e.name;
      const std::vector<uint8_t>& px = r->sprite->texture->pixels();
      ASSERT_FALSE(px.empty()) << e.name;
      size_t solid = 0;
      // Walks the fourth byte of each pixel, the alpha, and counts those above 128. More than 5%
      // must pass: a 64 x 64 texture has 4096 pixels and needs at least 205.
      for (size_t i = 3; i < px.size(); i += 4) solid += px[i] > 128;
      EXPECT_GT(double(solid) / double(px.size() / 4), 0.05) << e.name << " " << r->gameObject()->name();
      // A solid texture would still be hardly visible under a faint tint, so the renderer's own
      // alpha is checked too.
      EXPECT_GT(r->color.a, 0.5f) << e.name;
    }
  }
}

std::vector<Param> AllCases() {
  std::vector<Param> out;
  for (const EffectCase& e : kEffects)
    for (float s : {1.0f, 0.5f}) out.push_back({e, s});
  return out;
}

// Builds names such as Hit_Scale1 and Hit_ScaleHalf, as a test name may not contain the dot of
// 0.5. Any scale other than 1 is labelled ScaleHalf, so a third one would need a label of its own.
INSTANTIATE_TEST_SUITE_P(Effects, EffectTemplatesTest, ::testing::ValuesIn(AllCases()), [](const auto& info) {
  return std::string(info.param.effect.name) + (info.param.timeScale == 1.0f ? "_Scale1" : "_ScaleHalf");
});

}  // namespace
