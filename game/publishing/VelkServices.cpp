/*
 * Simulates the publisher's services on one clock and one queue of delayed callbacks. Service
 * calls check flags on the manager, append a JSON line or a request record, and queue outcomes
 * that are to arrive later; Update advances the clock and runs what is due, which raises most of
 * the events. Both ad kinds share adVisible, so one ad can be up at a time, while each kind has
 * its own loaded flag that a show uses up and LoadAd sets again. Setup must be called before the
 * manager hands out services, and Update must keep running or queued outcomes never arrive.
 */
#include "game/publishing/VelkServices.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/Application.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/MatchTrace.h"

namespace {

// Built on first use, so callers do not depend on the order in which static objects of different
// files are initialised.
std::unique_ptr<VelkMgr>& TheMgr() {
  static std::unique_ptr<VelkMgr> mgr;
  return mgr;
}

VelkMgr::Config& TheConfig() {
  static VelkMgr::Config config;
  return config;
}

// Mixes the seed into the start value, then folds in one byte at a time by xor and multiply;
// unsigned overflow wraps. Equal text and seed give an equal result, which keeps experiment groups
// and ad fills repeatable. A result of 0 becomes 1, so a generator is never seeded with zero.
uint64_t Hash(const std::string& text, uint64_t seed) {
  uint64_t h = 1469598103934665603ull ^ seed;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h ? h : 1;
}

}  // namespace

// An event added to the class needs its own line here, or its handlers outlive a session reset.
void VelkEventSystem::ClearAll() {
  OnReady.Clear();
  OnConfigurationLoaded.Clear();
  OnResume.Clear();
  OnPauseSound.Clear();
  OnLocationShown.Clear();
  OnLocationClosed.Clear();
  OnLocationFailedToShow.Clear();
  OnRvClosedWithResult.Clear();
  OnBannerWillDisplay.Clear();
  OnBannerClosed.Clear();
  OnEngagementComplete.Clear();
}

// ---------------------------------------------------------------- services

void VelkAnalyticsService::LogEvent(int targets, const std::string& eventName, const VelkParams& parameters,
                                    bool timed) {
  VelkParams params = parameters.is_null() ? VelkParams::object() : parameters;
  mgr_.WriteLine({{"kind", "analytics"},
                  {"targets", targets},
                  {"event", eventName},
                  {"params", params},
                  {"timed", timed},
                  {"t", mgr_.now()}});
  // Emitted even when no analytics file is configured, because WriteLine returns quietly in that
  // case.
  MatchTrace::Emit("mission", {{"name", eventName}, {"params", params}});
}

void VelkAnalyticsService::RequestEngagement(const std::string& decisionPoint, const VelkParams& parameters) {
  std::string testName;
  // The contains test has to come before the index: reading a missing key of a const JSON object
  // is undefined. Without a text testName the name stays empty and is looked up like any other.
  if (parameters.is_object() && parameters.contains("testName") && parameters["testName"].is_string())
    testName = parameters["testName"].get<std::string>();
  std::string group = mgr_.AssignedGroup(testName);
  mgr_.WriteLine({{"kind", "engagement"},
                  {"decisionPoint", decisionPoint},
                  {"params", parameters},
                  {"group", group},
                  {"t", mgr_.now()}});
  VelkParams response = {{"parameters", {{"gldVersion", group}}}, {"decisionPoint", decisionPoint}};
  // Queued rather than raised here, so the answer arrives in a later Update and not inside the
  // caller's request. The lambda holds copies because both locals are gone by then.
  mgr_.Schedule(0.1f, [testName, response] { VelkEventSystem::OnEngagementComplete.Raise(testName, response); });
}

bool VelkRewardedAdService::IsAdReady() const {
  return VelkMgr::config().simulatedRewardedVideo && !VelkMgr::NoAds() && mgr_.rewardedLoaded && !mgr_.adVisible;
}

void VelkRewardedAdService::ShowAd() {
  const bool ready = IsAdReady();
  mgr_.WriteAdLine(true, "rewardedVideo", "request", {{"ready", ready}});
  // A refused request raises no OnRvClosedWithResult, so a caller waiting for that event has to
  // test readiness first, as VelkWrapper::ShowRV does.
  if (!ready) {
    eng::log::Warn("VelkLocal: rewarded video asked for while none is ready");
    return;
  }
  // Both flags change before the ad runs, so a second request in the same frame is refused.
  mgr_.adVisible = true;
  mgr_.rewardedLoaded = false;
  mgr_.RequestPauseSound(true);
  mgr_.WriteAdLine(true, "rewardedVideo", "impression");
  VelkMgr* mgr = &mgr_;
  mgr_.RunAd(true, [mgr](bool completed) {
    mgr->adVisible = false;
    mgr->RequestPauseSound(false);
    // Two conditions must hold: the ad ran to its end and the configuration grants rewards. An ad
    // closed early gives completed false and so raises false.
    const bool earned = completed && VelkMgr::config().rewardEarned;
    if (earned) mgr->WriteAdLine(true, "rewardedVideo", "reward");
    mgr->WriteAdLine(true, "rewardedVideo", "close", {{"completed", completed}});
    // The state is put in order before the event goes out, so a handler already sees no ad on
    // screen. With a loadDelay of 0 and a full fill rate it even finds the next video loaded.
    mgr->LoadAd(true, VelkMgr::config().loadDelay);
    VelkEventSystem::OnRvClosedWithResult.Raise(earned);
  });
}

