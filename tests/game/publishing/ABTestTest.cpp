// The A/B experiments: the request flow through the facade and the local services' per-install assignment, the
// extraction of the group from the engagement answer, and the handlers the test key selects.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

#include "../audio/AudioTestSupport.h"
#include "engine/core/GameObject.h"
#include "game/analytics/ABTestDifferentArenas.h"
#include "game/core/DataHolder.h"
#include "game/core/DebugData.h"

namespace {

using audio_test::SoundTest;

class ABTest : public SoundTest {
 protected:
  /// The boot scene's pieces: the experiments, then the facade set up; runs until initialised (or 10 s).
  ABTestController* Boot(const std::string& key, ArenaSizeHandler arenaHandler = nullptr) {
    eng::GameObject* go = BuildABTests(nullptr, key);
    // The handler goes in before Setup, ahead of any answer that could reach it. Passing null
    // leaves in place whatever BuildABTests arranged, which the tests on the shipped stages rely
    // on.
    if (arenaHandler) SetArenaSizeHandler(std::move(arenaHandler));
    VelkWrapper::Instance()->Setup();
    auto* c = go->GetComponent<ABTestController>();
    // A frame here is an eighth of a second, so 80 of them make the 10 s. The controller is
    // returned even when time runs out, so callers have to check isABTestInitialized themselves.
    for (int i = 0; i < 80 && !c->isABTestInitialized; ++i) Run(1);
    return c;
  }
};

TEST_F(ABTest, StoredAssignmentDecidesTheTutorialAndColoursFlags) {
  // The local services keep the group under "VelkLocal.gld." plus the test key. Storing it before
  // the boot fixes the group, so nothing is left to a random draw.
  eng::PlayerPrefs::SetString("VelkLocal.gld.V1.2.0_tutorialNcolors", "V1.2.0_ColorChangeC");
  ABTestController* c = Boot("V1.2.0_tutorialNcolors");
  ASSERT_TRUE(c->isABTestInitialized);
  EXPECT_FALSE(c->waitingForABTest);
  ASSERT_TRUE(AbTutorialNColors::Instance);
  EXPECT_TRUE(AbTutorialNColors::Instance->IsNewColors());
  EXPECT_FALSE(AbTutorialNColors::Instance->IsNewTutorial());
  EXPECT_EQ(ABTestController::Instance.get(), c);
}

TEST_F(ABTest, ExperimentsAreNotReadyBeforeOneSecondAndTheServices) {
  eng::GameObject* go = BuildABTests();
  auto* c = go->GetComponent<ABTestController>();
  // The delay has to be in the configuration before Setup starts the services.
  VelkMgr::config().readyDelay = 3.0f;
  VelkWrapper::Instance()->Setup();
  // 28 frames of an eighth of a second.
  Run(28);  // 3.5 s: the services came up at 3 s, the request waits 1 s more
  EXPECT_FALSE(c->isABTestInitialized);
  EXPECT_FALSE(c->waitingForABTest);
  int frames = 0;
  // Expected to end after about four frames, at 4 s. The limit of 40 frames, or 5 s, keeps the
  // test from hanging if the request is never made.
  while (!c->waitingForABTest && frames < 40) {
    Run(1);
    ++frames;
  }
  EXPECT_TRUE(c->waitingForABTest);
  // Slightly under 4 s, the 3 s delay plus the 1 s wait, to leave room for rounding in the clock.
  EXPECT_GE(eng::Time::time(), 3.99f);
  EXPECT_FALSE(c->isABTestInitialized);
  // Two more seconds for the answer. Until it arrives the controller is waiting but not
  // initialised, and the two flags must not be confused.
  Run(16);
  EXPECT_TRUE(c->isABTestInitialized);
}

TEST_F(ABTest, ArenaSizeGroupGoesToItsHandler) {
  eng::PlayerPrefs::SetString("VelkLocal.gld.V1.3.0_ArenaSize", "V1.3.0_BigArenaD");
  // Collecting the groups in a vector, instead of keeping the last one, also catches a handler
  // that is called twice.
  std::vector<ABGroup> got;
  ABTestController* c = Boot("V1.3.0_ArenaSize", [&](const ABGroup& g) { got.push_back(g); });
  ASSERT_TRUE(c->isABTestInitialized);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], ABGroup("V1.3.0_BigArenaD"));
  EXPECT_FALSE(AbTutorialNColors::Instance->IsNewColors());
}

