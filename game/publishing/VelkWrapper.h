#pragma once
/// The game's one facade over the publisher's services: readiness, rewarded video, interstitial placements,
/// banners, rate-us, analytics, back key and the services' pause notification, turned into promises and events.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Promise.h"
#include "engine/core/Ref.h"
#include "game/publishing/VelkServices.h"

class NetworkCheck;

/// Interstitial placements; a placement is named to the services by the enumerator's name.
enum class VelkLocation : int32_t {
  sceneTransitions = 0,
  sessionStart = 1,
  moreApps = 2,
  moreAppsInThisSeries = 3,
  backToMainMenu = 4,
  replayLevel = 5,
  preLevel = 6,
  postLevel = 7,
  fail = 8,
  retry = 9,
  inScene = 10,
  achievementWon = 11,
};
/// "postLevel" for VelkLocation::postLevel, and so on.
const char* VelkLocationName(VelkLocation location);

/// App-life-cycle resume states the services report.
enum class AppLifeCycleResumeState : int32_t {
  ALCRS_NONE = 0,
  ALCRS_RESUME = 1,
  ALCRS_NEW_SESSION = 2,
  ALCRS_RESTART_APP = 3,
};

/// A promise that only tells that something happened (Setup); it resolves with true.
using VelkDone = eng::Promise<bool>;

class VelkWrapper : public eng::Component {
 public:
  /// The single facade: created on first use as the persistent object "Velk_Wrapper" with a NetworkCheck.
  static VelkWrapper* Instance();
  /// Whether the facade exists (without creating it).
  static bool Exists();

  /// Debug switch: rewarded videos count as watched, interstitials are refused in debug builds, banners hidden.
  static inline bool DebugDisableAd = false;
  /// Last resume state the services reported.
  static inline AppLifeCycleResumeState _currentResumeState = AppLifeCycleResumeState::ALCRS_NONE;
  /// The one-time configuration step (starting the experiments) has run.
  static inline bool _configurationLoaded = false;

  // Notifications raised by the facade.
  /// The services reported ready; true when the last resume state is a new session or an app restart.
  static inline eng::Event<bool> OnVelkReady;
  /// The services ask to pause (true) or resume (false) the game's sound; also around banners.
  static inline eng::Event<bool> PauseGameMusicEvent;
  /// True when an interstitial starts showing, false when its request resolves.
  static inline eng::Event<bool> BlockTouchesEvent;
  static inline eng::Event<> OnNativeCampaignShow;
  static inline eng::Event<> OnNativeCampaignHide;
  /// Called once by the configuration step to start the experiments; installed by the experiment controller, so
  /// the facade does not know it.
  static inline std::function<void()> startExperiments;

  /// The services reported ready and Setup resolved.
  bool IsVelkReady = false;
  /// False after creation.
  bool IsConfigurationLoaded = false;
  /// Cached when the services become ready.
  VelkAnalyticsService* analyticsService = nullptr;
  /// The connectivity probe on the same object.
  eng::Ref<NetworkCheck> networkCheck;
  /// The pending rewarded-video request.
  eng::Promise<bool> _showRVPromise;
  /// The pending interstitial request.
  eng::Promise<bool> _showLocationPromise;
  /// The home-screen video is showing.
  bool nativeShowed = false;

  /// Wires the services' configuration, banner and pause-sound events.
  void Awake() override;
  /// Delivers the services' due events (they run on the main thread, once per frame).
  void Update() override;
  void OnDestroy() override;

  // Life cycle.
  /// Starts the services; resolves (with true) once, when they first report ready. Never rejects. The bool
  /// setting "SimulatedRewardedVideo" switches the simulated video on or off, and the float settings
  /// "AdFillRate" and "AdLoadDelay" set how often an ad is found and how long the next one takes to load (each
  /// when the settings asset has it).
  VelkDone Setup();
  /// Leaves the breadcrumb "AppIsReady" and tells the services the game is ready.
  static void AppIsReady();
  /// Hands the text to the services' crash-report breadcrumbs.
  void AddBreadCrumb(const std::string& text);

  // Rewarded video.
  /// True with DebugDisableAd; false when not ready or without the service; else the service's answer.
  bool IsRVReady();
  /// Resolves true when the reward was earned, false otherwise; replaces any earlier request.
  eng::Promise<bool> ShowRV();
  /// The rewarded ad closed with `success`; dropped (with a warning) when no request is pending.
  void HandleRvResult(bool success);