bool VelkAppLifeCycleService::OnBackPressed() {
  const uint64_t frame = static_cast<uint64_t>(eng::Time::frameCount());
  // Tested before adVisible because overlayBack may end the ad during the first call. If the press
  // is taken in frame 120, a second call in frame 120 still returns true; in frame 121 adVisible
  // decides again.
  if (claimedFrame_ == frame) return true;
  if (!mgr_.adVisible) return false;
  claimedFrame_ = frame;
  eng::log::Info("VelkLocal: the back key is kept by the ad on screen");
  if (VelkMgr::overlayBack) VelkMgr::overlayBack();
  return true;
}

void VelkLocationService::ReportLocation(const std::string& name) { eng::log::Debug("VelkLocal: location {}", name); }

// The placement name is ignored: one loaded interstitial serves whichever placement asks first.
bool VelkLocationService::IsLocationReady(const std::string&) const {
  return VelkMgr::config().interstitials && !VelkMgr::NoAds() && mgr_.interstitialLoaded && !mgr_.adVisible;
}

bool VelkLocationService::Show(const std::string& name) {
  const bool ready = IsLocationReady(name);
  mgr_.WriteAdLine(false, name, "request", {{"ready", ready}});
  if (!ready) return false;
  mgr_.adVisible = true;
  mgr_.interstitialLoaded = false;
  VelkMgr* mgr = &mgr_;
  // Queued before RunAd queues its own callback, so shown is delivered before closed even when ads
  // end at once: both are due at the same time and the lower order number runs first. Waiting for
  // an Update also lets the caller finish its own steps after Show returns true.
  mgr_.Schedule(0.0f, [mgr, name] {
    mgr->RequestPauseSound(true);
    mgr->WriteAdLine(false, name, "impression");
    VelkEventSystem::OnLocationShown.Raise(name);
  });
  mgr_.RunAd(false, [mgr, name](bool completed) {
    mgr->adVisible = false;
    mgr->RequestPauseSound(false);
    mgr->WriteAdLine(false, name, "close", {{"completed", completed}});
    mgr->LoadAd(false, VelkMgr::config().loadDelay);
    VelkEventSystem::OnLocationClosed.Raise(name);
  });
  return true;
}

bool VelkLocationService::IsViewVisible() const { return mgr_.adVisible; }

// The banner of this build is invisible: it shows and hides without ever expanding, so it never raises the
// will-display / closed events (which would pause the game's sound for as long as the banner stays).
bool VelkBannerService::Show() {
  visible_ = true;
  mgr_.Record("banner show");
  return true;
}

void VelkBannerService::Hide() {
  visible_ = false;
  mgr_.Record("banner hide");
}

void VelkRateUsService::Show(bool userAction) {
  eng::log::Info("VelkLocal: rate-us prompt (userAction: {})", userAction);
  mgr_.Record(userAction ? "rateus show user" : "rateus show auto");
}

void VelkRateUsService::NeverShow() {
  eng::log::Info("VelkLocal: rate-us never show");
  mgr_.Record("rateus never");
}

void VelkConsentService::ShowPrivacySettings() {
  eng::log::Info("VelkLocal: privacy settings shown");
  mgr_.Record("consent privacy settings");
}

bool VelkNativeCampaignService::Show(const std::string& slot) {
  mgr_.Record("native show " + slot);
  return false;
}

bool VelkNativeCampaignService::Hide(const std::string& slot) {
  mgr_.Record("native hide " + slot);
  return false;
}

void VelkCrashReportService::AddBreadCrumb(const std::string& text) {
  eng::log::Debug("VelkLocal: breadcrumb {}", text);
  crumbs_.push_back(text);
  // Keeps the newest 256 crumbs; one is added per call, so dropping one from the front is enough.
  if (crumbs_.size() > 256) crumbs_.erase(crumbs_.begin());
}

void VelkAppsFlyerService::LogEvent(const std::string& eventName, const VelkParams& parameters) {
  mgr_.WriteLine({{"kind", "attribution"},
                  {"event", eventName},
                  {"params", parameters.is_null() ? VelkParams::object() : parameters},
                  {"t", mgr_.now()}});
}

