// The trap builders through the hazard factory: every type builds from a stage entry, and the built hazards kill
// (or carry) real characters in a headless scene.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/platform/Content.h"
#include "engine/render/MeshRenderer.h"
#include "game/characters/PlayerState.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/helpers/VisualHelpers.h"
#include "game/stages/Burn.h"
#include "game/stages/Cannon.h"
#include "game/stages/ConveyorBelt.h"
#include "game/stages/Crab.h"
#include "game/stages/HazardFactory.h"
#include "game/stages/PropActivator.h"
#include "game/stages/Tentacle.h"
#include "game/stages/Trap.h"
#include "game/stages/TrapBuilders.h"
#include "tests/game/characters/CharacterTestSupport.h"

namespace {

using eng::Vec3;

// Hazards are built from JSON entries under one stage object, as a stage file would describe them,
// and then run against characters spawned by the base fixture. A test builds a hazard, spawns a
// character away from it, holds the character in the hazard's reach and reads the cause from the
// recorded deaths.
class TrapBuildersTest : public char_test::CharacterTest {
 protected:
  void SetUp() override {
    char_test::CharacterTest::SetUp();
    // The builders have to be registered before Build, because BuildHazard finds them by the type
    // name. This runs before each test, so registering the same names again has to work.
    RegisterTrapHazards();
    Floor(false);
    stage = eng::GameObject::Create("Hazards");
  }
  void TearDown() override {
    // The flag is static and outlives the fixture; left on, it would let the hazards of a later
    // test run before that test starts its match.
    GameLogic::gameRunning = false;
    char_test::CharacterTest::TearDown();
  }
  // The parsed file stays in `files` as long as the fixture, so an entry taken from its root does
  // not outlive it. A ContentError from the builder passes through to the caller, which the
  // unknown trap type test relies on.
  eng::GameObject* Build(const std::string& json) {
    files.push_back(std::make_unique<eng::ContentFile>(eng::Content::Parse("test-stage.json", json)));
    eng::ContentValue entry = files.back()->root();
    return BuildHazard(entry.String("type"), entry, stage->transform());
  }
  PlayerState* Character(const std::string& name) {
    // The characters line up 3 units apart along z = -15: the first at x = -15, the second at x =
    // -12. This keeps them clear of each other and of the hazards until a test moves them.
    PlayerState* p = Spawn(true, Vec3(-15.0f + 3.0f * static_cast<float>(count_++), 0, -15), PlumboType::Plumbo, name);
    Frames(3);
    return p;
  }
  // Returns the first recorded cause for this character. With no death on record it reports a
  // failure and returns Fall, a cause that none of these tests expects, so the caller's comparison
  // fails as well.
  DeathCause CauseOf(const PlayerState* p) const {
    for (const auto& d : deaths)
      if (d.player.get() == p) return d.deathCause;
    ADD_FAILURE() << "no death of " << p->gameObject()->name();
    return DeathCause::Fall;
  }
  /// Keeps `p` at `at` for up to `seconds`, until it dies.
  void HoldAt(PlayerState* p, const Vec3& at, double seconds) {
    // The position is written again before each frame, so that gravity, pushes or the character's
    // own movement cannot carry it out of the hazard. The loop stops at death, which leaves the
    // body free afterwards.
    for (double t = 0; t < seconds && !p->isDisabled; t += char_test::kDt) {
      p->transform()->SetPosition(at);
      Frames(1);
    }
  }

  eng::GameObject* stage = nullptr;
  std::vector<std::unique_ptr<eng::ContentFile>> files;
  int count_ = 0;
};

// One row of the type table. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores; `component` is the class that must turn up in the built tree.
struct BuildCase {
  std::string name;
  std::string json;
  std::string component;
};
// GoogleTest picks this up to print the case by name instead of dumping its bytes.
void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.name; }

class EveryTypeTest : public TrapBuildersTest, public ::testing::WithParamInterface<BuildCase> {};

// The lookup is a template on the component type, so the name from the table has to be mapped by
// hand. A name without a branch here gives false, so a new type added to the table but not to this
// list fails its test.
bool HasComponentNamed(eng::GameObject* root, const std::string& which) {
  if (which == "Trap") return !root->GetComponentsInChildren<Trap>(true).empty();
  if (which == "Burn") return !root->GetComponentsInChildren<Burn>(true).empty();
  if (which == "Cannon") return !root->GetComponentsInChildren<Cannon>(true).empty();
  if (which == "Crab") return !root->GetComponentsInChildren<Crab>(true).empty();
  if (which == "Tentacle") return !root->GetComponentsInChildren<Tentacle>(true).empty();
  if (which == "ConveyorBelt") return !root->GetComponentsInChildren<ConveyorBelt>(true).empty();
  return false;
}

