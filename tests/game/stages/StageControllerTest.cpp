// The stage controller in a headless engine with the authored stages: the choice of stage at the start of a match,
// its rotation and lights, the progress after wins (through whole loops of the level order), the tutorial and arena
// wins, and stored progress that the game never writes falling back with a log line.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "game/core/DataHolder.h"
#include "game/core/GameEvents.h"
#include "game/stages/LightSettingController.h"
#include "tests/game/stages/StageTestSupport.h"

namespace {

using stage_test::LogRecorder;

// Takes the heading from the forward vector, so it holds only for objects turned about the
// vertical axis. atan2 gives -180 to 180 degrees, and negative results move up by 360: a stage
// turned by 270 faces (-1, 0, 0), which gives -90 and returns 270. Results between -0.01 and 0
// stay as they are, otherwise rounding could turn a yaw of 0 into 359.99 and fail the
// near-comparisons.
float YawOf(const eng::GameObject* go) {
  const eng::Vec3 f = go->transform()->forward();
  float yaw = std::atan2(f.x, f.z) * eng::kRad2Deg;
  return yaw < -0.01f ? yaw + 360.0f : yaw;
}

// Compares each channel, alpha included, by absolute difference, because the expected colours are
// computed in floats and may differ in the last digits.
bool SameColor(const eng::Color& a, const eng::Color& b, float eps = 1e-4f) {
  return std::fabs(a.r - b.r) < eps && std::fabs(a.g - b.g) < eps && std::fabs(a.b - b.b) < eps &&
         std::fabs(a.a - b.a) < eps;
}

// Tests store their progress first, then build a controller and call Init, which picks the stage
// from what is stored. The first-launch tests depend on starting with neither progress nor
// "PlayedOB" in the prefs.
class StageControllerTest : public stage_test::StageTest {
 protected:
  /// A fresh game-scene stage controller, as each match builds one.
  StageController* MakeController() {
    // The controller is built between BeginBuild and EndBuild and handed back before Init, so a
    // test can still set up a camera, a log recorder or other prefs. A second call in one test
    // stands for the next match: the prefs carry over, the controller's own fields do not.
    engine.BeginBuild();
    eng::GameObject* go = BuildStageController(nullptr);
    engine.EndBuild();
    return go->GetComponent<StageController>();
  }
  // Passing this context gives a regular stage without "PlayedOB" being stored, whereas a bare
  // Init() on empty prefs spawns the tutorial. `colors` chooses between the coloured and the plain
  // look.
  static StageContext Regular(bool colors = true) { return StageContext{true, GameMode::Regular, colors}; }
  // Returns null when no theme light is on, so callers compare or assert the result. A second
  // active light is reported as a failure, but the loop goes on and the last one found is
  // returned.
  eng::Light* ActiveLight(StageController* c) {
    eng::Light* on = nullptr;
    for (auto& [theme, light] : c->lights)
      if (light->gameObject()->activeSelf()) {
        EXPECT_EQ(on, nullptr) << "two theme lights are on";
        on = light.get();
      }
    return on;
  }
  // Must run before Init to have an effect on the match. For consistent progress pass cleared =
  // loops * 18 + stage, as the wins themselves keep it; `cleared` is stored under
  // "DifficultyFactor", and `layout` counts from 1.
  void StoreProgress(int stage, int loops, int cleared, int layout) {
    eng::PlayerPrefs::SetInt("CurrentStage", stage);
    eng::PlayerPrefs::SetInt("Loops", loops);
    eng::PlayerPrefs::SetInt("DifficultyFactor", cleared);
    eng::PlayerPrefs::SetInt("LayoutGroupIndex", layout);
  }
  // The -1 defaults make an absent key differ from a stored 0, so a win that forgets to write one
  // of the four values cannot pass as progress at level 1.
  LevelProgress StoredProgress() {
    return {eng::PlayerPrefs::GetInt("CurrentStage", -1), eng::PlayerPrefs::GetInt("Loops", -1),
            eng::PlayerPrefs::GetInt("DifficultyFactor", -1), eng::PlayerPrefs::GetInt("LayoutGroupIndex", -1)};
  }
};

TEST_F(StageControllerTest, TheLevelOrderInterleavesTheThemes) {
  StageController* c = MakeController();
  c->Init(Regular());
  auto stages = Stages::Shared();
  size_t total = 0;
  for (const auto& [theme, data] : stages->StageLayouts()) total += data.layOuts.size();
  ASSERT_EQ(static_cast<size_t>(StageController::StageCount), total);
  ASSERT_EQ(c->stageData.size(), total);
  // The first entries are the first layout of every theme in authored order, then every second layout.
  const auto& themes = stages->StageLayouts();
  // With six themes, entries 0 to 5 are the first layouts and 6 to 11 the second ones. For i = 1
  // (Garden) this checks entries 1 and 7.
  for (size_t i = 0; i < themes.size(); ++i) {
    EXPECT_EQ(c->stageData[i].theme, themes[i].first);
    EXPECT_EQ(c->stageData[i].stageName, themes[i].second.layOuts[0].name());
    EXPECT_EQ(c->stageData[themes.size() + i].stageName, themes[i].second.layOuts[1].name());
  }
}

TEST_F(StageControllerTest, FirstLaunchSpawnsTheTutorialTurnedWithTheGardenLook) {
  StageController* c = MakeController();
  c->Init();  // no "PlayedOB": the tutorial has not been cleared
  StageReferences* refs = c->StageRefs();
  ASSERT_NE(refs, nullptr);
  auto stages = Stages::Shared();
  EXPECT_EQ(refs->layout, stages->oBStage.layout);
  EXPECT_NE(refs->gameObject()->GetComponent<OBStageRefs>(), nullptr);
  EXPECT_NEAR(YawOf(refs->gameObject()), 90.0f, 0.01f);
  // The next regular level is still chosen: level 1.
  EXPECT_EQ(StageController::SelStageData, c->stageData[0]);
  // The scene light follows the template's theme; the ambient and fog are the Garden setting's.
  eng::Light* on = ActiveLight(c);
  ASSERT_NE(on, nullptr);
  EXPECT_EQ(on, c->lights[stages->oBStage.theme()].get());
  const LightSetting& garden = StageLightSettings::Shared()->GetLightSetting(StageTheme::Garden);
  EXPECT_TRUE(SameColor(eng::RenderSettings::current().fogColor, garden.fogColor));
}

// Arena mode changes what is spawned, not the regular progress: the stored stage 3 is still the
// selected level while the arena stage stands in the scene.
TEST_F(StageControllerTest, ArenaModeSpawnsTheArenaStageTurnedBy90) {
  StoreProgress(3, 0, 3, 1);
  StageController* c = MakeController();
  c->Init(StageContext{true, GameMode::Arena, true});
  auto stages = Stages::Shared();
  ASSERT_NE(c->StageRefs(), nullptr);
  EXPECT_EQ(c->StageRefs()->layout, stages->ArenaStage.layout);
  EXPECT_NEAR(YawOf(c->StageRefs()->gameObject()), 90.0f, 0.01f);
  EXPECT_EQ(ActiveLight(c), c->lights[StageTheme::Arena].get());
  EXPECT_EQ(StageController::SelStageData, c->stageData[3]);
  const LightSetting& garden = StageLightSettings::Shared()->GetLightSetting(StageTheme::Garden);
  EXPECT_TRUE(SameColor(eng::RenderSettings::current().fogColor, garden.fogColor));
}

TEST_F(StageControllerTest, ARegularStageUsesTheYawOfItsLayoutGroup) {
  // Level index 7 in the third loop: two full loops of 18 plus 7 make 43 stages cleared.
  StoreProgress(7, 2, 2 * 18 + 7, 3);
  LogRecorder log;
  StageController* c = MakeController();
  c->Init(Regular());
  EXPECT_EQ(c->stageIndex, 7);
  EXPECT_EQ(c->layoutIndex, 3);
  ASSERT_NE(c->StageRefs(), nullptr);
  const StageInformation& entry = c->stageData[7];
  EXPECT_EQ(c->StageRefs()->gameObject()->name(), entry.stageName);
  EXPECT_EQ(c->GetSelectedStageInfo(), entry);
  // Layout groups count from 1 and the rotations from 0, so group 3 uses altRotation[2]. The fmod
  // brings an authored yaw of 360 or more into the range YawOf returns.
  const float yaw = c->StageRefs()->altRotation[2];
  EXPECT_NEAR(YawOf(c->StageRefs()->gameObject()), std::fmod(yaw, 360.0f), 0.01f);
  EXPECT_TRUE(log.Contains(fmt::format("Selected rot {}", yaw)));
  EXPECT_EQ(ActiveLight(c), c->lights[entry.theme].get());
}

TEST_F(StageControllerTest, WinsRunThroughLoopsWithTheNextLayoutGroup) {
  StageController* c = MakeController();
  c->Init(Regular());
  const int n = StageController::StageCount;
  // The groups start at 1 and go round through 4, so the five loops end on 2, 3, 4, 1 and 2. Five
  // loops are needed to see the step after the wrap.
  const int expectedGroups[] = {2, 3, 4, 1, 2};
  for (int loop = 0; loop < 5; ++loop) {
    for (int i = 0; i < n; ++i) {
      c->ProgressToNextStage();
      const LevelProgress stored = StoredProgress();
      EXPECT_EQ(stored, c->progress());
      // Holds after each win, also the one that closes a loop: with n = 18 the 18th win gives
      // loops 1 and stage 0, and 1 * 18 + 0 = 18.
      EXPECT_EQ(stored.stagesCleared, stored.loops * n + stored.stageIndex);
    }
    EXPECT_EQ(c->stageIndex, 0);
    EXPECT_EQ(c->loops, loop + 1);
    EXPECT_EQ(c->layoutIndex, expectedGroups[loop]) << "after loop " << loop + 1;
    // LevelJump takes a level number counted from 1, hence the + 1. After the first loop 18 stages
    // are cleared, so level 19 must give the same state as playing there: stage 0, loop 1, group
    // 2.
    EXPECT_EQ(c->progress(), LevelJump(c->stagesCleared + 1, n));
  }
  // The next match (a new scene) spawns level 1's stage at the new group's yaw.
  StageController* next = MakeController();
  // This controller knows the earlier wins only through the stored values, so it shows that they
  // are enough to resume. Group 2 means altRotation[1].
  next->Init(Regular());
  EXPECT_EQ(next->stageIndex, 0);
  EXPECT_EQ(next->layoutIndex, 2);
  EXPECT_NEAR(YawOf(next->StageRefs()->gameObject()), std::fmod(next->StageRefs()->altRotation[1], 360.0f), 0.01f);
}

// The tutorial win raises the Cleared event once and stores the flag as the string "True". The
// missing keys at the end show that neither Init nor the win wrote regular progress, so the first
// real level is still ahead.
TEST_F(StageControllerTest, WinningTheTutorialClearsItWithoutCountingALevel) {
  GameEvents::Init();
  int cleared = 0;
  eng::Subscription sub = GameEvents::Receive<GameEvents::OnBoarding::Cleared>().Subscribe(
      [&](const GameEvents::OnBoarding::Cleared&) { ++cleared; });
  StageController* c = MakeController();
  c->Init();
  const LevelProgress before = c->progress();
  c->ProgressToNextStage();
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(eng::PlayerPrefs::GetString("ClearedOB"), "True");
  EXPECT_EQ(c->progress(), before);
  EXPECT_FALSE(eng::PlayerPrefs::HasKey("CurrentStage"));
  EXPECT_FALSE(eng::PlayerPrefs::HasKey("DifficultyFactor"));
}

TEST_F(StageControllerTest, AnArenaWinBeforeTheTutorialClearsItAndCountsNoArenaLevel) {
  GameEvents::Init();
  int cleared = 0;
  eng::Subscription sub = GameEvents::Receive<GameEvents::OnBoarding::Cleared>().Subscribe(
      [&](const GameEvents::OnBoarding::Cleared&) { ++cleared; });
  eng::GameObject* holderObj = eng::GameObject::Create("DataHolder");
  DataHolder* holder = holderObj->AddComponent<DataHolder>();
  // The holder has to be registered as the instance before the wins below, whose arena levels are
  // read back from it.
  ASSERT_EQ(DataHolder::Instance.get(), holder);
  StageController* c = MakeController();
  c->Init();
  c->ArenaLevelCompleted();
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(eng::PlayerPrefs::GetString("ClearedOB"), "True");
  EXPECT_EQ(holder->GetArenaLevel(), 0);

  // Once the tutorial is cleared, arena wins count.
  eng::PlayerPrefs::SetString("PlayedOB", "True");
  StageController* after = MakeController();
  after->Init();
  after->ArenaLevelCompleted();
  after->ArenaLevelCompleted();
  EXPECT_EQ(holder->GetArenaLevel(), 2);
  EXPECT_EQ(cleared, 1);
}

// A win must reach both the holder's values and the prefs. ClearStage and CompleteALoop are then
// called on their own to see each counter move by one: stages cleared go from 1 to 2, loops from 0
// to 1.
TEST_F(StageControllerTest, ProgressGoesThroughThePersistentHolderWhenThereIsOne) {
  eng::GameObject* holderObj = eng::GameObject::Create("DataHolder");
  DataHolder* holder = holderObj->AddComponent<DataHolder>();
  StageController* c = MakeController();
  c->Init(Regular());
  c->ProgressToNextStage();
  EXPECT_EQ(holder->CurrentStage.value, 1);
  EXPECT_EQ(holder->DifficultyFactor.value, 1);
  c->ClearStage();
  EXPECT_EQ(c->stagesCleared, 2);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("DifficultyFactor"), 2);
  c->CompleteALoop();
  EXPECT_EQ(c->loops, 1);
  EXPECT_EQ(holder->Loops.value, 1);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Loops"), 1);
}

