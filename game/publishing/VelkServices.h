#pragma once
/// The publisher's services below the facade, as this build provides them: a local stand-in that becomes ready
/// after a short delay, simulates rewarded videos and interstitials, writes analytics and attribution events as
/// JSON lines to "analytics.jsonl" in the data folder, answers experiment requests from a per-install assignment
/// kept in preferences, and logs rate-us, consent and breadcrumbs. Only VelkWrapper and the experiments use it.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"

/// Parameter maps of events and requests: text keys to text, integer or boolean values.
using VelkParams = nlohmann::json;

/// Outcomes the services report, delivered on the main thread from VelkMgr::Update.
class VelkEventSystem {
 public:
  static inline eng::Event<> OnReady;
  static inline eng::Event<> OnConfigurationLoaded;
  /// The app-life-cycle resume state, 0 to 3.
  static inline eng::Event<int> OnResume;
  /// The services ask to pause (true) or resume (false) the game's sound.
  static inline eng::Event<bool> OnPauseSound;
  static inline eng::Event<const std::string&> OnLocationShown;
  static inline eng::Event<const std::string&> OnLocationClosed;
  static inline eng::Event<const std::string&> OnLocationFailedToShow;
  /// One per shown rewarded ad: true when the reward was earned.
  static inline eng::Event<bool> OnRvClosedWithResult;
  static inline eng::Event<> OnBannerWillDisplay;
  static inline eng::Event<> OnBannerClosed;
  /// Test name and response map of an engagement request.
  static inline eng::Event<const std::string&, const VelkParams&> OnEngagementComplete;

  /// Drops every handler (a fresh program run; tests).
  static void ClearAll();
};

class VelkMgr;

/// Analytics: events and engagement (experiment) requests.
class VelkAnalyticsService {
 public:
  explicit VelkAnalyticsService(VelkMgr& mgr) : mgr_(mgr) {}
  /// Writes {"kind":"analytics","targets","event","params","timed"} as one line of the analytics file.
  void LogEvent(int targets, const std::string& eventName, const VelkParams& parameters, bool timed);
  /// Answers with the install's group of parameters["testName"] under "parameters" → "gldVersion".
  void RequestEngagement(const std::string& decisionPoint, const VelkParams& parameters);

 private:
  VelkMgr& mgr_;
};

/// Rewarded videos: a simulated video is loaded when the services become ready and again `loadDelay` after each
/// one closes (a load fills with the configured fill rate; an unfilled one is tried again after `loadDelay`).
class VelkRewardedAdService {
 public:
  explicit VelkRewardedAdService(VelkMgr& mgr) : mgr_(mgr) {}
  bool IsAdReady() const;
  /// Plays the simulated video; OnRvClosedWithResult follows (reward earned unless configured otherwise).
  void ShowAd();

 private:
  VelkMgr& mgr_;
};

/// Interstitial placements by name.
class VelkLocationService {
 public:
  explicit VelkLocationService(VelkMgr& mgr) : mgr_(mgr) {}
  void ReportLocation(const std::string& name);
  bool IsLocationReady(const std::string& name) const;
  /// True when the simulated interstitial starts; shown and then closed follow on later updates.
  bool Show(const std::string& name);
  bool IsViewVisible() const;

 private:
  VelkMgr& mgr_;
};

class VelkBannerService {
 public:
  explicit VelkBannerService(VelkMgr& mgr) : mgr_(mgr) {}
  /// Shows the (invisible) banner: will-display follows; returns whether it shows.
  bool Show();
  /// Hides it; closed follows when it was showing.
  void Hide();
  bool visible() const { return visible_; }

 private:
  VelkMgr& mgr_;
  bool visible_ = false;
};

class VelkRateUsService {
 public:
  explicit VelkRateUsService(VelkMgr& mgr) : mgr_(mgr) {}
  void Show(bool userAction);
  void NeverShow();

 private:
  VelkMgr& mgr_;
};

class VelkConsentService {
 public:
  explicit VelkConsentService(VelkMgr& mgr) : mgr_(mgr) {}
  bool ShouldShowPrivacyPolicyOption() const { return true; }
  void ShowPrivacySettings();