TEST_F(ABTest, TutorialGroupUnderTheArenaKeyChangesNoFlags) {
  // A group of the tutorial experiment is stored under the arena experiment's key. Its name alone
  // would switch the new colours on, as the first test shows, so the flags stay off only if the
  // key decides who receives it.
  eng::PlayerPrefs::SetString("VelkLocal.gld.V1.3.0_ArenaSize", "V1.2.0_ColorChangeC");
  std::vector<ABGroup> got;
  Boot("V1.3.0_ArenaSize", [&](const ABGroup& g) { got.push_back(g); });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], ABGroup("V1.2.0_ColorChangeC")) << "the key selects the handler, which finds no match";
  EXPECT_FALSE(AbTutorialNColors::Instance->IsNewColors());
  EXPECT_FALSE(AbTutorialNColors::Instance->IsNewTutorial());
}

// A key that neither handler serves still completes the start-up, so a wait for
// isABTestInitialized ends here too. The group falls back to "Control" and neither the arena
// handler nor the tutorial flags react.
TEST_F(ABTest, UnknownTestKeyIsInitialisedAsControlAndChangesNothing) {
  int arenaCalls = 0;
  ABTestController* c = Boot("V9.9.9_Other", [&](const ABGroup&) { ++arenaCalls; });
  EXPECT_TRUE(c->isABTestInitialized);
  EXPECT_EQ(arenaCalls, 0);
  EXPECT_FALSE(AbTutorialNColors::Instance->IsNewTutorial());
  EXPECT_EQ(VelkMgr::Instance().AssignedGroup("V9.9.9_Other"), "Control");
}

// The arena-size handler on the shipped stages, difficulty tables and settings.
class ArenaSizeTest : public ABTest {
 protected:
  // The stages, the debug settings and the DataHolder instance are shared by the whole process,
  // and applying an arena changes them. They are reset before each test and again after it, so one
  // arena choice cannot leak into another test.
  void SetUp() override {
    ABTest::SetUp();
    Stages::ResetShared();
    DebugData::UnloadAsset();
    DataHolder::Instance.Reset();
    holder = eng::GameObject::Create("DataHolder")->AddComponent<DataHolder>();
  }
  void TearDown() override {
    ABTest::TearDown();
    Stages::ResetShared();
    DebugData::UnloadAsset();
    DataHolder::Instance.Reset();
  }
  DataHolder* holder = nullptr;
};

TEST_F(ArenaSizeTest, BigArenaGroupSetsStageDifficultyAndCount) {
  eng::PlayerPrefs::SetString("VelkLocal.gld.V1.3.0_ArenaSize", "V1.3.0_BigArenaD");
  // No handler is passed, so the group goes to the one that BuildABTests sets up.
  ABTestController* c = Boot("V1.3.0_ArenaSize");
  ASSERT_TRUE(c->isABTestInitialized);
  auto stages = Stages::Shared();
  ASSERT_NE(stages->ArenaVariant("big"), nullptr);
  // Choosing an arena makes the variant's layout the one of the active ArenaStage. The next check
  // expects the variant's player count under the common key "PlayerAmountArena".
  EXPECT_EQ(stages->ArenaStage.layout, stages->ArenaVariant("big")->layout);
  EXPECT_FLOAT_EQ(DebugData::Asset()->DebugFloatSettings()["PlayerAmountArena"],
                  DebugData::Asset()->DebugArenaSettings()["PlayerAmountBigArena"]);
  // Compared with a table freshly loaded from the same file, so the test holds when the numbers in
  // it are tuned. Only the number of ranges and the first range are compared.
  EXPECT_EQ(holder->arenaDifficulty.diffRanges.size(),
            ArenaDifficulty::Load("difficulty.json", "big").diffRanges.size());
  EXPECT_EQ(holder->arenaDifficulty.diffRanges.front().difficultySettings,
            ArenaDifficulty::Load("difficulty.json", "big").diffRanges.front().difficultySettings);
}