  // Interstitials and placements.
  /// True once an ad was shown and closed, false when none was shown. `show_loader` is not used.
  eng::Promise<bool> ShowLocation(VelkLocation location, bool show_loader);
  eng::Promise<bool> ShowInterstitialSceneTransition() { return ShowLocation(VelkLocation::sceneTransitions, false); }
  eng::Promise<bool> ShowInterstitialMoreApps() { return ShowLocation(VelkLocation::moreApps, false); }
  eng::Promise<bool> ShowInterstitialMoreAppsInThisSeries() {
    return ShowLocation(VelkLocation::moreAppsInThisSeries, false);
  }
  eng::Promise<bool> ShowInterstitialBackToMenu() { return ShowLocation(VelkLocation::backToMainMenu, false); }
  eng::Promise<bool> ShowInterstitialReplayLevel() { return ShowLocation(VelkLocation::replayLevel, false); }
  eng::Promise<bool> ShowInterstitialPreLevel() { return ShowLocation(VelkLocation::preLevel, false); }
  eng::Promise<bool> ShowInterstitialPostLevel() { return ShowLocation(VelkLocation::postLevel, false); }
  eng::Promise<bool> ShowInterstitialFail() { return ShowLocation(VelkLocation::fail, false); }
  eng::Promise<bool> ShowInterstitialRetry() { return ShowLocation(VelkLocation::retry, false); }
  eng::Promise<bool> ShowInterstitialInScene() { return ShowLocation(VelkLocation::inScene, false); }
  eng::Promise<bool> RequestMoreApps() { return ShowInterstitialMoreApps(); }
  /// False when not ready or without a location service; else reports the placement and asks the service.
  bool IsLocationReady(VelkLocation location);
  /// Online: IsLocationReady(moreApps); offline: shows the no-internet popup and returns false.
  bool IsMoreAppsReady();
  bool IsInterstitialVisible();

  // Banners and the debug switch.
  /// true: the banners service's Show() (logged "Banner shown: " and its answer); false: Hide().
  void ToggleBanners(bool toggle);
  /// Sets DebugDisableAd; when ready, hides the banners for true and shows them for false.
  static void SetDebugMode(bool value);

  // Analytics and logging.
  /// Hands the event to the analytics service (targets 2); false, with a warning, when it could not.
  static bool LogEvent(const std::string& eventName, const VelkParams& data);
  /// One line to the platform's native log.
  static void NativeLog(const std::string& text);
  /// The services' attribution interface, or nullptr.
  VelkAppsFlyerService* GetAppsFlyerService();

  // Rate-us prompt.
  /// `userAction`: the player pressed the rate control of the game's own prompt.
  void RequestRateUs(bool userAction);
  void RequestRateUsNeverShow();

  // Back key and connectivity.
  /// True when the services consumed the back key; every screen asks this first.
  bool HandleBackButton();
  bool HasInternetConnection() const;
  bool IsNoConnectionPopupActive() const;

  // Consent (the settings screen's privacy entry).
  bool ShouldShowPrivacyPolicyOption();
  void ShowPrivacySettings();

  // Home-screen video.
  void ShowNativeCampaignVideo();
  void HideNativeCampaignVideo();

  /// Whether ShowLocation refuses under DebugDisableAd (a debug build); tests set it to try both builds.
  static inline bool debugBuild =
#ifdef NDEBUG
      false;
#else
      true;
#endif

  /// Forgets the facade's process-wide state and handlers (a fresh program run; tests). The object itself is
  /// destroyed with its scene or engine.
  static void ResetStatics();

 private:
  /// Starts the experiments once per run; triggered by the configuration or the ready event.
  void OnConfigurationLoaded();
  void OnServicesReady();
  /// Resolves the pending placement request while it is pending, and unblocks touches.
  void ResolveLocation(bool shown);

  static inline eng::Ref<VelkWrapper> instance_;
  VelkDone setupPromise_;
  bool setupCalled_ = false;
  bool rvRequested_ = false;        // _showRVPromise holds a real request
  bool locationRequested_ = false;  // _showLocationPromise holds a real request
  eng::CompositeSubscription subs_;
};

/// The device log through the services (what the game's device-log lines use).
class VelkUtils {
 public:
  static void NativeLog(const std::string& text) { VelkWrapper::NativeLog(text); }
};