 private:
  VelkMgr& mgr_;
};

class VelkNativeCampaignService {
 public:
  explicit VelkNativeCampaignService(VelkMgr& mgr) : mgr_(mgr) {}
  /// There is no home-screen video in this build: always false (logged).
  bool Show(const std::string& slot);
  bool Hide(const std::string& slot);

 private:
  VelkMgr& mgr_;
};

class VelkCrashReportService {
 public:
  explicit VelkCrashReportService(VelkMgr& mgr) : mgr_(mgr) {}
  void AddBreadCrumb(const std::string& text);
  const std::vector<std::string>& breadcrumbs() const { return crumbs_; }

 private:
  VelkMgr& mgr_;
  std::vector<std::string> crumbs_;
};

/// Attribution (AppsFlyer).
class VelkAppsFlyerService {
 public:
  explicit VelkAppsFlyerService(VelkMgr& mgr) : mgr_(mgr) {}
  /// Writes {"kind":"attribution","event","params"} as one line of the analytics file.
  void LogEvent(const std::string& eventName, const VelkParams& parameters);

 private:
  VelkMgr& mgr_;
};

class VelkAppLifeCycleService {
 public:
  explicit VelkAppLifeCycleService(VelkMgr& mgr) : mgr_(mgr) {}
  /// The services keep the back key while an ad is on screen (it closes the ad once that is allowed), and for
  /// the rest of the frame in which they took it, so no screen under the ad reacts to the same press.
  bool OnBackPressed();
  std::string Description() const { return "VelkAppLifeCycleService(local)"; }

 private:
  VelkMgr& mgr_;
  uint64_t claimedFrame_ = UINT64_MAX;
};

/// The service manager of the local stand-in; one per program run.
class VelkMgr {
 public:
  /// How the stand-in behaves; set before Setup (main, tests).
  struct Config {
    /// Seconds of real time from Setup to the ready event.
    float readyDelay = 0.5f;
    /// Offer a simulated rewarded video (off: no rewarded ad is ever ready).
    bool simulatedRewardedVideo = true;
    /// Every placement, rewarded or not, reports "not ready" (the command line's --no-ads).
    bool noAds = false;
    /// Share of ad loads that find an ad (0 to 1); an unfilled load is tried again after loadDelay.
    float fillRate = 1.0f;
    /// Seconds of real time a new ad takes to load after the previous one closed (the first ads are loaded when
    /// the services become ready).
    float loadDelay = 1.0f;
    /// Whether a simulated video grants its reward.
    bool rewardEarned = true;
    /// Seconds a simulated video or interstitial stays up in a windowed run; headless runs close them at once.
    float adSeconds = 3.0f;
    /// Serve simulated interstitials at all.
    bool interstitials = true;
    /// In windowed runs, show ads as a full-screen overlay with a countdown and a close control (off: they
    /// close by themselves after adSeconds).
    bool overlay = true;
    /// Close ads at once; unset: at once exactly when there is no window (headless runs, tests).
    std::optional<bool> instantAds;
    /// File (in the data folder) analytics and attribution lines go to; empty: no file.
    std::string analyticsFile = "analytics.jsonl";
    /// Folder of the analytics file; empty: the running application's data folder.
    std::string dataDir;
    /// Variants per experiment test name the local assignment draws from.
    std::map<std::string, std::vector<std::string>> experimentGroups = {
        {"V1.3.0_ArenaSize", {"V1.3.0_defaultA", "V1.3.0_SmallArenaB", "V1.3.0_MediumArenaC", "V1.3.0_BigArenaD"}},
        {"V1.2.0_tutorialNcolors", {"V1.2.0_defaultA", "V1.2.0_NewTutorialB", "V1.2.0_ColorChangeC"}},
    };
  };

