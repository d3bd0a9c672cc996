// Kill zones in a real headless scene: characters falling in die with the zone's cause and credit their attacker,
// bots near the walkable mesh are spared, deaths wait while the player's loss is shown, and only colliders on
// the character's root or its direct children count.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "game/characters/PlayerState.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/match/GManager.h"
#include "game/stages/KillZone.h"
#include "game/stages/Trap.h"
#include "tests/game/bots/BotTestSupport.h"

using bots_test::BotTest;

namespace {

class KillZoneTest : public BotTest {
 protected:
  void SetUp() override {
    BotTest::SetUp();
    deathSub = GameEvents::Receive<GameEvents::PlayerDeath>().Subscribe([this](const auto& d) { deaths.push_back(d); });
  }
  void TearDown() override {
    deathSub.Dispose();
    BotTest::TearDown();
  }

  /// A zone of `effect` with its top at y = -2 under x in [20, 40], and its liquid surface marker at y = -2.5.
  KillZone* Pool(KillEffect effect) {
    surface = eng::GameObject::Create("Surface");
    surface->transform()->SetPosition({30, -2.5f, 0});
    eng::GameObject* z = BuildKillZone(nullptr, {30, -4, 0}, {20, 4, 20}, effect, surface);
    return z->GetComponent<KillZone>();
  }

  /// Drops `p` from above the pool and runs until it is dead or `seconds` passed.
  void DropIntoPool(PlayerState* p, float seconds = 3.0f) {
    p->transform()->SetPosition({30, 2, 0});
    for (int i = 0; i < static_cast<int>(seconds / bots_test::kDt) && !p->isDisabled; ++i) Frames(1);
  }

