// The skin rig: the ragdoll coming to rest on the stage and its removal, the respawn blink, the mouth strip,
// and the blood decals.
#include <gtest/gtest.h>

#include <ostream>

#include "engine/anim/Animator.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "game/characters/Attack.h"
#include "game/characters/BloodSplatter.h"
#include "game/characters/MouthChanger.h"
#include "game/characters/PlumboSkins.h"
#include "game/core/Layers.h"
#include "tests/game/characters/CharacterTestSupport.h"

namespace {

using char_test::CharacterTest;

// Characters are spawned through the shared fixture and then killed, made invincible, or given a
// mouth state or an animator trigger, after which the tests read the rig, its bodies and its
// material. Death detaches the rig from the character, so the ragdoll tests take their pointers
// beforehand and use them only while the rig still exists. BloodTest instead builds a small scene
// and calls the collision handler directly, while the last ragdoll test gets its decals from real
// impacts.
class RagdollTest : public CharacterTest {};

TEST_F(RagdollTest, BotRagdollFallsOntoTheStageComesToRestAndIsRemoved) {
  Floor(false);
  PlayerState* bot = Spawn(true, eng::Vec3(0, 0.05f, 0));
  Frames(1);
  bot->StartGame();
  // Taken before the death, because the rig is then unparented. Once the removal time has passed,
  // only the handle in bot->plumbo may be asked.
  PlumboRefs* rig = bot->plumbo.get();
  // The body is moving sideways when it dies, so the rest check below does not begin with a
  // motionless character.
  bot->Body()->SetVelocity(eng::Vec3(2, 0, 0));
  bot->DisablePlayer(DeathCause::Fall, nullptr, KillEffect::fall, nullptr);
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->transform()->parent(), nullptr);
  EXPECT_FALSE(rig->Anim()->enabled());
  EXPECT_EQ(rig->Anim()->runtimeAnimatorController(), nullptr);
  EXPECT_FALSE(rig->Shadow()->activeSelf());
  // The rig object itself goes to layer 0, while the bones that collide go to the ragdoll layer
  // checked below.
  EXPECT_EQ(rig->gameObject()->layer(), 0);
  for (eng::CapsuleCollider* c : rig->Root()->GetComponentsInChildren<eng::CapsuleCollider>(true)) {
    EXPECT_TRUE(c->enabled());
    EXPECT_EQ(c->gameObject()->layer(), PlumboRefs::kRagdollLayer);
  }
  // The bones are read at 2.6 s, while the rig must still exist, and at 3.2 s it must be gone. The
  // "RagdollTimer" setting has to lie between the two, or this test fails.
  Seconds(2.6);
  auto bodies = rig->Root()->GetComponentsInChildren<eng::RigidBody>(true);
  ASSERT_EQ(bodies.size(), 4u) << "a four-bone ragdoll";
  for (eng::RigidBody* b : bodies) {
    const eng::Vec3 p = b->transform()->position();
    EXPECT_GT(p.y, 0.0f) << b->gameObject()->name() << " sank into the stage";
    EXPECT_LT(p.y, 1.2f) << b->gameObject()->name() << " is not lying on the stage";
    EXPECT_LT(glm::length(b->velocity()), 0.3f) << b->gameObject()->name() << " is still moving";
  }
  Seconds(0.6);
  EXPECT_FALSE(bot->plumbo) << "removed after \"RagdollTimer\"";
}