struct ForceCase {
  const char* name;
  // 1, 2 and 3 choose small, medium and big. The rows with 0 and 7 show that numbers on either
  // side fall back to the default.
  int stageNum;
  const char* variant;
  const char* amountKey;  // nullptr: "PlayerAmountArena" unchanged
};
// Found by gtest when it prints a parameter. Without it, the struct would appear as raw bytes in
// the output.
void PrintTo(const ForceCase& c, std::ostream* os) { *os << c.name; }
class ForceArenaTest : public ArenaSizeTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceArenaTest, DebugChoiceAppliesItsRow) {
  const ForceCase& c = GetParam();
  eng::GameObject* go = BuildABTests();
  auto* arenas = go->GetComponent<ABTestDifferentArenas>();
  ASSERT_EQ(ABTestDifferentArenas::Instance.get(), arenas);
  // Read before the choice is applied, because the default rows expect this amount to stay as it
  // was.
  const float before = DebugData::Asset()->DebugFloatSettings()["PlayerAmountArena"];
  arenas->ForceArenaStage(c.stageNum);
  auto stages = Stages::Shared();
  ASSERT_NE(stages->ArenaVariant(c.variant), nullptr);
  EXPECT_EQ(stages->ArenaStage.layout, stages->ArenaVariant(c.variant)->layout);
  // A row with a key expects that arena's own amount, for example "PlayerAmountSmallArena" for 1.
  // A row with nullptr expects the earlier value.
  EXPECT_FLOAT_EQ(DebugData::Asset()->DebugFloatSettings()["PlayerAmountArena"],
                  c.amountKey ? DebugData::Asset()->DebugArenaSettings()[c.amountKey] : before);
}