// One faulty value laid over otherwise good progress, with the state Init must settle on. The
// expected stage index counts from 0, the layout index from 1.
struct BadStoredCase {
  std::string name;
  std::string key;
  int stored;
  int expectedStageIndex;
  int expectedLayoutIndex;
  std::string logged;  // a piece of the warning
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it, failure messages would show the parameter as raw bytes.
void PrintTo(const BadStoredCase& c, std::ostream* os) { *os << c.name; }

class BadStoredProgressTest : public StageControllerTest, public ::testing::WithParamInterface<BadStoredCase> {};

// The recorder must exist before Init, which is where the warning is logged. The last check makes
// sure that a stage is really spawned from the corrected index.
TEST_P(BadStoredProgressTest, FallsBackWithALogLine) {
  const BadStoredCase& bad = GetParam();
  StoreProgress(2, 0, 2, 1);
  eng::PlayerPrefs::SetInt(bad.key, bad.stored);
  LogRecorder log(eng::log::Level::Warning);
  StageController* c = MakeController();
  c->Init(Regular());
  EXPECT_EQ(c->stageIndex, bad.expectedStageIndex);
  EXPECT_EQ(c->layoutIndex, bad.expectedLayoutIndex);
  EXPECT_TRUE(log.Contains(bad.logged)) << "warnings: " << ::testing::PrintToString(log.lines);
  ASSERT_NE(c->StageRefs(), nullptr);
  EXPECT_EQ(c->StageRefs()->gameObject()->name(), c->stageData[static_cast<size_t>(c->stageIndex)].stageName);
}

// Stages are clamped to the nearest end of the order: 500 becomes 17, the last of 18, and -3
// becomes 0. Layout groups outside the range go back to 1 and leave the stored stage 2 alone. The
// case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadStoredProgressTest,
    ::testing::Values(BadStoredCase{"StageBeyondTheOrder", "CurrentStage", 500, 17, 1, "outside the level order"},
                      BadStoredCase{"NegativeStage", "CurrentStage", -3, 0, 1, "CurrentStage"},
                      BadStoredCase{"LayoutGroupTooHigh", "LayoutGroupIndex", 9, 2, 1, "LayoutGroupIndex"},
                      BadStoredCase{"LayoutGroupZero", "LayoutGroupIndex", 0, 2, 1, "LayoutGroupIndex"}),
    [](const ::testing::TestParamInfo<BadStoredCase>& info) { return info.param.name; });