TEST_F(RagdollTest, BoneBodiesStayOutOfTheWorldUntilTheRagdollAndItFallsAtRestShape) {
  // The clips squash and stretch the bones every frame; a body in the physics world is rebuilt (and re-added)
  // on every change of its scale, which reorders the world and so changes how every match plays.
  Floor(false);
  PlayerState* bot = Spawn(true, eng::Vec3(0, 0.05f, 0));
  Frames(1);
  bot->StartGame();
  // Lets the clips play for a few frames, since the bodies must stay disabled while the bones are
  // being animated.
  Frames(5);
  PlumboRefs* rig = bot->plumbo.get();
  ASSERT_NE(rig, nullptr);
  auto bodies = rig->Root()->GetComponentsInChildren<eng::RigidBody>(true);
  ASSERT_EQ(bodies.size(), 4u);
  for (eng::RigidBody* b : bodies) EXPECT_FALSE(b->enabled()) << b->gameObject()->name() << " is in the world";
  // Die while the body is flattened by a blow.
  eng::Transform* body = rig->Root()->transform()->Find("Pelvis/Body");
  ASSERT_NE(body, nullptr);
  // Written after the last frame, so no clip can overwrite the squashed scale before the death.
  body->SetLocalScale(eng::Vec3(1.15f, 0.7f, 1.15f));
  bot->DisablePlayer(DeathCause::Fall, nullptr, KillEffect::fall, nullptr);
  // These are the bodies collected before the death, and no frame has run since. DisablePlayer
  // itself must therefore enable them, make them dynamic and restore their scale to 1 before it
  // returns.
  for (eng::RigidBody* b : bodies) {
    EXPECT_TRUE(b->enabled()) << b->gameObject()->name();
    EXPECT_FALSE(b->isKinematic()) << b->gameObject()->name();
    EXPECT_EQ(b->transform()->localScale(), eng::Vec3(1.0f)) << b->gameObject()->name();
  }
}

TEST_F(RagdollTest, LocalPlayersRagdollStays) {
  Floor(false);
  PlayerState* player = Spawn(false, eng::Vec3(0, 0.05f, 0));
  Frames(1);
  player->StartGame();
  player->DisablePlayer(DeathCause::Fall, nullptr, KillEffect::fall, nullptr);
  // Two seconds beyond the time after which a bot's ragdoll is removed.
  Seconds(F("RagdollTimer") + 2);
  ASSERT_TRUE(player->plumbo);
  // A loose bound: it only shows that the body has not dropped through the floor.
  EXPECT_GT(player->plumbo->Root()->GetComponentInChildren<eng::RigidBody>()->transform()->position().y, -0.5f);
}

class BlinkTest : public CharacterTest {};

// The mesh is sampled once a frame for 150 frames, and each change of its active state counts as
// one toggle. Twenty toggles are ten hide and show pairs; the even number is what brings the mesh
// back to visible.
TEST_F(BlinkTest, RespawnInvincibilityBlinksTwentyTimesThenEndsVisibleAndHittable) {
  PlayerState* player = Spawn(false);
  Frames(1);
  eng::GameObject* mesh = player->plumbo->MeshHodler.get();
  ASSERT_NE(mesh, nullptr);
  player->StartRespawnInvincibility();
  EXPECT_FALSE(player->canBeHit);
  EXPECT_TRUE(player->isFireProof);
  int toggles = 0;
  // Read after the start, so a change made by StartRespawnInvincibility itself would not be
  // counted.
  bool last = mesh->activeSelf();
  for (int i = 0; i < 150; ++i) {
    Frames(1);
    if (mesh->activeSelf() != last) ++toggles;
    last = mesh->activeSelf();
  }
  EXPECT_EQ(toggles, 20);
  EXPECT_TRUE(mesh->activeSelf());
  EXPECT_TRUE(player->canBeHit);
  EXPECT_FALSE(player->isFireProof);
  EXPECT_FALSE(player->invincibilityCoro.running());
}

TEST_F(BlinkTest, StoppingEarlyShowsTheMeshAndEndsTheWindow) {
  PlayerState* player = Spawn(false);
  Frames(1);
  eng::GameObject* mesh = player->plumbo->MeshHodler.get();
  player->StartRespawnInvincibility();
  // Stops in the middle of a hidden spell, the case where ending the blink without showing the
  // mesh would leave the player invisible.
  Seconds(0.13);
  EXPECT_FALSE(mesh->activeSelf()) << "the first blink hides it";
  player->StopRespawnInvincibility();
  EXPECT_TRUE(mesh->activeSelf());
  EXPECT_TRUE(player->canBeHit);
  // Long enough for a blink that was still running to hide the mesh again.
  Seconds(0.5);
  EXPECT_TRUE(mesh->activeSelf()) << "no more blinks";
}

struct MouthCase {
  const char* name;
  MouthState state;
  float offset;
};
void PrintTo(const MouthCase& c, std::ostream* os) { *os << c.name; }

class MouthTest : public CharacterTest, public ::testing::WithParamInterface<MouthCase> {};

