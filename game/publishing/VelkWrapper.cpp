/*
 * Puts the publishing services behind one persistent component. Its Update drives the manager's
 * clock, and the service events that follow are turned into resolved promises and the facade's own
 * events for music, touches and readiness. Setup copies settings into the configuration, starts
 * the services and subscribes; until they report ready, ad queries answer false and events are not
 * logged. One promise is held for rewarded videos and one for locations, each resolved by the
 * matching close event or at once on refusal. ResetStatics returns the shared state to its start
 * for a new session.
 */
#include "game/publishing/VelkWrapper.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/core/DebugData.h"
#include "game/core/GameSession.h"
#include "game/publishing/NetworkCheck.h"
#include "game/publishing/VelkAdOverlay.h"

namespace {

/// A new session starts the publishing services from scratch.
const bool kSessionPart = GameSession::AddPart([] { VelkWrapper::ResetStatics(); });

// Fetched anew on each use, because VelkMgr::Reset destroys the manager and a kept reference would
// dangle.
VelkMgr& Mgr() { return VelkMgr::Instance(); }

}  // namespace

// The texts end up as placement names in the analytics lines, so changing one changes the written
// data. A value outside the listed cases gives "unknown".
const char* VelkLocationName(VelkLocation location) {
  switch (location) {
    case VelkLocation::sceneTransitions:
      return "sceneTransitions";
    case VelkLocation::sessionStart:
      return "sessionStart";
    case VelkLocation::moreApps:
      return "moreApps";
    case VelkLocation::moreAppsInThisSeries:
      return "moreAppsInThisSeries";
    case VelkLocation::backToMainMenu:
      return "backToMainMenu";
    case VelkLocation::replayLevel:
      return "replayLevel";
    case VelkLocation::preLevel:
      return "preLevel";
    case VelkLocation::postLevel:
      return "postLevel";
    case VelkLocation::fail:
      return "fail";
    case VelkLocation::retry:
      return "retry";
    case VelkLocation::inScene:
      return "inScene";
    case VelkLocation::achievementWon:
      return "achievementWon";
  }
  return "unknown";
}

VelkWrapper* VelkWrapper::Instance() {
  if (VelkWrapper* w = instance_.get()) return w;
  eng::GameObject* go = eng::Engine::Get().CreateObject("Velk_Wrapper");
  eng::Engine::Get().DontDestroyOnLoad(go);
  auto* w = go->AddComponent<VelkWrapper>();
  // Assigned here because the check is added after the facade, and Awake can only find one that is
  // already on the object.
  w->networkCheck = go->AddComponent<NetworkCheck>();
  instance_ = w;
  return w;
}

bool VelkWrapper::Exists() { return static_cast<bool>(instance_); }

void VelkWrapper::Awake() {
  IsConfigurationLoaded = false;
  // A duplicate returns before subscribing; otherwise each service event would be handled twice.
  if (instance_ && instance_.get() != this) return;  // the first facade wins; a later one stays inert
  instance_ = this;
  // An opener that is already set is kept, so another presentation can be put in place before the
  // facade wakes.
  if (!VelkMgr::overlayOpener) VelkAdOverlay::Install();
  NoInternetHUD::RegisterDefaultTemplate();
  if (!networkCheck) networkCheck = GetComponent<NetworkCheck>();
  subs_.Add(VelkEventSystem::OnConfigurationLoaded.Subscribe([this] { OnConfigurationLoaded(); }));
  subs_.Add(VelkEventSystem::OnBannerWillDisplay.Subscribe([] { PauseGameMusicEvent.Raise(true); }));
  subs_.Add(VelkEventSystem::OnBannerClosed.Subscribe([] { PauseGameMusicEvent.Raise(false); }));
  subs_.Add(VelkEventSystem::OnPauseSound.Subscribe([](bool pause) { PauseGameMusicEvent.Raise(pause); }));
}

void VelkWrapper::Update() {
  if (instance_.get() != this) return;
  // Unscaled time keeps ads, loads and delays moving while the game's time scale is zero. The test
  // above lets one facade alone advance the clock, or it would run too fast.
  Mgr().Update(eng::Time::unscaledDeltaTime());
}

void VelkWrapper::OnDestroy() {
  // Several handlers capture this, so they must be gone before the component is. Destroying a
  // duplicate leaves instance_ pointing at the live facade.
  subs_.Dispose();
  if (instance_.get() == this) instance_.Reset();
}