// Init corrects a stored group, so the index is set afterwards to reach the check in the spawn
// itself. The recorder starts after Init too, and hears only this second spawn.
TEST_F(StageControllerTest, ALayoutGroupBeyondTheRotationsPlaysTheFirstWithAWarning) {
  StageController* c = MakeController();
  c->Init(Regular());
  LogRecorder log(eng::log::Level::Warning);
  c->layoutIndex = 7;  // not made by the progression
  c->SpawnRegularStage(true);
  EXPECT_TRUE(log.Contains("layout group 7"));
  EXPECT_NEAR(YawOf(c->StageRefs()->gameObject()), std::fmod(c->StageRefs()->altRotation[0], 360.0f), 0.01f);
}

TEST_F(StageControllerTest, TheLightColoursSwitchFogAmbientWaterAndSwatch) {
  StoreProgress(1, 0, 1, 1);  // a Garden stage
  eng::GameObject* camObj = eng::GameObject::Create("Main Camera");
  // The controller is never given the camera; the tag is what marks it as the main one, and it
  // exists before Init so that its background can be set there.
  camObj->SetTag("MainCamera");
  eng::Camera* cam = camObj->AddComponent<eng::Camera>();
  StageController* c = MakeController();
  LightSettingController* lights = c->lightSettingController.get();
  ASSERT_NE(lights, nullptr);
  const LightSetting& s = StageLightSettings::Shared()->GetLightSetting(StageTheme::Garden);
  eng::RenderSettings& rs = eng::RenderSettings::current();

  c->Init(Regular(true));
  // The sky colour is scaled by intensity + 1 on all four channels, so an intensity of 0.5 would
  // multiply by 1.5. The ambient intensity itself receives the unscaled value.
  const float k = s.skylightIntensity + 1.0f;
  EXPECT_TRUE(
      SameColor(rs.ambientLight, eng::Color(s.skyLight.r * k, s.skyLight.g * k, s.skyLight.b * k, s.skyLight.a * k)));
  EXPECT_FLOAT_EQ(rs.ambientIntensity, s.skylightIntensity);
  EXPECT_TRUE(rs.fog);
  EXPECT_FLOAT_EQ(rs.fogStartDistance, s.fogRange.x);
  EXPECT_FLOAT_EQ(rs.fogEndDistance, s.fogRange.y);
  EXPECT_TRUE(SameColor(lights->waterMat->GetColor("_Color"), lights->waterColorAlt));
  EXPECT_EQ(lights->mat->mainTexture(), lights->swatchAlt);
  EXPECT_EQ(lights->matEmission->mainTexture(), lights->swatchAlt);
  EXPECT_TRUE(SameColor(cam->backgroundColor, s.fogColor)) << "the void is the fog colour";

  // A marker value that the coloured run did not set, so that the check below can tell "left
  // alone" from "written again".
  rs.ambientIntensity = 0.77f;
  StageController* plain = MakeController();
  plain->Init(Regular(false));
  // The materials are read from the second controller's own light component. `rs` needs no such
  // change, as it refers to the current settings throughout.
  lights = plain->lightSettingController.get();
  EXPECT_TRUE(SameColor(rs.ambientLight, eng::Color(0.211f, 0.227f, 0.258f, 1.0f)));
  EXPECT_FLOAT_EQ(rs.ambientIntensity, 0.77f) << "the plain look leaves the ambient intensity alone";
  EXPECT_FALSE(rs.fog);
  EXPECT_TRUE(SameColor(rs.fogColor, s.fogColor));
  EXPECT_TRUE(SameColor(lights->waterMat->GetColor("_Color"), lights->waterColor));
  EXPECT_EQ(lights->mat->mainTexture(), lights->swatch);
  // Guards the texture checks above: if both swatches were the same, they would pass whichever
  // look was applied.
  EXPECT_NE(lights->swatch, lights->swatchAlt);
}