  eng::Subscription deathSub;
  std::vector<GameEvents::PlayerDeath> deaths;
  eng::GameObject* surface = nullptr;
};

TEST_F(KillZoneTest, ZoneObjectCarriesTheTagFromItsFirstFrame) {
  KillZone* zone = Pool(KillEffect::water);
  EXPECT_EQ(zone->gameObject()->tag(), "Killzone");
  zone->gameObject()->SetTag("Untagged");
  Frames(1);
  EXPECT_EQ(zone->gameObject()->tag(), "Killzone") << "the zone tags itself on its first frame";
}

TEST_F(KillZoneTest, ACharacterThatMayNotDieIsPutBackOnTheStage) {
  BuildFloor();
  Pool(KillEffect::fall);
  PlayerState* p = MakeCharacter("Player", {0, 0, 0}, false);
  Frames(2);
  p->isInvincible = true;
  p->transform()->SetPosition({30, -1, 0});  // over the void beside the floor, falling into the zone
  Seconds(1.0);
  EXPECT_FALSE(p->isDisabled);
  EXPECT_TRUE(deaths.empty());
  const eng::Vec3 at = p->transform()->position();
  EXPECT_LT(at.x, bots_test::kFloorHalf - 1.0f) << "a step in from the nearest walkable point at the edge";
  EXPECT_GT(at.x, bots_test::kFloorHalf - 3.0f);
  EXPECT_GT(at.y, -0.5f);
  ASSERT_FALSE(Trace("put_back").empty());
}

TEST_F(KillZoneTest, FallingPastEveryZoneEndsTheFall) {
  BuildFloor();
  PlayerState* invincible = MakeCharacter("Player", {0, 0, 0}, false);
  PlayerState* bot = MakeCharacter("Bot", {5, 0, 0}, true);
  Frames(2);
  invincible->isInvincible = true;
  invincible->transform()->SetPosition({60, -29, 0});  // no zone here: only the depth limit
  bot->transform()->SetPosition({-60, -29, 0});
  Seconds(1.5);
  EXPECT_FALSE(invincible->isDisabled);
  EXPECT_GT(invincible->transform()->position().y, -1.0f) << "back on the floor";
  EXPECT_TRUE(bot->isDisabled);
  ASSERT_EQ(deaths.size(), 1u);
  EXPECT_EQ(deaths[0].deathCause, DeathCause::Fall);
}

struct EffectCase {
  std::string name;
  KillEffect effect;
  DeathCause cause;
  bool bot;
};
void PrintTo(const EffectCase& c, std::ostream* os) { *os << c.name; }

class KillZoneEffectTest : public KillZoneTest, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(KillZoneEffectTest, FallingInDiesWithTheZonesCauseAndCreditsTheAttacker) {
  const EffectCase& c = GetParam();
  EXPECT_EQ(KillZone::CauseFor(c.effect), c.cause);
  Pool(c.effect);
  PlayerState* victim = MakeCharacter("Victim", {0, 20, 40}, c.bot);
  PlayerState* killer = MakeCharacter("Killer", {0, 20, -40}, false);
  killer->Body()->SetUseGravity(false);
  Frames(2);
  GameLogic::gameRunning = true;
  victim->attacker = killer;
  DropIntoPool(victim);
  ASSERT_TRUE(victim->isDisabled);
  ASSERT_EQ(deaths.size(), 1u);
  EXPECT_EQ(deaths[0].player.get(), victim);
  EXPECT_EQ(deaths[0].deathCause, c.cause);
  EXPECT_EQ(deaths[0].killer.get(), killer);
  // A bot's killer is credited with the kill; the local player's killer is not.
  EXPECT_EQ(killer->score.Value(), c.bot ? 1 : 0);
  EXPECT_FALSE(victim->gameObject()->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Cases, KillZoneEffectTest,
                         ::testing::Values(EffectCase{"BotFalls", KillEffect::fall, DeathCause::Fall, true},
                                           EffectCase{"BotInWater", KillEffect::water, DeathCause::Drowned, true},
                                           EffectCase{"BotInAcid", KillEffect::acid, DeathCause::Drowned, true},
                                           EffectCase{"PlayerInWater", KillEffect::water, DeathCause::Drowned, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(KillZoneTest, BotsAreSparedByAZoneLyingOnTheWalkableMeshButThePlayerIsNot) {
  BuildFloor();
  // A thin zone whose origin sits on the floor's walkable surface.
  BuildKillZone(nullptr, {0, 0.05f, 0}, {3, 0.6f, 3}, KillEffect::water, nullptr);
  PlayerState* bot = MakeBot("Bot", {0, 1.0f, 0});
  Frames(2);
  GameLogic::gameRunning = true;
  Seconds(1.0);
  EXPECT_FALSE(bot->isDisabled);
  bot->gameObject()->SetActive(false);
  PlayerState* player = MakeCharacter("Player", {0, 1.0f, 0}, false);
  Seconds(1.0);
  EXPECT_TRUE(player->isDisabled);
  ASSERT_EQ(deaths.size(), 1u);
  EXPECT_EQ(deaths[0].player.get(), player);
}

TEST_F(KillZoneTest, DeathsWaitWhileThePlayersLossIsShown) {
  Pool(KillEffect::fall);
  eng::GameObject* m = eng::GameObject::Create("Manager");
  GManager* manager = m->AddComponent<GManager>();
  GManager::Instance = manager;
  // The manager opens a fresh bus for its match.
  deathSub = GameEvents::Receive<GameEvents::PlayerDeath>().Subscribe([this](const auto& d) { deaths.push_back(d); });
  PlayerState* bot = MakeBot("Bot", {0, 20, 40});
  Frames(2);
  GameLogic::gameRunning = true;
  manager->gameOver = true;
  DropIntoPool(bot, 2.0f);
  Seconds(1.0);
  EXPECT_FALSE(bot->isDisabled) << "held back during the loss";
  manager->gameOver = false;
  Frames(2);
  EXPECT_TRUE(bot->isDisabled) << "dies once the match resumes";
  EXPECT_EQ(deaths.size(), 1u);
  GManager::Instance = nullptr;
}

TEST_F(KillZoneTest, OnlyRootAndDirectChildCollidersCount) {
  Pool(KillEffect::fall);
  // A character whose body hangs far out of reach, with a collider two levels down that enters the zone.
  PlayerState* deep = MakeCharacter("Deep", {0, 20, 40}, true);
  deep->Body()->SetUseGravity(false);
  eng::GameObject* mid = eng::GameObject::Create("Mid", deep->transform());
  eng::GameObject* leaf = eng::GameObject::Create("Leaf", mid->transform());
  leaf->AddComponent<eng::SphereCollider>();
  leaf->AddComponent<eng::RigidBody>()->SetUseGravity(false);
  // The same with the collider on a direct child.
  PlayerState* near = MakeCharacter("Near", {0, 20, -40}, true);
  near->Body()->SetUseGravity(false);
  eng::GameObject* child = eng::GameObject::Create("Child", near->transform());
  child->AddComponent<eng::SphereCollider>();
  child->AddComponent<eng::RigidBody>()->SetUseGravity(false);
  Frames(2);
  GameLogic::gameRunning = true;
  leaf->transform()->SetPosition({30, -4, 0});
  child->transform()->SetPosition({30, -4, 3});
  Frames(3);
  EXPECT_FALSE(deep->isDisabled);
  EXPECT_TRUE(near->isDisabled);
  ASSERT_EQ(deaths.size(), 1u);
  EXPECT_EQ(deaths[0].player.get(), near);
}

TEST_F(KillZoneTest, TwoCollidersOfOneCharacterKillItOnce) {
  Pool(KillEffect::fall);
  PlayerState* bot = MakeBot("Bot", {0, 20, 40});
  bot->Body()->SetUseGravity(false);
  Frames(2);
  GameLogic::gameRunning = true;
  // Body and attack area enter in the same step.
  bot->transform()->SetPosition({30, -4.5f, 0});
  Frames(3);
  EXPECT_TRUE(bot->isDisabled);
  EXPECT_EQ(deaths.size(), 1u);
}

TEST_F(KillZoneTest, AnAttackAreaOverTheEdgeIsNotAFall) {
  Pool(KillEffect::water);
  // The zone spans x in [20, 40] up to y = -2. The bot floats beside it facing the zone, low enough that its
  // attack area (reaching 1.6 ahead) dips into the zone while its body stays out.
  PlayerState* bot = MakeBot("Wader", {0, 20, 40});
  bot->Body()->SetUseGravity(false);
  bot->AiMove()->attackCollider->gameObject()->SetTag(kTrapCheckTag);  // a reach area, as on the player
  Frames(2);
  GameLogic::gameRunning = true;
  bot->transform()->SetRotation(eng::Euler(0, 90, 0));  // facing +x
  for (int i = 0; i < 10; ++i) {
    bot->transform()->SetPosition({19.0f, -2.8f, 0});
    Frames(1);
  }
  EXPECT_FALSE(bot->isDisabled);
  EXPECT_TRUE(deaths.empty());
  bot->transform()->SetPosition({21.0f, -2.8f, 0});
  Frames(3);
  EXPECT_TRUE(bot->isDisabled) << "the body in the zone is";
}

TEST_F(KillZoneTest, LooseObjectsAreIgnored) {
  Pool(KillEffect::fall);
  eng::GameObject* prop = eng::GameObject::Create("Prop");
  prop->transform()->SetPosition({30, 2, 0});
  prop->AddComponent<eng::RigidBody>();
  prop->AddComponent<eng::SphereCollider>();
  Frames(2);
  GameLogic::gameRunning = true;
  Seconds(2.0);
  EXPECT_TRUE(deaths.empty());
  EXPECT_TRUE(prop->activeSelf());
}

}  // namespace