TEST_P(MouthTest, ExpressionPicksItsCellOfTheStrip) {
  const MouthCase& c = GetParam();
  PlayerState* bot = Spawn(true);
  MouthChanger* mouth = bot->plumbo->Mouth();
  ASSERT_NE(mouth, nullptr);
  mouth->state = MouthState::Wide;  // from a different state, so every case is a change
  // For Wide the line above has already set the wanted value, so this step goes through Open and
  // the next line makes a real change. For the others the change happens here and the next line
  // repeats it.
  mouth->state = c.state == MouthState::Wide ? MouthState::Open : c.state;
  mouth->state = c.state;
  // No frame runs between the assignment and this check, so setting the state must move the
  // texture at once.
  EXPECT_FLOAT_EQ(mouth->currentOffset, c.offset);
  const eng::Vec2 o = mouth->render->sharedMaterial()->GetTextureOffset("_MainTex");
  EXPECT_FLOAT_EQ(o.x, 0);
  EXPECT_FLOAT_EQ(o.y, c.offset);
}

// The cells do not follow the order of the rows: Wide lies at 0.25, between Closed at 0 and Open
// at 0.5.
INSTANTIATE_TEST_SUITE_P(Mouth, MouthTest,
                         ::testing::Values(MouthCase{"Closed", MouthState::Closed, 0.0f},
                                           MouthCase{"Open", MouthState::Open, 0.5f},
                                           MouthCase{"Wide", MouthState::Wide, 0.25f}),
                         [](const ::testing::TestParamInfo<MouthCase>& info) { return std::string(info.param.name); });

// The texture offset lives in the material, so two rigs sharing one material would open their
// mouths together. Opening the first to 0.5 must leave the second at 0.
TEST_F(CharacterTest, EachCopyOfARigHasItsOwnMouth) {
  PlayerState* a = Spawn(true);
  PlayerState* b = Spawn(true, eng::Vec3(3, 0, 0));
  a->plumbo->Mouth()->state = MouthState::Open;
  EXPECT_FLOAT_EQ(b->plumbo->Mouth()->render->sharedMaterial()->GetTextureOffset("_MainTex").y, 0.0f);
}

class BloodTest : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    eng::GameObject* ground = eng::GameObject::Create("Ground");
    ground->SetLayer(layer::kGround);
    // The box is 1 high, so its top lies at y = 0, the height the decal checks count from.
    ground->transform()->SetPosition(eng::Vec3(0, -0.5f, 0));
    ground->AddComponent<eng::BoxCollider>()->SetSize(eng::Vec3(20, 1, 20));
    eng::GameObject* wall = eng::GameObject::Create("Wall");
    // The wall spans y 2.5 to 3.5, above the contacts used here, so it does not lie between a
    // contact and the ground. It only serves as the thing that was hit.
    wall->transform()->SetPosition(eng::Vec3(0, 3, 0));
    wall->AddComponent<eng::BoxCollider>()->SetSize(eng::Vec3(1, 1, 1));
    other = wall;
    eng::GameObject* death = eng::GameObject::Create("DeathZone");
    // It has no collider; Hit only passes the object along, and its layer is what matters.
    death->SetLayer(layer::kDeath);
    death->transform()->SetPosition(eng::Vec3(0, 10, 0));
    deathObj = death;
    eng::GameObject* owner = eng::GameObject::Create("Bleeder");
    splatter = owner->AddComponent<BloodSplatter>();
    // The count goes up with each decal created, so a refused hit shows as an unchanged number.
    splatter->SetBloodSplatterVFX([this] {
      eng::GameObject* d = eng::GameObject::Create("Decal");
      d->AddComponent<BloodSplatterFadeOut>();
      ++made;
      return d;
    });
    Frames(1);
  }
  // Calls the handler directly with a single contact whose normal points up, so the tests choose
  // the time and place of a hit without physics.
  void Hit(eng::GameObject* with, const eng::Vec3& at) {
    eng::Collision c;
    c.gameObject = with;
    c.contacts.push_back({at, eng::Vec3(0, 1, 0), 0});
    splatter->OnCollisionEnter(c);
  }
  BloodSplatter* splatter = nullptr;
  eng::GameObject* other = nullptr;
  eng::GameObject* deathObj = nullptr;
  int made = 0;
};