TEST_F(StageControllerTest, BlobShadowsFindTheStageGroundAndNotTheVoid) {
  StoreProgress(1, 0, 1, 1);  // the Garden pond: grass around water
  StageController* c = MakeController();
  c->Init(Regular());
  engine.Frame(0.02f);
  const eng::RenderSettings& rs = eng::RenderSettings::current();
  ASSERT_TRUE(rs.groundHeight);
  for (const auto& p : c->StageRefs()->spawnPoints) {
    // The probe starts one unit above the feet, so the ground lies below it, and the height found
    // must match the spawn point within 0.05.
    auto ground = rs.GroundUnder(p->position() + eng::Vec3(0, 1.0f, 0));
    ASSERT_TRUE(ground.has_value());
    EXPECT_NEAR(*ground, p->position().y, 0.05f);
  }
  EXPECT_FALSE(rs.GroundUnder(eng::Vec3(0, 1.0f, 0)).has_value()) << "the pond has no ground for a shadow";
  EXPECT_FALSE(rs.GroundUnder(eng::Vec3(60, 1.0f, 60)).has_value()) << "the void has no ground";
  EXPECT_EQ(c->lights.size(), static_cast<size_t>(EnumCount<StageTheme>()));
}

// The flags say which props must be visible. In the third loop (loops 2, group 3) the odd group
// shows the tomato and hides the cheese, and the jar shows because at least one loop is done.
struct PropCase {
  std::string name;
  int loops, layoutGroup;
  bool tomato, cheese, jar;  // Alternate {1, 3}, Alternate {2, 4}, LoopBased from loop 1
};