VelkDone VelkWrapper::Setup() {
  // A second call returns the same promise: the services start once and report ready once for it.
  if (setupCalled_) return setupPromise_;
  setupCalled_ = true;
  // The settings switch "SimulatedRewardedVideo" (a bool setting, when the asset has it) offers simulated videos.
  DebugData& settings = *DebugData::Asset();
  // Settings replace the configured value only when present. Out-of-range numbers are pulled in: a
  // fill rate of 1.4 becomes 1, a load delay of -2 becomes 0.
  if (const bool* simulated = settings.DebugBoolSettings().Find("SimulatedRewardedVideo"))
    VelkMgr::config().simulatedRewardedVideo = *simulated;
  // How often a simulated ad is found, and how long the next one takes to load (float settings, when present).
  if (const float* fill = settings.DebugFloatSettings().Find("AdFillRate"))
    VelkMgr::config().fillRate = std::clamp(*fill, 0.0f, 1.0f);
  if (const float* delay = settings.DebugFloatSettings().Find("AdLoadDelay"))
    VelkMgr::config().loadDelay = std::max(0.0f, *delay);
  Mgr().Setup();
  // Subscribing after the manager's Setup misses nothing, since that call only queues the start
  // and the events come from a later Update, even with a ready delay of 0.
  subs_.Add(VelkEventSystem::OnReady.Subscribe([this] { OnServicesReady(); }));
  subs_.Add(VelkEventSystem::OnLocationClosed.Subscribe([this](const std::string&) { ResolveLocation(true); }));
  subs_.Add(VelkEventSystem::OnLocationShown.Subscribe(
      [](const std::string& name) { eng::log::Info("On Location Shown: {}", name); }));
  subs_.Add(VelkEventSystem::OnLocationFailedToShow.Subscribe([this](const std::string&) { ResolveLocation(false); }));
  subs_.Add(VelkEventSystem::OnRvClosedWithResult.Subscribe([this](bool result) { HandleRvResult(result); }));
  // Runs before the ready handler in the same Update, so OnServicesReady reads the state stored
  // here.
  subs_.Add(VelkEventSystem::OnResume.Subscribe([](int state) {
    _currentResumeState = static_cast<AppLifeCycleResumeState>(state);
    AppIsReady();
  }));
  return setupPromise_;
}

void VelkWrapper::OnServicesReady() {
  // A repeated ready event skips this block and does not resolve the promise again, but
  // OnVelkReady is still raised.
  if (!IsVelkReady) {
    analyticsService = Mgr().Analytics();
    IsVelkReady = true;
    setupPromise_.Resolve(true);
  }
  const bool showSessionStart = _currentResumeState == AppLifeCycleResumeState::ALCRS_NEW_SESSION ||
                                _currentResumeState == AppLifeCycleResumeState::ALCRS_RESTART_APP;
  OnVelkReady.Raise(showSessionStart);
  // The manager raises its configuration event before the ready event, so this call usually finds
  // the work done and returns.
  OnConfigurationLoaded();
}

void VelkWrapper::OnConfigurationLoaded() {
  eng::log::Info("Loading: OnConfigurationLoaded start");
  if (_configurationLoaded) return;
  // Set before startExperiments runs, so a nested call cannot start them twice. When reached
  // through the configuration event of the first start, IsVelkReady is still false.
  _configurationLoaded = true;
  IsConfigurationLoaded = true;
  if (startExperiments) startExperiments();
  eng::log::Info("Loading: OnConfigurationLoaded end");
}

void VelkWrapper::AppIsReady() {
  if (VelkWrapper* w = instance_.get()) w->AddBreadCrumb("AppIsReady");
  Mgr().AppIsReady();
}

void VelkWrapper::AddBreadCrumb(const std::string& text) {
  if (VelkCrashReportService* crash = Mgr().CrashReport()) crash->AddBreadCrumb(text);
}

bool VelkWrapper::IsRVReady() {
  // With ads disabled for debugging a video counts as ready even before Setup, and ShowRV then
  // resolves true without playing one.
  if (DebugDisableAd) return true;
  VelkRewardedAdService* rv = Mgr().RewardedAds();
  if (!IsVelkReady || !rv) return false;
  return rv->IsAdReady();
}

