// The publishing facade over the local services: readiness as a promise that resolves once, rewarded videos
// and placements that always resolve, the debug switch, analytics lines in the data folder, the back key and the
// connectivity probe.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../audio/AudioTestSupport.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/WebRequest.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/MatchTrace.h"
#include "game/publishing/VelkAdOverlay.h"

namespace {

using audio_test::SoundTest;

// Steps the publishing facade through frames against the local services. Setup starts them and
// MakeReady runs past their start-up delay; after that a show call returns a promise that later
// frames resolve when the ad closes, while a refused call returns one already resolved to false.
// Events for blocking touches and pausing music go out along the way, and ads and analytics leave
// lines in a file the tests read back. Much of the state is static, so several tests reset or
// restore it themselves.
class VelkTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    velk = VelkWrapper::Instance();
  }
  /// Setup, then frames until the services are ready.
  void MakeReady() {
    VelkDone p = velk->Setup();
    // 0.625 s of frames, just past the 0.5 s the services take to start.
    Run(5);
    ASSERT_TRUE(p.resolved());
    ASSERT_TRUE(velk->IsVelkReady);
  }
  // Returns the lines in the order they were written. A missing file gives an empty list, so a
  // test can also show that nothing was logged.
  std::vector<nlohmann::json> AnalyticsLines() const {
    std::vector<nlohmann::json> out;
    std::ifstream in(dir.File("analytics.jsonl"));
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }
  VelkWrapper* velk = nullptr;
};

TEST_F(VelkTest, InstanceIsOnePersistentObjectWithAProbe) {
  EXPECT_EQ(VelkWrapper::Instance(), velk);
  EXPECT_EQ(velk->gameObject()->name(), "Velk_Wrapper");
  EXPECT_NE(velk->networkCheck.get(), nullptr);
  EXPECT_FALSE(velk->IsConfigurationLoaded);
  EXPECT_FALSE(velk->HasInternetConnection()) << "offline until the first probe answers";
  // A second facade made by hand leaves the first one in place.
  auto* other = eng::GameObject::Create("Other")->AddComponent<VelkWrapper>();
  EXPECT_EQ(VelkWrapper::Instance(), velk);
  EXPECT_NE(other, velk);
}

TEST_F(VelkTest, SetupResolvesOnceAfterTheDelayAndReadyMayFireAgain) {
  int resolved = 0, readyEvents = 0, initialized = 0;
  bool sessionStart = false;
  auto readySub = VelkWrapper::OnVelkReady.Subscribe([&](bool s) {
    ++readyEvents;
    sessionStart = s;
  });
  eng::GameObject* ab = BuildABTests();
  auto* controller = ab->GetComponent<ABTestController>();
  VelkDone p = velk->Setup();
  p.Then([&](bool) { ++resolved; });
  EXPECT_FALSE(p.resolved());
  Run(3);  // 0.375 s < 0.5 s
  EXPECT_FALSE(p.resolved());
  EXPECT_FALSE(velk->IsVelkReady);
  // Five frames in all, 0.625 s, so the delay has now passed.
  Run(2);
  EXPECT_EQ(resolved, 1);
  EXPECT_TRUE(velk->IsVelkReady);
  EXPECT_TRUE(velk->IsConfigurationLoaded);
  EXPECT_TRUE(VelkWrapper::_configurationLoaded);
  EXPECT_EQ(readyEvents, 1);
  EXPECT_TRUE(sessionStart) << "the local services start a new session";
  EXPECT_EQ(VelkWrapper::_currentResumeState, AppLifeCycleResumeState::ALCRS_NEW_SESSION);
  EXPECT_NE(velk->analyticsService, nullptr);
  // A loaded configuration does not start the experiments at once; the controller gets there only
  // in the frames run further down.
  EXPECT_FALSE(controller->isABTestInitialized);

  auto cfgSub = AbTestService::OnRecievedConfiguration.Subscribe(
      [&](std::shared_ptr<ABTestData>, const ABGroup&) { ++initialized; });
  // Raised by hand to act out a second report. The event reaches its subscribers again, so they
  // must cope with repeats, while the promise stays resolved once.
  VelkEventSystem::OnReady.Raise();  // the services may report ready again
  VelkEventSystem::OnConfigurationLoaded.Raise();
  EXPECT_EQ(readyEvents, 2);
  EXPECT_EQ(resolved, 1);
  EXPECT_EQ(velk->Setup().resolved(), true) << "a later Setup hands back the resolved promise";
  // Five seconds of frames, time for the controller to start the experiments. The configuration
  // was announced twice by then, yet the count stays at one.
  Run(40);
  EXPECT_TRUE(controller->isABTestInitialized);
  EXPECT_EQ(initialized, 1) << "the experiments start once per run";
}