  /// Opens the full-screen ad overlay; `done(completed)` runs when it closes (completed: the countdown ran out).
  using OverlayOpener = std::function<void(bool rewarded, float seconds, std::function<void(bool)> done)>;
  static inline OverlayOpener overlayOpener;
  /// The back key reached the services while an ad shows: closes the ad when its close control is up.
  static inline std::function<void()> overlayBack;
  /// Set by the command line's --no-ads; kept when a new session resets the configuration.
  static inline bool noAdsFromCommandLine = false;

  static VelkMgr& Instance();
  /// Forgets the manager and its state (a fresh program run; tests); handlers of VelkEventSystem stay.
  static void Reset();
  static Config& config();

  /// Starts the services: the ready and configuration-loaded events follow after `readyDelay`.
  void Setup();
  bool setupStarted() const { return setupStarted_; }
  bool ready() const { return ready_; }
  /// The game tells the services it is ready (logged).
  void AppIsReady();
  bool OnBackPressed() { return lifeCycle_.OnBackPressed(); }

  /// Advances simulated time by `realSeconds` and delivers due events; the facade calls it every frame.
  void Update(float realSeconds);

  // Service interfaces; none before Setup has been called (as the real manager hands out none).
  VelkAnalyticsService* Analytics();
  VelkRewardedAdService* RewardedAds();
  VelkLocationService* Locations();
  VelkBannerService* Banners();
  VelkRateUsService* RateUs();
  VelkConsentService* Consent();
  VelkNativeCampaignService* NativeCampaign();
  VelkCrashReportService* CrashReport();
  VelkAppsFlyerService* AppsFlyer();
  VelkAppLifeCycleService* AppLifeCycle();

  /// The services ask the game to pause or resume its sound (what an ad network does around a video).
  void RequestPauseSound(bool pause);

  // Used by the services.
  /// Runs `fn` from Update once `delay` seconds of simulated time have passed (0: on the next Update).
  void Schedule(float delay, std::function<void()> fn);
  /// Appends one JSON line to the analytics file in the data folder.
  void WriteLine(const nlohmann::json& line);
  /// Full path of the analytics file, empty when there is no data folder or no file configured.
  std::string AnalyticsPath() const;
  bool adVisible = false;
  /// Whether a rewarded video / an interstitial is loaded and waiting to be shown.
  bool rewardedLoaded = false;
  bool interstitialLoaded = false;
  /// Whether every placement is switched off (configuration or command line).
  static bool NoAds();
  /// Loads the next ad of a kind after `delay`: filled with the fill rate, else tried again ("no_fill" line).
  void LoadAd(bool rewarded, float delay);
  /// One "ad" line of the analytics file: the kind, the placement, what happened, and extra fields.
  void WriteAdLine(bool rewarded, const std::string& placement, const std::string& action,
                   const nlohmann::json& extra = nlohmann::json::object());
  double now() const { return now_; }
  /// Whether ads close at once (configured, or no window).
  bool InstantAds() const;
  /// Shows an ad for `seconds`: on the overlay when it is used, else closing by itself; then `done(completed)`.
  void RunAd(bool rewarded, std::function<void(bool)> done);
  /// The install's group of an experiment: drawn once from the configured variants and kept in preferences.
  std::string AssignedGroup(const std::string& testName);
  /// What the services were asked that has no visible effect here (rate-us, consent, app ready), oldest first.
  const std::vector<std::string>& requests() const { return requests_; }
  void Record(const std::string& what);

 private:
  struct Pending {
    double at;
    uint64_t order;
    std::function<void()> fn;
  };
  bool setupStarted_ = false;
  bool ready_ = false;
  double now_ = 0;
  uint64_t nextOrder_ = 0;
  std::vector<Pending> pending_;
  std::vector<std::string> requests_;
  VelkAnalyticsService analytics_{*this};
  VelkRewardedAdService rewarded_{*this};
  VelkLocationService locations_{*this};
  VelkBannerService banners_{*this};
  VelkRateUsService rateUs_{*this};
  VelkConsentService consent_{*this};
  VelkNativeCampaignService native_{*this};
  VelkCrashReportService crash_{*this};
  VelkAppsFlyerService appsFlyer_{*this};
  VelkAppLifeCycleService lifeCycle_{*this};
  uint64_t fillDraws_ = 0;
};
