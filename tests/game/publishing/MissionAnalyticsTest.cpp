// Mission analytics: the match manager's notifications become "missionStarted" / "missionCompleted" /
// "missionFailed" lines of the local services, with the mission name normalised; and the attribution milestone.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "../audio/AudioTestSupport.h"
#include "engine/core/GameObject.h"
#include "game/analytics/Analytics.h"
#include "game/core/DataHolder.h"
#include "game/match/GManager.h"

namespace {

using audio_test::SoundTest;

// Raises the match manager's static notifications and reads back the JSON lines that the services
// append to analytics.jsonl in the test's folder. Setup comes first and a few frames follow, so
// the services are ready before a test calls BuildAnalytics to attach the listener. The milestone
// tests go through stored preferences instead: a win count and a launch date decide whether an
// attribution line is written. The singletons are static, so they are cleared both before and
// after each test.
class MissionTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    DataHolder::Instance.Reset();
    GManager::Instance.Reset();
    AppsFlyerInterEvents::Instance.Reset();
    VelkWrapper::Instance()->Setup();
    // Five frames of 0.125 s make 0.625 s, enough to pass the 0.5 s start-up delay of the local
    // services.
    Run(5);
  }
  void TearDown() override {
    GManager::Instance.Reset();
    DataHolder::Instance.Reset();
    AppsFlyerInterEvents::Instance.Reset();
    SoundTest::TearDown();
  }
  // Reads the file afresh on each call, so a test may ask again after raising more events. A file
  // that was never created gives an empty result, which the tests expecting no events rely on.
  std::vector<nlohmann::json> Lines(const std::string& kind) const {
    std::vector<nlohmann::json> out;
    std::ifstream in(dir.File("analytics.jsonl"));
    for (std::string line; std::getline(in, line);) {
      auto j = nlohmann::json::parse(line);
      if (j["kind"] == kind) out.push_back(j);
    }
    return out;
  }
  nlohmann::json Only(const std::string& event) const {
    std::vector<nlohmann::json> found;
    for (auto& l : Lines("analytics"))
      if (l["event"] == event) found.push_back(l);
    EXPECT_EQ(found.size(), 1u) << event;
    // The expectation above does not stop the test, so with no match a null value is returned
    // instead of indexing an empty vector.
    return found.empty() ? nlohmann::json() : found[0];
  }
};