eng::Promise<bool> VelkWrapper::ShowRV() {
  _showRVPromise = eng::Promise<bool>();
  rvRequested_ = true;
  // The code relies on copies sharing one state: the caller gets p, and HandleRvResult later
  // resolves it through the member.
  eng::Promise<bool> p = _showRVPromise;
  if (DebugDisableAd) {
    p.Resolve(true);
  } else if (IsRVReady()) {
    Mgr().RewardedAds()->ShowAd();
  } else {
    p.Resolve(false);
  }
  return p;
}

void VelkWrapper::HandleRvResult(bool success) {
  // The flag tells a promise nobody asked for from a pending one, and the second test stops a late
  // result from resolving it twice.
  if (!rvRequested_ || _showRVPromise.resolved()) {
    eng::log::Warn("get rv result, promise is null!");
    return;
  }
  _showRVPromise.Resolve(success);
}

eng::Promise<bool> VelkWrapper::ShowLocation(VelkLocation location, bool /*show_loader*/) {
  const std::string name = VelkLocationName(location);
  eng::log::Info("VelkWrapper ShowLocation {}", name);
  _showLocationPromise = eng::Promise<bool>();
  // Must be set before the first refusal, because ResolveLocation ignores outcomes while no
  // location has been requested.
  locationRequested_ = true;
  eng::Promise<bool> p = _showLocationPromise;
  auto refuse = [&](const std::string& line) {
    eng::log::Info("{}", line);
    ResolveLocation(false);
    return p;
  };
  // Differs from ShowRV: the flag counts only in a debug build, and the result is false instead of
  // true.
  if (debugBuild && DebugDisableAd) return refuse("VelkWrapper ShowLocation failed, debug disable ads flag is on");
  if (!IsVelkReady) return refuse("VelkWrapper ShowLocation !IsVelkReady");
  VelkLocationService* locations = Mgr().Locations();
  if (!locations) return refuse("VelkWrapper ShowLocation locationService is null");
  if (!IsLocationReady(location)) return refuse("VelkWrapper ShowLocation !IsLocationReady");
  locations->ReportLocation(name);
  AddBreadCrumb("Velk.LocationManager.ShowLocation: " + name);
  if (!locations->Show(name)) return refuse("VelkLocationManagerProvider - no source for location:" + name);
  // Comes after a successful Show. The local service reports the close from a later Update, so the
  // matching false from ResolveLocation cannot overtake this.
  BlockTouchesEvent.Raise(true);
  return p;
}

// The first outcome wins and later ones do nothing. A refusal also raises BlockTouchesEvent with
// false although no true came before it, so handlers must accept an unpaired release.
void VelkWrapper::ResolveLocation(bool shown) {
  if (!locationRequested_ || _showLocationPromise.resolved()) return;
  _showLocationPromise.Resolve(shown);
  BlockTouchesEvent.Raise(false);
}

bool VelkWrapper::IsLocationReady(VelkLocation location) {
  VelkLocationService* locations = Mgr().Locations();
  if (!IsVelkReady || !locations) return false;
  const std::string name = VelkLocationName(location);
  locations->ReportLocation(name);
  return locations->IsLocationReady(name);
}

// More than a query: without a connection it puts up the no-internet message, so it belongs in a
// tap handler rather than in per-frame code. A missing NetworkCheck counts as offline.
bool VelkWrapper::IsMoreAppsReady() {
  if (HasInternetConnection()) return IsLocationReady(VelkLocation::moreApps);
  if (NetworkCheck* nc = networkCheck.get())
    nc->ShowNoInternetConnectionMessage();
  else
    NoInternetHUD::Show();
  return false;
}

bool VelkWrapper::IsInterstitialVisible() {
  VelkLocationService* locations = Mgr().Locations();
  // The flag behind this is shared by both ad kinds, so it is also true during a rewarded video.
  return IsVelkReady && locations ? locations->IsViewVisible() : false;
}

void VelkWrapper::ToggleBanners(bool toggle) {
  VelkBannerService* banners = Mgr().Banners();
  if (!banners) return;
  if (toggle) {
    bool shown = banners->Show();
    eng::log::Info("Banner shown: {}", shown);
  } else {
    banners->Hide();
  }
}