TEST_F(VelkTest, BeforeReadyEverythingIsRefusedAtOnce) {
  // Setup has not been called here. Each refusal comes back as a resolved promise, so a caller
  // waiting on it carries on without a frame passing.
  EXPECT_FALSE(velk->IsRVReady());
  auto rv = velk->ShowRV();
  ASSERT_TRUE(rv.resolved());
  EXPECT_FALSE(*rv.value());
  std::vector<bool> blocks;
  auto sub = VelkWrapper::BlockTouchesEvent.Subscribe([&](bool b) { blocks.push_back(b); });
  auto p = velk->ShowInterstitialPostLevel();
  ASSERT_TRUE(p.resolved());
  EXPECT_FALSE(*p.value());
  // Even a refused placement sends false, which releases touches that a screen may have blocked
  // before asking.
  EXPECT_EQ(blocks, std::vector<bool>{false});
  EXPECT_FALSE(VelkWrapper::LogEvent("missionStarted", {{"level", 1}}));
  EXPECT_FALSE(velk->IsLocationReady(VelkLocation::fail));
  EXPECT_FALSE(velk->IsInterstitialVisible());
  EXPECT_FALSE(velk->HandleBackButton());
  EXPECT_EQ(velk->GetAppsFlyerService(), nullptr);
}

TEST_F(VelkTest, PlacementBlocksTouchesAndResolvesTrueWhenClosed) {
  MakeReady();
  std::vector<bool> blocks, pauses;
  auto s1 = VelkWrapper::BlockTouchesEvent.Subscribe([&](bool b) { blocks.push_back(b); });
  auto s2 = VelkWrapper::PauseGameMusicEvent.Subscribe([&](bool b) { pauses.push_back(b); });
  EXPECT_TRUE(velk->IsLocationReady(VelkLocation::postLevel));
  auto p = velk->ShowInterstitialPostLevel();
  EXPECT_FALSE(p.resolved());
  // Sent inside the call, before any frame runs, so no further touch can slip in between the
  // request and the ad.
  EXPECT_EQ(blocks, std::vector<bool>{true});
  EXPECT_TRUE(velk->IsInterstitialVisible());
  Run(1);  // a headless run closes the ad at once
  ASSERT_TRUE(p.resolved());
  EXPECT_TRUE(*p.value());
  EXPECT_EQ(blocks, (std::vector<bool>{true, false}));
  EXPECT_EQ(pauses, (std::vector<bool>{true, false})) << "the game's sound pauses while the ad shows";
  EXPECT_FALSE(velk->IsInterstitialVisible());
  const auto& crumbs = VelkMgr::Instance().CrashReport()->breadcrumbs();
  // Each placement shown leaves a breadcrumb with its name in the crash report.
  EXPECT_NE(std::find(crumbs.begin(), crumbs.end(), "Velk.LocationManager.ShowLocation: postLevel"), crumbs.end());
  EXPECT_NE(std::find(crumbs.begin(), crumbs.end(), "AppIsReady"), crumbs.end());
}

TEST_F(VelkTest, SecondPlacementRequestLeavesTheFirstUnresolved) {
  MakeReady();
  // Changed after MakeReady, so the first ad stays open long enough for a second request to meet
  // it.
  VelkMgr::config().instantAds = false;
  VelkMgr::config().adSeconds = 0.25f;
  auto first = velk->ShowInterstitialFail();
  auto second = velk->ShowInterstitialRetry();  // refused: an ad is showing
  ASSERT_TRUE(second.resolved());
  EXPECT_FALSE(*second.value());
  // Half a second, twice the ad time set above, so the first promise is not merely waiting for its
  // ad to end.
  Run(4);
  EXPECT_FALSE(first.resolved()) << "a replaced request is never resolved";
}