void PrintTo(const PropCase& c, std::ostream* os) { *os << c.name; }

class LoopPropsTest : public StageControllerTest, public ::testing::WithParamInterface<PropCase> {};

TEST_P(LoopPropsTest, PropsFollowTheLayoutGroupAndLoops) {
  const PropCase& pc = GetParam();
  eng::GameObject* holderObj = eng::GameObject::Create("DataHolder");
  holderObj->AddComponent<DataHolder>();
  StoreProgress(0, pc.loops, pc.loops * 18, pc.layoutGroup);  // the first Kitchen layout
  StageController* c = MakeController();
  c->Init(Regular());
  eng::Transform* geometry = c->StageRefs()->transform()->Find("Geometry");
  ASSERT_NE(geometry, nullptr);
  // A hidden prop stays in the hierarchy as an inactive child, so a missing one is a failure of
  // its own and not just "not shown". EXPECT is used because ASSERT cannot return from a lambda
  // that yields a value.
  auto shown = [&](const char* prop) {
    eng::Transform* t = geometry->Find(prop);
    EXPECT_NE(t, nullptr) << prop;
    return t && t->gameObject()->activeSelf();
  };
  EXPECT_EQ(shown("Tomato"), pc.tomato);
  EXPECT_EQ(shown("Cheese"), pc.cheese);
  EXPECT_EQ(shown("Jar"), pc.jar);
  EXPECT_TRUE(shown("Stove")) << "props without a rule always show";
}