// ---------------------------------------------------------------- manager

VelkMgr& VelkMgr::Instance() {
  auto& m = TheMgr();
  if (!m) m = std::make_unique<VelkMgr>();
  return *m;
}

// Destroying the manager discards its queued callbacks undelivered and ends the life of references
// and service pointers taken from it. The configuration returns to its defaults, while
// overlayOpener, overlayBack and noAdsFromCommandLine keep their values.
void VelkMgr::Reset() {
  TheMgr().reset();
  TheConfig() = Config{};
}

VelkMgr::Config& VelkMgr::config() { return TheConfig(); }

void VelkMgr::Setup() {
  if (setupStarted_) return;
  setupStarted_ = true;
  eng::log::Info("VelkLocal: setting up");
  // Capturing this is sound because the queue belongs to the manager and is destroyed with it.
  Schedule(config().readyDelay, [this] {
    ready_ = true;
    // The first ads are loaded by the time the services report ready.
    LoadAd(true, 0.0f);
    LoadAd(false, 0.0f);
    // Has to precede OnReady: VelkWrapper stores this state and reads it in its ready handler to
    // decide about the session-start location.
    VelkEventSystem::OnResume.Raise(2);  // a new session
    VelkEventSystem::OnConfigurationLoaded.Raise();
    VelkEventSystem::OnReady.Raise();
  });
}

void VelkMgr::AppIsReady() {
  eng::log::Info("VelkLocal: app is ready");
  Record("app ready");
}

void VelkMgr::Update(float realSeconds) {
  now_ += std::max(0.0f, realSeconds);
  // Due events in the order they were scheduled; ones scheduled while delivering wait for the next update.
  std::vector<Pending> due;
  // Due entries leave pending_ before any callback runs, since callbacks may call Schedule and
  // grow that vector. An entry whose time equals now_ counts as due.
  auto it = std::stable_partition(pending_.begin(), pending_.end(), [this](const Pending& p) { return p.at > now_; });
  due.assign(std::make_move_iterator(it), std::make_move_iterator(pending_.end()));
  pending_.erase(it, pending_.end());
  // At time 1.0, entries for 0.8 (order 4), 0.5 (order 7) and 0.5 (order 2) run as order 2, 7, 4.
  std::sort(due.begin(), due.end(),
            [](const Pending& a, const Pending& b) { return a.at != b.at ? a.at < b.at : a.order < b.order; });
  for (Pending& p : due) p.fn();
}

// These accessors depend on Setup having been called, not on the ready event, so services can be
// reached during the ready delay.
VelkAnalyticsService* VelkMgr::Analytics() { return setupStarted_ ? &analytics_ : nullptr; }
VelkRewardedAdService* VelkMgr::RewardedAds() { return setupStarted_ ? &rewarded_ : nullptr; }
VelkLocationService* VelkMgr::Locations() { return setupStarted_ ? &locations_ : nullptr; }
VelkBannerService* VelkMgr::Banners() { return setupStarted_ ? &banners_ : nullptr; }
VelkRateUsService* VelkMgr::RateUs() { return setupStarted_ ? &rateUs_ : nullptr; }
VelkConsentService* VelkMgr::Consent() { return setupStarted_ ? &consent_ : nullptr; }
VelkNativeCampaignService* VelkMgr::NativeCampaign() { return setupStarted_ ? &native_ : nullptr; }
VelkCrashReportService* VelkMgr::CrashReport() { return setupStarted_ ? &crash_ : nullptr; }
VelkAppsFlyerService* VelkMgr::AppsFlyer() { return setupStarted_ ? &appsFlyer_ : nullptr; }
VelkAppLifeCycleService* VelkMgr::AppLifeCycle() { return setupStarted_ ? &lifeCycle_ : nullptr; }

void VelkMgr::RequestPauseSound(bool pause) { VelkEventSystem::OnPauseSound.Raise(pause); }

// Times count from the last Update: with now_ at 2.0, a delay of 0.5 is due at 2.5. A negative
// delay counts as 0.
void VelkMgr::Schedule(float delay, std::function<void()> fn) {
  pending_.push_back(Pending{now_ + std::max(0.0f, delay), nextOrder_++, std::move(fn)});
}

// An empty result tells WriteLine to write nothing. A configured dataDir wins over the
// application's folder.
std::string VelkMgr::AnalyticsPath() const {
  const Config& c = config();
  if (c.analyticsFile.empty()) return {};
  std::string dir = c.dataDir;
  if (dir.empty()) {
    eng::Application* app = eng::Application::Current();
    if (!app || app->dataDir().empty()) return {};
    dir = app->dataDir();
  }
  return (std::filesystem::path(dir) / c.analyticsFile).string();
}