TEST_F(VelkTest, PlacementsSwitchedOffResolveFalse) {
  MakeReady();
  // The switch is read when a placement is requested, so it takes effect with the services already
  // running.
  VelkMgr::config().interstitials = false;
  auto p = velk->ShowLocation(VelkLocation::achievementWon, true);
  ASSERT_TRUE(p.resolved());
  EXPECT_FALSE(*p.value());
}

struct DebugCase {
  const char* name;
  bool debugBuild;
  bool placementShown;
};
void PrintTo(const DebugCase& c, std::ostream* os) { *os << c.name; }
class VelkDebugTest : public VelkTest, public ::testing::WithParamInterface<DebugCase> {};

TEST_P(VelkDebugTest, DebugSwitchGrantsVideosAndRefusesPlacementsOnlyInDebugBuilds) {
  MakeReady();
  // The build kind is a plain static here, so one binary can run both cases.
  VelkWrapper::debugBuild = GetParam().debugBuild;
  VelkWrapper::SetDebugMode(true);
  EXPECT_FALSE(VelkMgr::Instance().Banners()->visible()) << "the debug switch hides banners";
  EXPECT_TRUE(velk->IsRVReady());
  auto rv = velk->ShowRV();
  // No frame has run: the switch grants the reward inside the call, where a simulated video needs
  // at least one frame. This holds for both kinds of build.
  ASSERT_TRUE(rv.resolved());
  EXPECT_TRUE(*rv.value());
  auto p = velk->ShowInterstitialPostLevel();
  Run(1);
  ASSERT_TRUE(p.resolved());
  // In a debug build the placement is refused and gives false. In a release build the switch does
  // not touch placements, so the ad is shown, closes within the frame and gives true.
  EXPECT_EQ(*p.value(), GetParam().placementShown);
  VelkWrapper::SetDebugMode(false);
  EXPECT_TRUE(VelkMgr::Instance().Banners()->visible());
  // Puts the static back to the value that fits this build, so that the case does not leak into
  // later tests.
  VelkWrapper::debugBuild =
#ifdef NDEBUG
      false;
#else
      true;
#endif
}