INSTANTIATE_TEST_SUITE_P(Rows, ForceArenaTest,
                         ::testing::Values(ForceCase{"Small", 1, "small", "PlayerAmountSmallArena"},
                                           ForceCase{"Medium", 2, "medium", "PlayerAmountMediumArena"},
                                           ForceCase{"Big", 3, "big", "PlayerAmountBigArena"},
                                           ForceCase{"Zero", 0, "default", nullptr},
                                           ForceCase{"Seven", 7, "default", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArenaSizeTest, EmptyGroupAppliesTheDefaultArena) {
  eng::GameObject* go = BuildABTests();
  auto* arenas = go->GetComponent<ABTestDifferentArenas>();
  // Starts from the big arena, so the default layout at the end can only come from the answer and
  // not from the initial state.
  arenas->ForceArenaStage(3);
  AbTestService::testData = std::make_shared<ABTestData>();
  // The test key has to be set before the call, since it selects the handler.
  AbTestService::testData->test_key = "V1.3.0_ArenaSize";
  // Calls the controller directly, without the services or any frames. The group is "Control",
  // which is also what an empty group in the engagement answer turns into.
  ABTestController::Instance->OnRecieveABTestConfiguration(AbTestService::testData, ABGroup("Control"));
  EXPECT_EQ(Stages::Shared()->ArenaStage.layout, Stages::Shared()->ArenaVariant("default")->layout);
}

TEST_F(ABTest, ControllerWithoutDataNeverReportsInitialised) {
  eng::GameObject* go = BuildABTests();
  auto* c = go->GetComponent<ABTestController>();
  // The data is removed before Setup. The 60 frames make 7.5 s, well past the one-second wait, yet
  // the controller must not even begin to wait for an answer.
  c->abTestData.reset();
  VelkWrapper::Instance()->Setup();
  Run(60);
  EXPECT_FALSE(c->isABTestInitialized);
  EXPECT_FALSE(c->waitingForABTest);
}

TEST_F(ABTest, AssignmentIsDrawnOncePerInstallFromTheVariants) {
  VelkMgr& mgr = VelkMgr::Instance();
  // The first request draws a group and stores it. The draw may give any configured variant, so
  // the test checks membership and not a fixed name.
  const std::string g = mgr.AssignedGroup("V1.3.0_ArenaSize");
  // This refers into the configuration itself, so it is used only before the reset and the
  // replacement of the list below.
  const auto& variants = VelkMgr::config().experimentGroups.at("V1.3.0_ArenaSize");
  EXPECT_NE(std::find(variants.begin(), variants.end(), g), variants.end()) << g;
  EXPECT_EQ(eng::PlayerPrefs::GetString("VelkLocal.gld.V1.3.0_ArenaSize"), g);
  // Reset stands for a new launch. The list is then cut to one variant, so a new draw could return
  // nothing else, while the expected group has to come from the store.
  VelkMgr::Reset();
  VelkMgr::config().experimentGroups["V1.3.0_ArenaSize"] = {"V1.3.0_SmallArenaB"};
  EXPECT_EQ(VelkMgr::Instance().AssignedGroup("V1.3.0_ArenaSize"), g) << "kept across launches";
}

TEST_F(ABTest, PersistedPropertiesUseTheTestKey) {
  ABTestData d;
  // The key is the prefix of the stored names, so it has to be set before a property is read or
  // written.
  d.test_key = "V1.3.0_ArenaSize";
  // Nothing is stored yet, so the group reads as empty and the flag as false.
  EXPECT_EQ(d.Group(), "");
  EXPECT_FALSE(d.DidSendRemoveUsers());
  d.SetGroup("V1.3.0_SmallArenaB");
  d.SetState("applied");
  d.SetDidSendRemoveUsers(true);
  EXPECT_EQ(eng::PlayerPrefs::GetString("V1.3.0_ArenaSize_group"), "V1.3.0_SmallArenaB");
  EXPECT_EQ(eng::PlayerPrefs::GetString("V1.3.0_ArenaSize_state"), "applied");
  // The flag is stored as an integer, 1 for true.
  EXPECT_EQ(eng::PlayerPrefs::GetInt("V1.3.0_ArenaSize_remove_users"), 1);
  EXPECT_TRUE(d.DidSendRemoveUsers());
}

// ---------------------------------------------------------------- the engagement answer

struct ResponseCase {
  const char* name;
  const char* json;
  // ABGroup() stands for no group at all and differs from ABGroup("Control"), which is a group
  // with a name.
  ABGroup group;
};
void PrintTo(const ResponseCase& c, std::ostream* os) { *os << c.name; }

class ResponseTest : public SoundTest, public ::testing::WithParamInterface<ResponseCase> {};

TEST_P(ResponseTest, GroupIsExtractedFromParameters) {
  const ResponseCase& c = GetParam();
  AbTestService::testData = std::make_shared<ABTestData>();
  AbTestService::testData->test_key = "V1.3.0_ArenaSize";
  std::vector<ABGroup> got;
  std::shared_ptr<ABTestData> data;
  // Subscribed before the response is processed, because the event is expected during that call
  // and no frame runs afterwards.
  auto sub = AbTestService::OnRecievedConfiguration.Subscribe([&](std::shared_ptr<ABTestData> d, const ABGroup& g) {
    data = d;
    got.push_back(g);
  });
  AbTestService::ProcessResponse("V1.3.0_ArenaSize", nlohmann::json::parse(c.json));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], c.group);
  // Compares the pointers: the event must hand on the shared test data itself, not a copy with the
  // same key.
  EXPECT_EQ(data, AbTestService::testData);
}