void VelkMgr::WriteLine(const nlohmann::json& line) {
  std::string path = AnalyticsPath();
  if (path.empty()) return;
  // Copied because the time is rewritten: 1.23456789 is stored as 1.234568.
  nlohmann::json out = line;
  // Simulated time to the microsecond, so identical runs write identical lines.
  if (out.contains("t")) out["t"] = std::round(out["t"].get<double>() * 1e6) / 1e6;
  std::ofstream file(path, std::ios::app);
  if (!file) {
    eng::log::Warn("VelkLocal: cannot append to {}", path);
    return;
  }
  file << out.dump() << '\n';
}

bool VelkMgr::InstantAds() const {
  // Tests whether a value is set, not what it is, so an explicit false keeps ads timed even in a
  // headless run.
  if (config().instantAds) return *config().instantAds;
  eng::Application* app = eng::Application::Current();
  return !app || app->options().headless;
}

// In none of the three branches does done run inside this call, so callers can finish their
// bookkeeping first. Without the overlay an ad cannot be cut short and reports completed.
void VelkMgr::RunAd(bool rewarded, std::function<void(bool)> done) {
  if (InstantAds()) {
    Schedule(0.0f, [done] { done(true); });
    return;
  }
  const float seconds = config().adSeconds;
  if (config().overlay && overlayOpener) {
    // The overlay opens on the next update, after the request has returned to its caller.
    Schedule(0.0f, [rewarded, seconds, done] { overlayOpener(rewarded, seconds, done); });
    return;
  }
  Schedule(seconds, [done] { done(true); });
}

std::string VelkMgr::AssignedGroup(const std::string& testName) {
  const std::string key = "VelkLocal.gld." + testName;
  std::string stored = eng::PlayerPrefs::GetString(key, "");
  // A stored group wins over the configuration, so editing the variants does not move an install
  // that already has one.
  if (!stored.empty()) return stored;
  auto it = config().experimentGroups.find(testName);
  std::string group = "Control";
  if (it != config().experimentGroups.end() && !it->second.empty()) {
    eng::Application* app = eng::Application::Current();
    // Seeded from the test name and the run's seed, so the same pair draws the same variant from
    // an unchanged list.
    eng::Random rng(Hash(testName, app ? app->options().seed : 1));
    group = it->second[static_cast<size_t>(rng.Range(0, static_cast<int>(it->second.size())))];
  }
  // "Control" is stored too, so a test that gains variants later keeps "Control" on this install.
  eng::PlayerPrefs::SetString(key, group);
  eng::PlayerPrefs::Save();
  return group;
}

void VelkMgr::Record(const std::string& what) { requests_.push_back(what); }

bool VelkMgr::NoAds() { return config().noAds || noAdsFromCommandLine; }

void VelkMgr::LoadAd(bool rewarded, float delay) {
  auto load = [this, rewarded] {
    bool& loaded = rewarded ? rewardedLoaded : interstitialLoaded;
    // Overlapping loads do not stack; a leftover retry ends here once the slot is full.
    if (loaded) return;
    const float rate = config().fillRate;
    bool filled = rate >= 1.0f;
    if (!filled && rate > 0.0f) {
      // Its own generator, drawn in load order: the game's draws stay the same whatever the ads do.
      eng::Application* app = eng::Application::Current();
      // The counter shifts the seed for each draw: with a run seed of 7 the first draws use 7, 8
      // and 9. At a rate of 0.3, a draw of 0.25 fills and 0.6 does not.
      eng::Random rng(Hash("ad fill", (app ? app->options().seed : 1) + fillDraws_++));
      filled = rng.Range(0.0f, 1.0f) < rate;
    }
    if (filled) {
      loaded = true;
      eng::log::Debug("VelkLocal: {} loaded", rewarded ? "rewarded video" : "interstitial");
      return;
    }
    WriteAdLine(rewarded, rewarded ? "rewardedVideo" : "interstitial", "no_fill");
    // The floor of 0.1 keeps the retry in the queue. With a loadDelay of 0 it would otherwise run
    // inline and, at a fill rate of 0, recurse without end.
    LoadAd(rewarded, std::max(0.1f, config().loadDelay));
  };
  // A zero delay loads inside the call, which Setup relies on to have its first load attempts made
  // before it raises OnReady.
  if (delay <= 0.0f)
    load();
  else
    Schedule(delay, load);
}

void VelkMgr::WriteAdLine(bool rewarded, const std::string& placement, const std::string& action,
                          const nlohmann::json& extra) {
  nlohmann::json line = {
      {"kind", "ad"}, {"type", rewarded ? "rewarded" : "interstitial"}, {"placement", placement}, {"action", action}};
  // Extra fields overwrite fixed ones of the same name; the time is set last, so they cannot
  // replace it.
  for (auto it = extra.begin(); it != extra.end(); ++it) line[it.key()] = it.value();
  line["t"] = now();
  WriteLine(line);
}