INSTANTIATE_TEST_SUITE_P(Builds, VelkDebugTest,
                         ::testing::Values(DebugCase{"DebugBuild", true, false},
                                           DebugCase{"ReleaseBuild", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VelkTest, RewardedVideoIsReadyByDefaultAndLoadsAgainAfterEachShow) {
  VelkMgr::config().loadDelay = 0.5f;
  EXPECT_FALSE(velk->IsRVReady()) << "nothing before the services are ready";
  MakeReady();
  VelkMgr::config().loadDelay = 0.5f;  // the settings asset set its own value at Setup
  EXPECT_TRUE(velk->IsRVReady());
  auto earned = velk->ShowRV();
  EXPECT_FALSE(earned.resolved());
  Run(1);
  ASSERT_TRUE(earned.resolved());
  EXPECT_TRUE(*earned.value());

  // Showing a video uses up the loaded one and starts the next load, which takes the 0.5 s set
  // above. A request in that gap is refused, not queued.
  EXPECT_FALSE(velk->IsRVReady()) << "the next video is still loading";
  auto early = velk->ShowRV();
  ASSERT_TRUE(early.resolved());
  EXPECT_FALSE(*early.value());
  Run(5);  // 0.625 s > the load delay
  EXPECT_TRUE(velk->IsRVReady());

  // Acts out a video that was skipped: the ad still closes and the promise still resolves, but to
  // false.
  VelkMgr::config().rewardEarned = false;
  auto skipped = velk->ShowRV();
  Run(1);
  ASSERT_TRUE(skipped.resolved());
  EXPECT_FALSE(*skipped.value());
  // A result with nothing pending is dropped.
  velk->HandleRvResult(true);
  EXPECT_FALSE(*skipped.value());

  // Waits out the load after the skipped video, so that the refusal below comes from the switch
  // and not from an empty slot.
  Run(5);
  VelkMgr::config().simulatedRewardedVideo = false;
  EXPECT_FALSE(velk->IsRVReady()) << "switched off, no video is offered";
  auto none = velk->ShowRV();
  ASSERT_TRUE(none.resolved());
  EXPECT_FALSE(*none.value());
}

TEST_F(VelkTest, NoAdsMakesEveryPlacementNotReady) {
  struct Case {
    const char* name;
    bool config, commandLine;
  };
  for (const Case& c : {Case{"configuration", true, false}, Case{"command line", false, true}}) {
    SCOPED_TRACE(c.name);
    // Each case gets a new facade, so the pointer must be fetched again after the reset.
    VelkWrapper::ResetStatics();
    velk = VelkWrapper::Instance();
    MakeReady();
    // Set after MakeReady because Setup applies values from the settings asset. Either flag alone
    // is enough to refuse videos and placements alike.
    VelkMgr::config().noAds = c.config;
    VelkMgr::noAdsFromCommandLine = c.commandLine;
    EXPECT_FALSE(velk->IsRVReady());
    EXPECT_FALSE(velk->IsLocationReady(VelkLocation::postLevel));
    auto rv = velk->ShowRV();
    auto fail = velk->ShowInterstitialFail();
    ASSERT_TRUE(rv.resolved());
    ASSERT_TRUE(fail.resolved());
    EXPECT_FALSE(*rv.value());
    EXPECT_FALSE(*fail.value());
    // The command-line flag is a static apart from the configuration, so it is lowered by hand
    // before the next case or test.
    VelkMgr::noAdsFromCommandLine = false;
  }
}

TEST_F(VelkTest, FillRateDecidesHowOftenALoadFindsAnAd) {
  struct Case {
    float fillRate;
    int minReady, maxReady;
  };
  // Forty loads of one second each: none filled at 0, all at 1, some of them at one half.
  for (const Case& c : {Case{0.0f, 0, 0}, Case{0.5f, 8, 32}, Case{1.0f, 40, 40}}) {
    SCOPED_TRACE(c.fillRate);
    VelkWrapper::ResetStatics();
    velk = VelkWrapper::Instance();
    MakeReady();
    VelkMgr::config().fillRate = c.fillRate;
    VelkMgr::config().loadDelay = 1.0f;
    VelkMgr::config().rewardEarned = true;
    int ready = 0;
    // Throws away the video loaded during start-up, which was not subject to this case's fill
    // rate.
    VelkMgr::Instance().rewardedLoaded = false;
    // With no delay the first load can be counted in the first pass. At a fill rate of 1 that
    // makes 40 hits in 40 passes; a one-second delay here would lose one.
    VelkMgr::Instance().LoadAd(true, 0.0f);
    for (int i = 0; i < 40; ++i) {
      // A new load is requested only after a hit. After a miss the services have to try again on
      // their own, or the first miss would end the count.
      if (velk->IsRVReady()) {
        ++ready;
        VelkMgr::Instance().rewardedLoaded = false;
        VelkMgr::Instance().LoadAd(true, 1.0f);
      }
      Run(8);  // one second
    }
    EXPECT_GE(ready, c.minReady);
    EXPECT_LE(ready, c.maxReady);
  }
}

TEST_F(VelkTest, EveryAdRequestImpressionRewardAndCloseIsWritten) {
  MakeReady();
  auto rv = velk->ShowRV();
  Run(1);
  auto post = velk->ShowInterstitialPostLevel();
  Run(2);
  ASSERT_TRUE(rv.resolved());
  ASSERT_TRUE(post.resolved());
  std::vector<std::string> seen;
  // Only ad lines are compared, in file order. The reward comes before the close, and the
  // interstitial has no reward line at all.
  for (const nlohmann::json& line : AnalyticsLines())
    if (line["kind"] == "ad")
      seen.push_back(line["type"].get<std::string>() + " " + line["placement"].get<std::string>() + " " +
                     line["action"].get<std::string>());
  EXPECT_EQ(seen, (std::vector<std::string>{"rewarded rewardedVideo request", "rewarded rewardedVideo impression",
                                            "rewarded rewardedVideo reward", "rewarded rewardedVideo close",
                                            "interstitial postLevel request", "interstitial postLevel impression",
                                            "interstitial postLevel close"}));
}

TEST_F(VelkTest, AnalyticsAndAttributionLinesAreWrittenAndTraced) {
  // Keeps the match trace in memory so that it can be searched below. The setting is static and is
  // switched off again at the end.
  MatchTrace::SetKeepInMemory(true);
  MakeReady();
  EXPECT_TRUE(VelkWrapper::LogEvent("missionStarted", {{"missionName", "Level 3"}, {"isTutorial", false}}));
  velk->GetAppsFlyerService()->LogEvent("High_Lvl", {{"level", 10}});
  std::vector<nlohmann::json> lines = AnalyticsLines();
  std::vector<nlohmann::json> analytics, attribution;
  for (auto& l : lines) {
    if (l["kind"] == "analytics") analytics.push_back(l);
    if (l["kind"] == "attribution") attribution.push_back(l);
  }
  ASSERT_EQ(analytics.size(), 1u);
  EXPECT_EQ(analytics[0]["event"], "missionStarted");
  EXPECT_EQ(analytics[0]["targets"], 2);
  EXPECT_EQ(analytics[0]["timed"], false);
  EXPECT_EQ(analytics[0]["params"]["missionName"], "Level 3");
  EXPECT_EQ(analytics[0]["params"]["isTutorial"], false);
  ASSERT_EQ(attribution.size(), 1u);
  EXPECT_EQ(attribution[0]["event"], "High_Lvl");
  EXPECT_EQ(attribution[0]["params"]["level"], 10);
  // One LogEvent call feeds two outputs: the analytics file and, as a "mission" entry, the match
  // trace.
  EXPECT_NE(MatchTrace::memory().find("\"event\":\"mission\""), std::string::npos) << MatchTrace::memory();
  EXPECT_NE(MatchTrace::memory().find("missionStarted"), std::string::npos);
  MatchTrace::SetKeepInMemory(false);
}

TEST_F(VelkTest, LogEventWithoutAnAnalyticsServiceIsRefused) {
  MakeReady();
  // Being ready is not enough: without the service the call returns false and writes no line.
  velk->analyticsService = nullptr;
  EXPECT_FALSE(VelkWrapper::LogEvent("missionFailed", VelkParams::object()));
  EXPECT_TRUE(AnalyticsLines().empty());
}

TEST_F(VelkTest, RateUsBannersAndBackKeyReachTheServices) {
  MakeReady();
  velk->ToggleBanners(true);
  EXPECT_TRUE(VelkMgr::Instance().Banners()->visible());
  velk->ToggleBanners(false);
  EXPECT_FALSE(VelkMgr::Instance().Banners()->visible());
  velk->RequestRateUs(true);
  velk->RequestRateUs(false);
  velk->RequestRateUsNeverShow();
  const auto& r = VelkMgr::Instance().requests();
  // The services keep requests as text. A true argument is recorded as asked for by the user,
  // false as automatic.
  EXPECT_NE(std::find(r.begin(), r.end(), "rateus show user"), r.end());
  EXPECT_NE(std::find(r.begin(), r.end(), "rateus show auto"), r.end());
  EXPECT_NE(std::find(r.begin(), r.end(), "rateus never"), r.end());
  EXPECT_FALSE(velk->HandleBackButton()) << "the local services leave the back key to the game";
  int shows = 0, hides = 0;
  auto s1 = VelkWrapper::OnNativeCampaignShow.Subscribe([&] { ++shows; });
  auto s2 = VelkWrapper::OnNativeCampaignHide.Subscribe([&] { ++hides; });
  velk->ShowNativeCampaignVideo();
  EXPECT_FALSE(velk->nativeShowed);
  EXPECT_EQ(shows, 0);
  // With no video to offer, the facade raises the hide event instead of the show event, so
  // listeners can put their slot away.
  EXPECT_EQ(hides, 1);
}

TEST_F(VelkTest, ProbeMarksOfflineAfterAnEmptyAnswerAndOnlineAfterData) {
  NetworkCheck* nc = velk->networkCheck.get();
  // Online takes both a successful answer and at least one byte. 512 bytes and 1 byte count as
  // online; a success with 0 bytes is treated like a failure.
  nc->OnProbeDone(true, 512);
  EXPECT_TRUE(velk->HasInternetConnection());
  nc->OnProbeDone(true, 0);
  EXPECT_FALSE(velk->HasInternetConnection());
  nc->OnProbeDone(false, 0);
  EXPECT_FALSE(nc->HasInternetConnection());
  nc->OnProbeDone(true, 1);
  EXPECT_TRUE(nc->HasInternetConnection());
  EXPECT_EQ(nc->probes(), 4);
}

TEST_F(VelkTest, AMissingNetworkIsReportedOnceNotAtEveryProbe) {
  std::vector<std::string> warnings;
  // Listens from Info level up and keeps only the probe's own lines, so other log output does not
  // disturb the count.
  const int id = eng::log::AddListener(eng::log::Level::Info, [&](eng::log::Level, const std::string& line) {
    if (line.find("Network Check: ") != std::string::npos) warnings.push_back(line);
  });
  NetworkCheck* nc = velk->networkCheck.get();
  for (int i = 0; i < 5; ++i) nc->OnProbeDone(false, 0);
  nc->OnProbeDone(true, 10);
  nc->OnProbeDone(true, 10);
  nc->OnProbeDone(true, 0);
  eng::log::RemoveListener(id);
  // Eight answers give three lines: one for the five failures, one for the two good answers and
  // one for the empty answer. The first failure is reported even though the state was already
  // offline.
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_NE(warnings[0].find("no internet connection"), std::string::npos);
  EXPECT_NE(warnings[1].find("connected again"), std::string::npos);
  EXPECT_NE(warnings[2].find("no internet connection"), std::string::npos);
}

TEST_F(VelkTest, QuittingDuringAProbeDoesNotWaitForIt) {
  // An address that takes the connection and never answers: the probe hangs there until its time-out.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  // The port was left at 0, so the system picked a free one. Reading it back is the only way to
  // learn which address to probe.
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  // Listening is enough: the system completes the connection from the backlog although nothing
  // ever calls accept.
  ASSERT_EQ(listen(fd, 4), 0);
  const std::string oldAddress = NetworkCheck::probeAddress;
  NetworkCheck::probeAddress = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/";
  // Headless runs send no probes unless this is set.
  NetworkCheck::probeWhenHeadless = true;

  // An engine of its own, so that it can be destroyed in the middle of the test and the time taken
  // measured.
  auto run = std::make_unique<eng::Engine>();
  // Drops the facade made in SetUp, so that the next Instance call builds one whose probe runs in
  // the new engine.
  VelkWrapper::ResetStatics();
  VelkWrapper::Instance();
  for (int i = 0; i < 5; ++i) run->Frame(kDt);
  EXPECT_EQ(eng::WebRequest::Of(*run).pending(), 1u) << "the probe is in flight";
  const auto start = std::chrono::steady_clock::now();
  // Destroying the engine stands for quitting, and it is the only step inside the timed span.
  run.reset();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 0.3) << "quitting waited for the probe";

  NetworkCheck::probeAddress = oldAddress;
  NetworkCheck::probeWhenHeadless = false;
  VelkWrapper::ResetStatics();
  // Closed last. Closing it before the engine was gone would have ended the probe, leaving nothing
  // to wait for.
  close(fd);
}

TEST_F(VelkTest, MoreAppsOfflineShowsTheNoInternetPopup) {
  MakeReady();
  // Also removes the popup the facade brings itself, so the first query below has no template to
  // use.
  NoInternetHUD::resources.clear();
  EXPECT_FALSE(velk->IsMoreAppsReady());  // no popup template: logged, nothing shown
  EXPECT_FALSE(velk->IsNoConnectionPopupActive());
  NoInternetHUD::resources["NoInternetPrefab"] = [] { return eng::GameObject::Create("NoInternet"); };
  // The query has a side effect: asked while offline, it opens the popup as well as answering
  // false.
  EXPECT_FALSE(velk->IsMoreAppsReady());
  EXPECT_TRUE(velk->IsNoConnectionPopupActive());
  eng::GameObject* popup = eng::Engine::Get().Find("NoInternet");
  ASSERT_NE(popup, nullptr);
  // The template made a bare object, so the component found here was added when the popup was
  // opened.
  popup->GetComponent<NoInternetHUD>()->Hide();
  Run(1);
  EXPECT_FALSE(velk->IsNoConnectionPopupActive());
  EXPECT_EQ(eng::Engine::Get().Find("NoInternet"), nullptr);
  velk->networkCheck->OnProbeDone(true, 10);
  EXPECT_TRUE(velk->IsMoreAppsReady());
}

TEST_F(VelkTest, BuiltInPopupClosesWithItsOkControl) {
  MakeReady();
  EXPECT_EQ(NoInternetHUD::resources.count("NoInternetPrefab"), 1u) << "the facade brings a popup of its own";
  EXPECT_FALSE(velk->IsMoreAppsReady());  // offline
  ASSERT_TRUE(NoInternetHUD::isNoInternetActive);
  eng::GameObject* popup = eng::Engine::Get().Find("NoInternetPopup");
  ASSERT_NE(popup, nullptr);
  // Asks again while the popup is open. The count below shows that no second one was created.
  EXPECT_FALSE(velk->IsMoreAppsReady());
  int popups = 0;
  eng::Engine::Get().ForEachObject([&](eng::GameObject& g) { popups += g.name() == "NoInternetPopup"; });
  EXPECT_EQ(popups, 1) << "one popup at a time";
  auto* ok = popup->GetComponentInChildren<eng::Button>();
  ASSERT_NE(ok, nullptr);
  ok->onClick.Raise();
  Run(1);
  EXPECT_FALSE(NoInternetHUD::isNoInternetActive);
  EXPECT_EQ(eng::Engine::Get().Find("NoInternetPopup"), nullptr);
}

TEST(VelkLocationTest, NamesAreTheEnumeratorNames) {
  EXPECT_STREQ(VelkLocationName(VelkLocation::sceneTransitions), "sceneTransitions");
  EXPECT_STREQ(VelkLocationName(VelkLocation::postLevel), "postLevel");
  EXPECT_STREQ(VelkLocationName(VelkLocation::fail), "fail");
  EXPECT_STREQ(VelkLocationName(VelkLocation::achievementWon), "achievementWon");
  // Pins the numeric value, so adding, removing or moving an enumerator ahead of this one is
  // noticed.
  EXPECT_EQ(static_cast<int>(VelkLocation::achievementWon), 11);
}

}  // namespace