struct NameCase {
  const char* name;
  const char* title;
  const char* formatted;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
class FormatNameTest : public ::testing::TestWithParam<NameCase> {};

// The word "level" is dropped whatever its case, the dash becomes one underscore and the rest is
// lowered: "LEVEL 3 - KITCHEN" gives "3_kitchen". Without a dash only the number remains, and an
// empty title stays empty.
TEST_P(FormatNameTest, LowerWithoutLevelAndSpaces) {
  EXPECT_EQ(Analytics::formatMissionName(GetParam().title), GetParam().formatted);
}

INSTANTIATE_TEST_SUITE_P(Titles, FormatNameTest,
                         ::testing::Values(NameCase{"Regular", "Level 12 - Garden", "12_garden"},
                                           NameCase{"Upper", "LEVEL 3 - KITCHEN", "3_kitchen"},
                                           NameCase{"Laboratory", "Level 100 - Laboratory", "100_laboratory"},
                                           NameCase{"NoDash", "Level 7", "7"}, NameCase{"Empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MissionTest, RegularMatchEventsCarryTheirParametersInOrder) {
  // Both preferences end up in the events: the chosen value 2 appears as skinName "Banana", and
  // the rank 3 as userScore.
  eng::PlayerPrefs::SetInt("ChosenPlumbo", 2);
  eng::PlayerPrefs::SetInt("PlayerRank", 3);
  BuildAnalytics();
  GManager::OnMissionStart.Raise("Level 12 - Garden", false);
  GManager::OnMissionFailed.Raise(4, "Level 12 - Garden", "Drowned", false, true, 1, 2, 3);
  GManager::OnMissionStart.Raise("Level 12 - Garden", true);
  GManager::OnMissionCompleted.Raise(7, "Level 12 - Garden", true, 0, 1, 5);

  auto started = Lines("analytics");
  // Two starts, one failure and one completion. This has to be an ASSERT, since the lines are
  // indexed below.
  ASSERT_EQ(started.size(), 4u);
  for (auto& l : started) EXPECT_EQ(l["targets"], 4);
  nlohmann::json s = started[0]["params"];
  EXPECT_EQ(started[0]["event"], "missionStarted");
  // The whole object is compared, so an extra, missing or retyped parameter fails too. The title
  // is split: 12 becomes a numeric missionID, and "garden" serves as both mission and map name.
  EXPECT_EQ(s, (nlohmann::json{{"isTutorial", false},
                               {"missionID", 12},
                               {"missionName", "garden"},
                               {"missionStartedType", "new"},
                               {"skinName", "Banana"},
                               {"mapName", "garden"}}));
  // Index 2 is the second start, because the failure was written between the two. Its true
  // argument turns "new" into "revive".
  EXPECT_EQ(started[2]["params"]["missionStartedType"], "revive");
  nlohmann::json f = Only("missionFailed")["params"];
  EXPECT_EQ(f["deathType"], "Drowned");
  EXPECT_EQ(f["rvIsAvailableIND"], true);
  EXPECT_EQ(f["userScore"], 3);
  EXPECT_EQ(f["helicopterPU"], 1);
  EXPECT_EQ(f["fastWurstPU"], 2);
  EXPECT_FALSE(f.contains("ironWeenyPU"));
  EXPECT_EQ(f.size(), 11u);
  nlohmann::json c = Only("missionCompleted")["params"];
  // The event was raised with 7 as its first argument, so a 3 here can only have come from the
  // stored rank.
  EXPECT_EQ(c["userScore"], 3) << "the rank is sent, not the match score";
  EXPECT_EQ(c.size(), 9u);
  EXPECT_FALSE(c.contains("deathType"));
}

TEST_F(MissionTest, ParametersAreLoggedInTheOrderTheyWereFilled) {
  MissionData d = MissionData::object();
  // One formatted name fills three entries: the tutorial flag, the id 12 and the name "garden".
  // The start type is added after them, false becoming "new".
  SendDeltaEvent::AddMissionBase(d, "12_garden");
  SendDeltaEvent::AddMissionStartedType(d, false);
  EXPECT_EQ(SendDeltaEvent::OutputEvent("missionStarted", d),
            "#### Event::missionStarted\n\tisTutorial::False\n\tmissionID::12\n\tmissionName::garden\n"
            "\tmissionStartedType::new\n");
}

TEST_F(MissionTest, ArenaAndTutorialMatchesUseTheirOwnNames) {
  eng::GameObject* holderGo = eng::GameObject::Create("DataHolder");
  auto* holder = holderGo->AddComponent<DataHolder>();
  holder->gameMode = GameMode::Arena;
  BuildAnalytics();
  GManager::OnMissionStart.Raise("Level 5 - Arena", false);
  nlohmann::json a = Only("missionStarted")["params"];
  // In the arena the number in the title is ignored: "Level 5" still gives -1, and the names come
  // from the mode.
  EXPECT_EQ(a["missionID"], -1);
  EXPECT_EQ(a["missionName"], "new arena: Arena");
  EXPECT_EQ(a["mapName"], "Arena");

  // The tutorial outranks the arena.
  eng::GameObject* gmGo = eng::GameObject::Create("GManager");
  gmGo->SetActive(false);  // only its tutorial state is needed
  auto* gm = gmGo->AddComponent<GManager>();
  gm->tutorialStage = TutorialStage::Start;
  // The object is inactive, so the singleton pointer is set by hand.
  GManager::Instance = gm;
  GManager::OnMissionCompleted.Raise(0, "Level 1 - Kitchen", false, 0, 0, 0);
  nlohmann::json t = Only("missionCompleted")["params"];
  EXPECT_EQ(t["isTutorial"], false);
  // The title says level 1, yet a tutorial match is sent with id 0. The holder is still in arena
  // mode, so "kitchen" below shows that the tutorial is checked first.
  EXPECT_EQ(t["missionID"], 0);
  EXPECT_EQ(t["missionName"], "kitchen");
  EXPECT_EQ(t["mapName"], "kitchen");
}

TEST_F(MissionTest, NoEventsOnceTheListenerIsGone) {
  eng::GameObject* go = BuildAnalytics();
  eng::Destroy(go);
  // The frame lets the destruction finish, so the listener is detached before the next
  // notification is raised.
  Run(1);
  GManager::OnMissionStart.Raise("Level 2 - Farm", false);
  EXPECT_TRUE(Lines("analytics").empty());
}

TEST_F(MissionTest, WithoutServicesTheEventIsOnlyLogged) {
  VelkMgr::Reset();
  // Set again after the reset, so that a line written by mistake would land in the file that Lines
  // reads.
  VelkMgr::config().dataDir = dir.path();
  BuildAnalytics();
  GManager::OnMissionStart.Raise("Level 2 - Farm", false);
  EXPECT_TRUE(Lines("analytics").empty());
}

// ---------------------------------------------------------------- the attribution milestone

TEST_F(MissionTest, FirstStartOnlyWritesTheLaunchDate) {
  eng::PlayerPrefs::SetInt("TotalMatchesPlayed", 40);
  BuildAnalytics();
  // Two seconds of frames, enough for the check to have run if it were due.
  Run(16);
  EXPECT_TRUE(eng::PlayerPrefs::HasKey("AppLaunchDate"));
  EXPECT_FALSE(AppsFlyerInterEvents::Instance->IsEventSent()) << "day 0: the check does not run";
  EXPECT_TRUE(Lines("attribution").empty());
}

struct MilestoneCase {
  const char* name;
  int won;
  bool sent;
};
void PrintTo(const MilestoneCase& c, std::ostream* os) { *os << c.name; }
class MilestoneTest : public MissionTest, public ::testing::WithParamInterface<MilestoneCase> {};

TEST_P(MilestoneTest, ADayLaterTheCheckRunsOnce) {
  eng::PlayerPrefs::SetInt("TotalMatchesPlayed", GetParam().won);
  // 90000 s are 25 hours: one whole day plus an hour of slack.
  eng::PlayerPrefs::SetString("AppLaunchDate", AppsFlyerInterEvents::FormatDate(std::time(nullptr) - 90000));
  BuildAnalytics();
  Run(16);
  AppsFlyerInterEvents* af = AppsFlyerInterEvents::Instance.get();
  ASSERT_NE(af, nullptr);
  // True for the 14-win case as well: the flag records that the check has run, not that a line was
  // written.
  EXPECT_TRUE(af->IsEventSent());
  EXPECT_EQ(Lines("attribution").size(), GetParam().sent ? 1u : 0u);
  // Well above the limit, so only the flag can hold the second check back. For the 14-win case
  // this shows that a missed milestone is not made up later.
  eng::PlayerPrefs::SetInt("TotalMatchesPlayed", 100);
  af->SendRelevantEvents();
  EXPECT_EQ(Lines("attribution").size(), GetParam().sent ? 1u : 0u) << "never again";
}

// 14 and 15 sit on either side of the limit, and 90 shows that it is a minimum rather than an
// exact match.
INSTANTIATE_TEST_SUITE_P(Wins, MilestoneTest,
                         ::testing::Values(MilestoneCase{"Fifteen", 15, true}, MilestoneCase{"Fourteen", 14, false},
                                           MilestoneCase{"Many", 90, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MissionTest, DaysCountWholeDaysAndUnreadableDatesAreAncient) {
  AppsFlyerInterEvents af;
  const std::time_t now = std::time(nullptr);
  EXPECT_EQ(af.EvaluateDate(now), 0);
  // 172900 s divided by 86400 is 2 with 100 s left over, and the remainder is dropped.
  EXPECT_EQ(af.EvaluateDate(now + 86400 * 2 + 100), 2);
  eng::PlayerPrefs::SetString("AppLaunchDate", "not a date");
  // A date that cannot be parsed counts as very long ago, not as today, so it does not hold the
  // check back.
  EXPECT_GT(af.EvaluateDate(now), 10000);
  AppsFlyerInterEvents::LogInterstitial();
  AppsFlyerInterEvents::LogInterstitial();
  EXPECT_EQ(eng::PlayerPrefs::GetInt("interstitialCountLog"), 2);
}

}  // namespace