TEST_P(EveryTypeTest, BuildsAVisibleHazardAtItsPlaceThatRuns) {
  const BuildCase& c = GetParam();
  eng::GameObject* root = Build(c.json);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->transform()->parent(), stage->transform());
  // The table's entries are all placed at [4, 0, -3]. The local position is read because "at" is
  // relative to the stage object that the hazard hangs under.
  EXPECT_NEAR(root->transform()->localPosition().x, 4.0f, 1e-5f);
  EXPECT_NEAR(root->transform()->localPosition().z, -3.0f, 1e-5f);
  EXPECT_TRUE(HasComponentNamed(root, c.component)) << c.component;
  // The bare "Trap" entry describes a kill volume without a model, so it is excused from the mesh
  // count.
  if (c.name != "InvisibleVolume") {
    EXPECT_GE(root->GetComponentsInChildren<eng::MeshRenderer>(true).size(), 3u) << "made of primitive meshes";
  }
  GameLogic::gameRunning = true;
  Seconds(12);  // every motion, fire loop, shot and strike has run at least once
  EXPECT_FALSE(root->destroyed());
}

INSTANTIATE_TEST_SUITE_P(
    Types, EveryTypeTest,
    ::testing::Values(BuildCase{"Knife", R"({"type": "Knife", "at": [4, 0, -3], "yaw": 30})", "Trap"},
                      BuildCase{"Blade", R"({"type": "Blade", "at": [4, 0, -3]})", "Trap"},
                      BuildCase{"CatPaw", R"({"type": "CatPaw", "at": [4, 0, -3]})", "Trap"},
                      BuildCase{"Hammer", R"({"type": "Hammer", "at": [4, 0, -3]})", "Trap"},
                      BuildCase{"Press", R"({"type": "Press", "at": [4, 0, -3], "size": [2, 2]})", "Trap"},
                      BuildCase{"Laser", R"({"type": "Laser", "at": [4, 0, -3], "sweep": 30})", "Trap"},
                      BuildCase{"InvisibleVolume", R"({"type": "Trap", "at": [4, 0, -3], "trapType": "Laser"})",
                                "Trap"},
                      BuildCase{"Burn", R"({"type": "Burn", "at": [4, 0, -3]})", "Burn"},
                      BuildCase{"Cannon", R"({"type": "Cannon", "at": [4, 0, -3], "yaw": 90})", "Cannon"},
                      BuildCase{"Crab", R"({"type": "Crab", "at": [4, 0, -3]})", "Crab"},
                      BuildCase{"Tentacle", R"({"type": "Tentacle", "at": [4, 0, -3]})", "Tentacle"},
                      BuildCase{"ConveyorBelt", R"({"type": "ConveyorBelt", "at": [4, 0, -3]})", "ConveyorBelt"}),
    [](const ::testing::TestParamInfo<BuildCase>& i) { return i.param.name; });

// PropActivator is listed here but has no row in the table above, because it attaches to an
// existing prop instead of building an object at a place of its own.
TEST_F(TrapBuildersTest, EveryTrapTypeIsRegistered) {
  for (const char* type : {"Knife", "Blade", "CatPaw", "Hammer", "Press", "Laser", "Trap", "Burn", "Cannon", "Crab",
                           "Tentacle", "ConveyorBelt", "PropActivator"})
    EXPECT_TRUE(HasHazard(type)) << type;
}

TEST_F(TrapBuildersTest, VolumeTrapRejectsAnUnknownTrapType) {
  EXPECT_THROW(Build(R"({"type": "Trap", "trapType": "Spoon"})"), eng::ContentError);
}

TEST_F(TrapBuildersTest, BuiltLaserKillsWithLasered) {
  Build(R"({"type": "Laser", "at": [0, 0, 8], "length": 6})");
  PlayerState* p = Character("Runner");
  HoldAt(p, Vec3(0, 0, 8), 1.0);
  ASSERT_TRUE(p->isDisabled);
  EXPECT_EQ(CauseOf(p), DeathCause::Lasered);
}