namespace {

// Windowed runs: the ad is an overlay with a countdown and a close control.
class VelkOverlayTest : public VelkTest {
 protected:
  void SetUp() override {
    VelkTest::SetUp();
    // Written before MakeReady runs Setup. The tests below depend on both values surviving it.
    VelkMgr::config().instantAds = false;
    VelkMgr::config().adSeconds = 1.0f;
  }
};

TEST_F(VelkOverlayTest, InterstitialClosesByItsControlAfterTheCountdown) {
  MakeReady();
  auto p = velk->ShowInterstitialPostLevel();
  Run(1);
  VelkAdOverlay* o = VelkAdOverlay::Current();
  ASSERT_NE(o, nullptr);
  EXPECT_FALSE(o->closeButton->gameObject()->activeSelf()) << "no close control during the countdown";
  // At most a frame has gone from the one-second countdown, and the remainder is rounded up, so
  // the text does not read 0.
  EXPECT_EQ(o->countdownText->text, "Closes in 1");
  Run(8);
  EXPECT_TRUE(o->countdownDone());
  EXPECT_TRUE(o->closeButton->gameObject()->activeSelf());
  // The end of the countdown only frees the close control. The promise waits until the ad is
  // really closed.
  EXPECT_FALSE(p.resolved());
  o->closeButton->onClick.Raise();
  Run(1);
  ASSERT_TRUE(p.resolved());
  EXPECT_TRUE(*p.value());
  EXPECT_EQ(VelkAdOverlay::Current(), nullptr);
  EXPECT_EQ(eng::Engine::Get().Find("VelkAdOverlay"), nullptr);
}

TEST_F(VelkOverlayTest, LeftAloneTheOverlayClosesItself) {
  MakeReady();
  auto p = velk->ShowInterstitialFail();
  // One frame to open, 8 for the one-second countdown, 24 for three more seconds in which nobody
  // closes it, and 2 to spare: 35 frames.
  Run(1 + 8 + 8 * 3 + 2);
  ASSERT_TRUE(p.resolved());
  EXPECT_TRUE(*p.value());
}

TEST_F(VelkOverlayTest, RewardedVideoClosedEarlyEarnsNothing) {
  MakeReady();
  VelkMgr::config().simulatedRewardedVideo = true;
  auto early = velk->ShowRV();
  Run(2);
  ASSERT_NE(VelkAdOverlay::Current(), nullptr);
  // Unlike the interstitial, a rewarded video can be closed from the start. The price of closing
  // early is the reward.
  EXPECT_TRUE(VelkAdOverlay::Current()->closeButton->gameObject()->activeSelf());
  VelkAdOverlay::Current()->Close();
  Run(1);
  ASSERT_TRUE(early.resolved());
  EXPECT_FALSE(*early.value());
  Run(9);  // the next video loads

  auto full = velk->ShowRV();
  // 1.25 s, past the one-second ad time, so the reward is earned while the overlay is still open.
  // Closing it now gives true.
  Run(10);
  ASSERT_NE(VelkAdOverlay::Current(), nullptr);
  EXPECT_EQ(VelkAdOverlay::Current()->countdownText->text, "Reward earned");
  VelkAdOverlay::Current()->Close();
  Run(1);
  ASSERT_TRUE(full.resolved());
  EXPECT_TRUE(*full.value());
}

TEST_F(VelkOverlayTest, OverlaySwitchedOffClosesAfterTheAdTime) {
  VelkMgr::config().overlay = false;
  MakeReady();
  auto p = velk->ShowInterstitialPostLevel();
  // Half of the one-second ad time: no overlay object exists, but the placement still takes its
  // time. The six frames further down bring the total to 1.25 s.
  Run(4);
  EXPECT_EQ(VelkAdOverlay::Current(), nullptr);
  EXPECT_FALSE(p.resolved());
  Run(6);
  ASSERT_TRUE(p.resolved());
  EXPECT_TRUE(*p.value());
}

TEST_F(VelkOverlayTest, BackKeyIsKeptWhileAnAdShowsAndClosesItOnceAllowed) {
  MakeReady();
  auto p = velk->ShowInterstitialFail();
  Run(1);
  VelkAdOverlay* o = VelkAdOverlay::Current();
  ASSERT_NE(o, nullptr);
  // True means the key has been used and must not reach the game, even though the ad does not
  // close yet.
  EXPECT_TRUE(velk->HandleBackButton()) << "the ad keeps the key";
  Run(1);
  EXPECT_EQ(VelkAdOverlay::Current(), o) << "and stays during its countdown";
  EXPECT_FALSE(p.resolved());
  Run(8);
  ASSERT_TRUE(o->countdownDone());
  EXPECT_TRUE(velk->HandleBackButton());
  EXPECT_EQ(VelkAdOverlay::Current(), nullptr) << "after its countdown the key closes it";
  // Without this, a single press would close the ad and also act on the screen below it, since the
  // overlay is already gone.
  EXPECT_TRUE(velk->HandleBackButton()) << "a screen asking later in the same frame is told the key was taken";
  Run(1);
  ASSERT_TRUE(p.resolved());
  EXPECT_TRUE(*p.value());
  EXPECT_FALSE(velk->HandleBackButton()) << "without an ad the key is the game's again";
}

TEST_F(VelkOverlayTest, VideoStandsStillWhileTheProgramIsInTheBackground) {
  MakeReady();
  auto rv = velk->ShowRV();
  Run(2);
  VelkAdOverlay* o = VelkAdOverlay::Current();
  ASSERT_NE(o, nullptr);
  const float left = o->secondsLeft;
  engine.SendApplicationFocus(false);
  // Five seconds of frames, far longer than the ad, so a countdown still running in the background
  // would have finished.
  Run(40);
  EXPECT_EQ(VelkAdOverlay::Current(), o);
  EXPECT_FLOAT_EQ(o->secondsLeft, left);
  EXPECT_FALSE(rv.resolved());
  engine.SendApplicationFocus(true);
  // The same overlay takes up its remaining time after focus returns, and 1.25 s is more than
  // enough to finish it.
  Run(10);
  ASSERT_TRUE(o->countdownDone());
  o->Close();
  Run(1);
  ASSERT_TRUE(rv.resolved());
  EXPECT_TRUE(*rv.value()) << "watched to its end, paused or not";
}

}  // namespace