TEST_F(BloodTest, AtMostOneDecalPerSpawnPeriodPlacedJustAboveTheFloor) {
  Seconds(0.55);
  Hit(other, eng::Vec3(1, 2, 1));
  ASSERT_EQ(made, 1);
  const eng::Vec3 p = splatter->lastDecal()->transform()->position();
  // The contact was at y = 2 and the ground's top is at 0, so the decal ends at 0 + 0.05.
  EXPECT_NEAR(p.y, 0.05f, 1e-3f) << "dropped onto the ground, then lifted 0.05";
  EXPECT_NEAR(p.x, 1, 1e-5f);
  Seconds(0.3);
  Hit(other, eng::Vec3(1, 2, 1));
  EXPECT_EQ(made, 1) << "0.3 s later: still waiting";
  Seconds(0.3);
  // 0.6 s after the first decal but only 0.3 s after the refused hit, so a refusal must not
  // restart the wait.
  Hit(other, eng::Vec3(2, 2, 2));
  EXPECT_EQ(made, 2);
}

TEST_F(BloodTest, NothingFromTheDeathLayerAndGapsKeepTheRaisedContact) {
  Seconds(0.6);
  Hit(deathObj, eng::Vec3(0, 2, 0));
  EXPECT_EQ(made, 0);
  // Follows the refused hit without any time passing, so a hit from the death layer must not use
  // up the spawn period. The ground reaches only 10 from the centre, which leaves 50 well outside.
  Hit(other, eng::Vec3(50, 2, 50));  // nothing on the ground layers below
  ASSERT_EQ(made, 1);
  // Without ground below, the decal stays at the contact raised by 0.1: 2 + 0.1.
  EXPECT_NEAR(splatter->lastDecal()->transform()->position().y, 2.1f, 1e-4f);
}

TEST_F(BloodTest, DecalsFadeAfterTheirLifetime) {
  Seconds(0.6);
  Hit(other, eng::Vec3(0, 1, 0));
  ASSERT_TRUE(splatter->lastDecal());
  // Checks 0.2 s before the end of the lifetime, and then 0.2 s after it.
  Seconds(F("BloodSplatterLifetime") - 0.2f);
  EXPECT_TRUE(splatter->lastDecal());
  Seconds(0.4);
  EXPECT_FALSE(splatter->lastDecal());
}

}  // namespace

namespace {

// Trigger and state are separate fields because an animator may name them differently, although
// they match in the rows below.
struct TriggerCase {
  const char* name;
  const char* trigger;
  const char* state;
};
void PrintTo(const TriggerCase& c, std::ostream* os) { *os << c.name; }

class AnimatorTriggerTest : public char_test::CharacterTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(AnimatorTriggerTest, TriggerEntersItsState) {
  PlayerState* bot = Spawn(true);
  Frames(2);
  eng::Animator* anim = bot->plumbo->Anim();
  // The starting state is checked first, so the later check proves a transition and not a state
  // that was already there.
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("Movement"));
  anim->SetTrigger(GetParam().trigger);
  Frames(5);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName(GetParam().state)) << anim->GetCurrentAnimatorStateInfo().name;
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, AnimatorTriggerTest,
    ::testing::Values(TriggerCase{"Attack", "Attack", "Attack"}, TriggerCase{"FrontHit", "FrontHit", "FrontHit"},
                      TriggerCase{"BackHit", "BackHit", "BackHit"}, TriggerCase{"Drown", "Drown", "Drown"},
                      TriggerCase{"Win3", "Win_3", "Win_3"}),
    [](const ::testing::TestParamInfo<TriggerCase>& info) { return std::string(info.param.name); });

TEST_F(RagdollTest, LandingRagdollBleedsOntoTheStage) {
  eng::GameObject* floor = Floor(false);
  // Decals are dropped onto the ground layers only. On another layer the floor would not be found
  // and they would hang at the height of the contact.
  floor->SetLayer(layer::kGround);
  // Starts 1.5 up, so the bones have a fall before they strike the floor.
  PlayerState* bot = Spawn(true, eng::Vec3(0, 1.5f, 0));
  Frames(1);
  bot->DisablePlayer(DeathCause::Fall, nullptr, KillEffect::fall, nullptr);
  Seconds(1.5);
  auto decals = engine.FindObjectsOfType<BloodSplatterFadeOut>();
  ASSERT_FALSE(decals.empty()) << "the bones hitting the floor leave blood";
  for (BloodSplatterFadeOut* d : decals) EXPECT_NEAR(d->transform()->position().y, 0.05f, 1e-3f);
}

}  // namespace