INSTANTIATE_TEST_SUITE_P(Cases, LoopPropsTest,
                         ::testing::Values(PropCase{"FirstLoop", 0, 1, true, false, false},
                                           PropCase{"SecondLoop", 1, 2, false, true, true},
                                           PropCase{"ThirdLoop", 2, 3, true, false, true},
                                           PropCase{"FourthLoop", 3, 4, false, true, true}),
                         [](const ::testing::TestParamInfo<PropCase>& info) { return info.param.name; });

// Pirate is deliberately the second entry: finding it proves a lookup by theme, while Kitchen,
// which has no entry, gets the first one, the farm.
TEST_F(StageControllerTest, AMissingLightSettingFallsBackToTheFirst) {
  StageLightSettings settings;
  LightSetting a, b;
  a.stage = StageTheme::Farm;
  a.name = "farm";
  b.stage = StageTheme::Pirate;
  b.name = "pirate";
  settings.lightSettings = {a, b};
  EXPECT_EQ(settings.GetLightSetting(StageTheme::Pirate).name, "pirate");
  EXPECT_EQ(settings.GetLightSetting(StageTheme::Kitchen).name, "farm");
}

TEST_F(StageControllerTest, TheTutorialDimmingTweensTheKitchenLight) {
  StageController* c = MakeController();
  c->Init();
  eng::Light* kitchen = c->lights[StageTheme::Kitchen].get();
  ASSERT_NE(kitchen, nullptr);
  // The arguments are the start and end intensity. After 0.24 s the light must be between the two,
  // and after 0.64 s it must have arrived with no tween left on the controller's object, so a
  // changed duration has to stay within those times. The way back gets 0.6 s.
  c->SetLightForTutorial(1.0f, 0.3f);
  engine.RunFrames(12, 0.02f);  // 0.24 s
  EXPECT_GT(kitchen->intensity, 0.3f);
  EXPECT_LT(kitchen->intensity, 1.0f);
  engine.RunFrames(20, 0.02f);
  EXPECT_NEAR(kitchen->intensity, 0.3f, 1e-4f);
  EXPECT_FALSE(engine.tweens().IsTweening(c->gameObject()));
  c->SetLightForTutorial(0.3f, 1.0f);
  engine.RunFrames(30, 0.02f);
  EXPECT_NEAR(kitchen->intensity, 1.0f, 1e-4f);
}

}  // namespace