// The rows follow one rule. An answer without a usable "parameters" map, or without "gldVersion"
// in it, means Control, and so does an empty text. A "gldVersion" that is present but not text,
// such as null or 3, gives no group.
INSTANTIATE_TEST_SUITE_P(
    Answers, ResponseTest,
    ::testing::Values(ResponseCase{"Group", R"({"parameters": {"gldVersion": "V1.3.0_MediumArenaC"}})",
                                   ABGroup("V1.3.0_MediumArenaC")},
                      ResponseCase{"EmptyGroupIsControl", R"({"parameters": {"gldVersion": ""}})", ABGroup("Control")},
                      ResponseCase{"NullGroupIsNone", R"({"parameters": {"gldVersion": null}})", ABGroup()},
                      ResponseCase{"NumberGroupIsNone", R"({"parameters": {"gldVersion": 3}})", ABGroup()},
                      ResponseCase{"NoParametersIsControl", R"({"other": 1})", ABGroup("Control")},
                      ResponseCase{"ParametersNotAMapIsControl", R"({"parameters": "x"})", ABGroup("Control")},
                      ResponseCase{"NoGldVersionIsControl", R"({"parameters": {}})", ABGroup("Control")},
                      ResponseCase{"NotAnObjectIsControl", R"([1, 2])", ABGroup("Control")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundTest, DecisionRequestNamesTheTest) {
  AbTestService::testData = std::make_shared<ABTestData>();
  AbTestService::testData->test_key = "V1.2.0_tutorialNcolors";
  // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
  // inside the braces.
  EXPECT_EQ(AbTestService::GenerateDecisionEventData(), (nlohmann::json{{"testName", "V1.2.0_tutorialNcolors"}}));
  EXPECT_STREQ(AbTestService::decisionPoint, "needGLD");
}

struct TutorialCase {
  const char* name;
  ABGroup group;
  bool newTutorial, newColors;
};
void PrintTo(const TutorialCase& c, std::ostream* os) { *os << c.name; }
class TutorialColorsTest : public SoundTest, public ::testing::WithParamInterface<TutorialCase> {};

TEST_P(TutorialColorsTest, HandleResponseSetsTheFlags) {
  auto* t = eng::GameObject::Create("T")->AddComponent<AbTutorialNColors>();
  // Both flags start as true, so a false in the table proves that the handler cleared the flag and
  // did not merely leave it alone.
  t->newTutorial = t->newColors = true;
  t->HandleResponse(GetParam().group);
  EXPECT_EQ(t->IsNewTutorial(), GetParam().newTutorial);
  EXPECT_EQ(t->IsNewColors(), GetParam().newColors);
}

// At most one flag is on in each row. The default, Control and missing groups all clear both.
INSTANTIATE_TEST_SUITE_P(Groups, TutorialColorsTest,
                         ::testing::Values(TutorialCase{"NewTutorial", ABGroup("V1.2.0_NewTutorialB"), true, false},
                                           TutorialCase{"ColorChange", ABGroup("V1.2.0_ColorChangeC"), false, true},
                                           TutorialCase{"Default", ABGroup("V1.2.0_defaultA"), false, false},
                                           TutorialCase{"Control", ABGroup("Control"), false, false},
                                           TutorialCase{"None", ABGroup(), false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundTest, NewArenaCopiesItsAuthoredFlagsAndTheFirstWins) {
  // The last argument supplies the authored flags. With true, the arena, its button and the super
  // mode all start on, and the toggles below change only this component's copies.
  eng::GameObject* go = BuildABTests(nullptr, "V1.3.0_ArenaSize", true);
  AbNewArena* a = go->GetComponent<AbNewArena>();
  ASSERT_TRUE(AbNewArena::Exists());
  EXPECT_EQ(AbNewArena::Instance.get(), a);
  EXPECT_TRUE(a->IsArenaActive());
  EXPECT_TRUE(a->ShouldShowArenaBtn());
  EXPECT_TRUE(a->IsUsingSuperSayan());
  a->ToggleArena();
  a->ToggleSuperSayan();
  EXPECT_FALSE(a->IsArenaActive());
  EXPECT_FALSE(a->IsUsingSuperSayan());
  // A second set is built with the opposite flags. The instance must remain the first one, so its
  // toggled state stays the one in force.
  BuildABTests(nullptr, "V1.3.0_ArenaSize", false);
  EXPECT_EQ(AbNewArena::Instance.get(), a);
  EXPECT_EQ(eng::Engine::Get().persistentScene() != nullptr, true);
}

}  // namespace