TEST_F(TrapBuildersTest, BuiltKnifeChopsWhoeverStandsUnderIt) {
  // With a period of 2 s, holding the character for up to 3 s covers a whole cycle wherever in its
  // motion the knife starts.
  Build(R"({"type": "Knife", "at": [0, 0, 8], "period": 2})");
  PlayerState* p = Character("Chef");
  // Under the middle of the blade: the knife comes down on the character within a cycle.
  HoldAt(p, Vec3(0, 0, 8), 3.0);
  ASSERT_TRUE(p->isDisabled);
  EXPECT_EQ(CauseOf(p), DeathCause::Trap);
}

TEST_F(TrapBuildersTest, BuiltFireJetBurnsOnceLit) {
  // The jet stays out for 1 s. The first hold of 0.8 s ends before that, with room for the three
  // frames that Character spends settling; the second runs on to about 2.3 s, well after the fire
  // has started.
  eng::GameObject* jet = Build(R"({"type": "Burn", "at": [6, 0, 6], "firstActivation": 1, "activationTime": 2})");
  auto* burn = jet->GetComponent<Burn>();
  PlayerState* p = Character("Cook");
  HoldAt(p, Vec3(6, 0, 6), 0.8);
  EXPECT_FALSE(p->isDisabled) << "the jet is out for its first second";
  EXPECT_TRUE(burn->FireOut());
  HoldAt(p, Vec3(6, 0, 6), 1.5);
  ASSERT_TRUE(p->isDisabled);
  EXPECT_EQ(CauseOf(p), DeathCause::Burned);
}

// Measured along the ground from the jet's axis, the near side of the body is at 2.3 - 0.42 =
// 1.88, outside the radius of 1.2, while the attack trigger reaches in to 2.3 - 1.5 = 0.8. A
// hazard that took any collider of the character for its body would kill here.
TEST_F(TrapBuildersTest, FireReachingOnlyTheAttackAreaSparesTheCharacter) {
  // Fire volume: radius 1.2 around (6, 0.96, 6). The player stands 2.3 units away facing the jet, so its attack
  // trigger (reaching 1.5 ahead) is in the fire while its body (radius 0.42) is not.
  Build(R"({"type": "Burn", "at": [6, 0, 6], "firstActivation": 0.2, "activationTime": 5})");
  PlayerState* p = Spawn(false, Vec3(-10, 0, -10), PlumboType::Plumbo, "Player");
  Frames(3);
  const Vec3 beside(6, 0, 6 - 2.3f);
  p->transform()->SetPosition(beside);
  p->transform()->SetRotation(eng::Euler(0, 0, 0));  // facing +z, towards the jet
  // HoldAt is not used because its early stop at a death is not wanted: the character is expected
  // to live through all 150 frames.
  for (int i = 0; i < 150; ++i) {
    p->transform()->SetPosition(beside);
    Frames(1);
  }
  EXPECT_FALSE(p->isDisabled) << "the reach is not the body";
  // One step closer and the body is in the fire.
  HoldAt(p, Vec3(6, 0, 6 - 1.2f), 1.0);
  // At 1.2 units the near side of the body is 1.2 - 0.42 = 0.78 from the axis, inside the fire.
  ASSERT_TRUE(p->isDisabled);
  EXPECT_EQ(CauseOf(p), DeathCause::Burned);
}

TEST_F(TrapBuildersTest, BuiltCannonShootsItsBallAcrossTheDeckAndItKills) {
  eng::GameObject* root = Build(R"({"type": "Cannon", "at": [-10, 0, 0], "yaw": 90, "triggerTime": 2})");
  auto* cannon = root->GetComponentInChildren<Cannon>();
  ASSERT_NE(cannon, nullptr);
  PlayerState* p = Character("Sailor");
  GameLogic::gameRunning = true;
  // Shorter than the trigger time of 2 s, so no shot may have been fired yet.
  Seconds(1.5);
  EXPECT_EQ(cannon->shots(), 0);
  // Stand in the line of fire, a few units out from the muzzle.
  const Vec3 ballStart = cannon->cannonBallStartPos;
  HoldAt(p, Vec3(ballStart.x + 5.0f, 0, ballStart.z), 2.0);
  // At most 1.5 + 2.0 = 3.5 s have passed since the match started, so the second shot, due at 4 s,
  // cannot have been counted.
  EXPECT_EQ(cannon->shots(), 1);
  ASSERT_TRUE(p->isDisabled);
  EXPECT_EQ(CauseOf(p), DeathCause::Trap);
}