void VelkWrapper::SetDebugMode(bool value) {
  // Stored even without a facade; the banner follows only once the services are ready.
  DebugDisableAd = value;
  VelkWrapper* w = instance_.get();
  VelkBannerService* banners = Mgr().Banners();
  if (!w || !w->IsVelkReady || !banners) return;
  if (value)
    banners->Hide();
  else
    banners->Show();
}

// Returns whether the event reached the service. Events sent before the services are ready are
// dropped, not queued.
bool VelkWrapper::LogEvent(const std::string& eventName, const VelkParams& data) {
  VelkWrapper* w = instance_.get();
  if (w && w->IsVelkReady) {
    if (w->analyticsService) {
      w->analyticsService->LogEvent(2, eventName, data, false);
      return true;
    }
    eng::log::Warn("failed to log deltaDNA event because the analytics service is null");
    return false;
  }
  eng::log::Warn("failed to log deltaDNA event because Velk is not ready");
  return false;
}

void VelkWrapper::NativeLog(const std::string& text) { eng::log::Info("[native] {}", text); }

VelkAppsFlyerService* VelkWrapper::GetAppsFlyerService() { return Mgr().AppsFlyer(); }

void VelkWrapper::RequestRateUs(bool userAction) {
  if (VelkRateUsService* rate = Mgr().RateUs()) rate->Show(userAction);
}

void VelkWrapper::RequestRateUsNeverShow() {
  if (VelkRateUsService* rate = Mgr().RateUs()) rate->NeverShow();
}

// True means an ad took the press, and the caller should not act on it as well.
bool VelkWrapper::HandleBackButton() {
  NativeLog("VelkWrapper:: handlebackbutton");
  if (!Mgr().setupStarted()) return false;
  VelkAppLifeCycleService* alc = Mgr().AppLifeCycle();
  if (!alc) return false;
  eng::log::Info("VelkWrapper:: handlebackbutton service {}", alc->Description());
  return alc->OnBackPressed();
}

bool VelkWrapper::HasInternetConnection() const {
  NetworkCheck* nc = networkCheck.get();
  return nc && nc->isConnected;
}

bool VelkWrapper::IsNoConnectionPopupActive() const { return NoInternetHUD::isNoInternetActive; }

bool VelkWrapper::ShouldShowPrivacyPolicyOption() {
  VelkConsentService* consent = Mgr().Consent();
  return consent && consent->ShouldShowPrivacyPolicyOption();
}

void VelkWrapper::ShowPrivacySettings() {
  if (VelkConsentService* consent = Mgr().Consent()) consent->ShowPrivacySettings();
}

void VelkWrapper::ShowNativeCampaignVideo() {
  VelkNativeCampaignService* native = Mgr().NativeCampaign();
  // Listeners get exactly one of the two events per call. The local service returns false, so with
  // it they get the hide event.
  nativeShowed = native && native->Show("homeScreen");
  NativeLog(std::string("Native Campaign should be shown: ") + (nativeShowed ? "True" : "False"));
  if (nativeShowed)
    OnNativeCampaignShow.Raise();
  else
    OnNativeCampaignHide.Raise();
}

void VelkWrapper::HideNativeCampaignVideo() {
  VelkNativeCampaignService* native = Mgr().NativeCampaign();
  bool hidden = native && native->Hide("homeScreen");
  nativeShowed = false;
  // Raised only when the service confirms the hide, which the local one does not do.
  if (hidden) OnNativeCampaignHide.Raise();
}

void VelkWrapper::ResetStatics() {
  // Handlers go first, while the facade can still be reached through instance_. If the old
  // component lives on, its Update returns at once because it is no longer the instance.
  if (VelkWrapper* w = instance_.get()) w->subs_.Dispose();
  instance_.Reset();
  DebugDisableAd = false;
  _currentResumeState = AppLifeCycleResumeState::ALCRS_NONE;
  _configurationLoaded = false;
  OnVelkReady.Clear();
  PauseGameMusicEvent.Clear();
  BlockTouchesEvent.Clear();
  OnNativeCampaignShow.Clear();
  OnNativeCampaignHide.Clear();
  VelkEventSystem::ClearAll();
  // The next use of Mgr() builds a fresh manager with default configuration, so Setup has to apply
  // the settings again.
  VelkMgr::Reset();
  NoInternetHUD::isNoInternetActive = false;
}