TEST_F(TrapBuildersTest, BuiltTentacleVolumeKills) {
  Build(R"({"type": "Tentacle", "at": [8, 0, -8]})");
  PlayerState* p = Character("Deckhand");
  // The match is not started in this test, so the death comes from touching the volume and not
  // from a timed strike.
  HoldAt(p, Vec3(8, 0, -8), 0.5);
  ASSERT_TRUE(p->isDisabled);
  EXPECT_EQ(CauseOf(p), DeathCause::Trap);
}

// One fixed spot has to do two things: set off the crab through its sensing volume and lie in the
// way of the knife, which kills only during an attack. The 3 s leave time for both.
TEST_F(TrapBuildersTest, BuiltCrabSlashesACharacterWalkingUpToIt) {
  Build(R"({"type": "Crab", "at": [0, 0, 10], "walk": 0.01})");
  PlayerState* p = Character("Beachgoer");
  // In front of the crab: inside the sensing volume and the knife's sweep.
  HoldAt(p, Vec3(-0.5f, 0, 11.6f), 3.0);
  ASSERT_TRUE(p->isDisabled);
  EXPECT_EQ(CauseOf(p), DeathCause::Trap);
}

TEST_F(TrapBuildersTest, BuiltBeltCarriesACharacterTowardsItsEnd) {
  Build(R"({"type": "ConveyorBelt", "at": [10, 0, 0], "size": [3, 10], "speed": 2})");
  PlayerState* p = Character("Worker");
  p->transform()->SetPosition(Vec3(10, 0.3f, -3));
  // A few frames let the character settle on the belt before its starting point is read.
  Frames(5);
  const float z0 = p->transform()->position().z;
  Seconds(1.5);
  // At 2 units per second the belt could carry it 3 units in 1.5 s, from z = -3 to about 0, still
  // short of the end at z = 5. Half of that is demanded, which leaves room for the character's own
  // physics.
  EXPECT_GT(p->transform()->position().z, z0 + 1.5f);
  EXPECT_FALSE(p->isDisabled);
}

TEST_F(TrapBuildersTest, PropActivatorGoesOnTheProp) {
  eng::GameObject* prop = eng::GameObject::Create("Barrel", stage->transform());
  // Build is bypassed because this entry has no "type" and because the parent handed to the
  // factory must be the prop itself. The activator is added to that parent and the factory returns
  // it, so no new object appears.
  files.push_back(std::make_unique<eng::ContentFile>(
      eng::Content::Parse("test-stage.json", R"({"activationType": "LoopBased", "loopsToActivate": 3})")));
  eng::GameObject* built = BuildHazard("PropActivator", files.back()->root(), prop->transform());
  EXPECT_EQ(built, prop);
  auto* act = prop->GetComponent<PropActivator>();
  ASSERT_NE(act, nullptr);
  EXPECT_EQ(act->activationType, PropActivationType::LoopBased);
  EXPECT_EQ(act->loopsToActivate, 3);
  EXPECT_FALSE(prop->activeSelf()) << "no loops played yet";
}

}  // namespace

namespace {

// The length is the second value of "size", here 10, and the scroll rate follows from speed
// divided by length. A longer belt at the same speed therefore needs a slower scroll, or the ribs
// would outrun what they carry.
TEST_F(TrapBuildersTest, BeltRibsTravelTowardsTheEndAtTheBeltsSpeed) {
  eng::GameObject* root = Build(R"({"type": "ConveyorBelt", "at": [0, 0, 0], "size": [2, 10], "speed": 2.5})");
  ASSERT_NE(root, nullptr);
  auto scrolls = root->GetComponentsInChildren<scrollUV>(true);
  ASSERT_EQ(scrolls.size(), 1u);
  // A whole belt length of mask is 1 in v: 2.5 m/s on a 10 m belt is a quarter of it per second, towards +z.
  EXPECT_FLOAT_EQ(scrolls[0]->ScrollV, -0.25f);
  EXPECT_TRUE(scrolls[0]->isTiling);
  auto* r = scrolls[0]->gameObject()->GetComponent<eng::MeshRenderer>();
  ASSERT_NE(r, nullptr);
  Seconds(1.0);
  // The expected offset uses the engine's total time and not the second just run, since the offset
  // follows the clock and includes the frames spent in setup.
  EXPECT_NEAR(r->material()->GetTextureOffset(scrollUV::kProperty).y, -0.25f * eng::Time::time(), 1e-4f);
}

}  // namespace
