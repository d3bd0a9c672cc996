/*
 * Finds out which group of the configured experiment the player is in and hands it to that
 * experiment's handler. The hook set on VelkWrapper starts the controller's request routine, which
 * subscribes to the result and passes its data to AbTestService. The service waits for the facade,
 * requests the engagement, reads the group from the answer and raises OnRecievedConfiguration; the
 * controller then picks a handler by test key. The service's state is static, so it is shared by
 * all controllers and has to be cleared between sessions.
 */
#include "game/analytics/ABTestController.h"

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/analytics/ABTestDifferentArenas.h"
#include "game/core/GameSession.h"
#include "game/publishing/VelkWrapper.h"

namespace {

/// A new session forgets the experiment request and the controllers of the last run.
const bool kSessionPart = GameSession::AddPart([] {
  // The service state and the Instance references are static and would outlive the session.
  // Emptying the references lets the next session's components claim them in Awake.
  AbTestService::Reset();
  ABTestController::Instance.Reset();
  AbNewArena::Instance.Reset();
  AbTutorialNColors::Instance.Reset();
});

// A function-local static is built on first use, so the handler can be set or read at any point of
// start-up. The reference lets callers assign and call the same object.
ArenaSizeHandler& TheArenaSizeHandler() {
  static ArenaSizeHandler handler;
  return handler;
}

// Keeps the two cases apart in the log: no group prints "null", an empty group prints nothing.
std::string GroupText(const ABGroup& g) { return g ? *g : std::string("null"); }

}  // namespace

// ---------------------------------------------------------------- ABTestData

std::string ABTestData::Group() const { return eng::PlayerPrefs::GetString(test_key + "_group", ""); }
// The storage key is built from test_key on each call, so test_key must be set before these
// accessors are used.
void ABTestData::SetGroup(const std::string& value) {
  eng::PlayerPrefs::SetString(test_key + "_group", value);
  eng::PlayerPrefs::Save();
}
std::string ABTestData::State() const { return eng::PlayerPrefs::GetString(test_key + "_state", ""); }
void ABTestData::SetState(const std::string& value) {
  eng::PlayerPrefs::SetString(test_key + "_state", value);
  eng::PlayerPrefs::Save();
}
bool ABTestData::DidSendRemoveUsers() const { return eng::PlayerPrefs::GetInt(test_key + "_remove_users", 0) == 1; }
void ABTestData::SetDidSendRemoveUsers(bool value) {
  eng::PlayerPrefs::SetInt(test_key + "_remove_users", value ? 1 : 0);
  eng::PlayerPrefs::Save();
}

// ---------------------------------------------------------------- AbTestService

void AbTestService::Initialize(eng::Component* owner, std::shared_ptr<ABTestData> data) {
  eng::log::Info("===AB Test Service::Initializing");
  if (!data) {
    eng::log::Info("===AB Test Service::Error, AB test data is NULL!");
    // The group here is an empty string, not an absent one. testData is what an earlier call
    // stored, or null after Reset.
    OnRecievedConfiguration.Raise(testData, ABGroup(std::string()));
    return;
  }
  // Stored before the routine starts, because GenerateDecisionEventData reads it once the waits
  // are over.
  testData = std::move(data);
  owner->StartRoutine(RequestResponse());
}

eng::Routine AbTestService::RequestResponse() {
  eng::log::Info("===AB Test Service::Requesting Response::Waiting for Velk");
  // Exists() is tested first, so Instance() is not dereferenced before there is a facade.
  co_await eng::WaitUntil{[] { return VelkWrapper::Exists() && VelkWrapper::Instance()->IsVelkReady; }};
  co_await eng::WaitForSeconds{0.1f};
  eng::log::Info("===AB Test Service::Requesting Response:: Requesting engagement");
  VelkParams parameters = GenerateDecisionEventData();
  // Subscribed before the request is sent, so an answer raised during the call itself is still
  // received.
  engagementSub_ = VelkEventSystem::OnEngagementComplete.Subscribe(
      [](const std::string& name, const VelkParams& data) { ProcessResponse(name, data); });
  if (VelkAnalyticsService* analytics = VelkWrapper::Instance()->analyticsService)
    analytics->RequestEngagement(decisionPoint, parameters);
  else
    eng::log::Warn("===AB Test Service::no analytics service, the engagement request is not sent");
}

void AbTestService::LogTestData(const std::string& test_name, const VelkParams& data) {
  std::string text =
      fmt::format("===AB Test Service::TEST DATA RECEIVED::{0} ({1})\n", test_name, data.is_object() ? data.size() : 0);
  if (data.is_object())
    for (auto it = data.begin(); it != data.end(); ++it) text += fmt::format("\t{0}::{1}\n", it.key(), it->dump());
  // The text is passed as an argument because JSON values may contain braces, which would be read
  // as format fields.
  eng::log::Info("{}", text);
}

// An answer {"parameters": {"gldVersion": "V1.3.0_BigArenaD"}} yields that name. A gldVersion of
// "" yields "Control", a number yields no group, and a missing "parameters" logs an error and
// yields "Control".
void AbTestService::ProcessResponse(const std::string& test_name, const VelkParams& data) {
  // Handlers of the raise in progress are kept until it ends, so disposing here is safe.
  engagementSub_.Dispose();
  LogTestData(test_name, data);
  ABGroup group;
  // operator[] on a const JSON object requires the key to exist, hence the contains() test before
  // it.
  const VelkParams* params = data.is_object() && data.contains("parameters") ? &data["parameters"] : nullptr;
  std::string error;
  if (!params)
    error = "no \"parameters\" in the response";
  else if (!params->is_object())
    error = "\"parameters\" is not a map";
  else if (!params->contains("gldVersion"))
    error = "no \"gldVersion\" in \"parameters\"";
  if (!error.empty()) {
    eng::log::Error("Error parsing response from OnEngagementRequestComplete. Error: {0}", error);
    group = std::string(kControl);
  } else {
    const VelkParams& v = (*params)["gldVersion"];
    if (v.is_string()) {
      std::string s = v.get<std::string>();
      group = s.empty() ? std::string(kControl) : s;
    }
  }
  OnRecievedConfiguration.Raise(testData, group);
}

VelkParams AbTestService::GenerateDecisionEventData() {
  return VelkParams{{"testName", testData ? testData->test_key : std::string()}};
}

void AbTestService::Reset() {
  engagementSub_.Dispose();
  testData.reset();
  OnRecievedConfiguration.Clear();
}

// ---------------------------------------------------------------- ABTestController

namespace {

/// The facade's configuration step starts the request of the first controller.
const bool kExperimentsHooked = (
    VelkWrapper::startExperiments =
        [] {
          // Instance is looked up when the step runs, not when the hook is set, so controllers
          // created later are found and a missing one means no request.
          if (ABTestController* ab = ABTestController::Instance.get()) ab->ABTestInitialize();
        },
    true);

}  // namespace

void ABTestController::Awake() {
  // The first controller keeps the role; later ones are not reached by the start hook.
  if (!Instance) Instance = this;
}

void ABTestController::OnDestroy() {
  // The handler captures this, so it must be gone before the controller is.
  configSub_.Dispose();
  // Only the controller that holds the role gives it up; destroying a duplicate leaves Instance
  // alone.
  if (Instance.get() == this) Instance.Reset();
}

void ABTestController::ABTestInitialize() { StartRoutine(Request()); }

eng::Routine ABTestController::Request() {
  co_await eng::WaitForSeconds{1.0f};
  eng::log::Info("=== AB TEST initialize");
  VelkWrapper::Instance();
  // The subscription has to exist before Initialize is called, or the result could be raised with
  // nobody listening.
  configSub_ = AbTestService::OnRecievedConfiguration.Subscribe(
      [this](std::shared_ptr<ABTestData> data, const ABGroup& result) { OnRecieveABTestConfiguration(data, result); });
  if (abTestData) {
    eng::log::Info("=== AB TEST Data not null");
    waitingForABTest = true;
    AbTestService::Initialize(this, abTestData);
  } else {
    eng::log::Info("=== AB TEST Data null ");
  }
}

void ABTestController::OnRecieveABTestConfiguration(std::shared_ptr<ABTestData> testData, const ABGroup& result) {
  // Both flags are set before the data is checked, so code waiting on them is released even when
  // there is no experiment data.
  waitingForABTest = false;
  isABTestInitialized = true;
  eng::log::Info("=== AB TEST data key :{} , result: {}", testData ? testData->test_key : std::string("null"),
                 GroupText(result));
  if (!testData) {
    eng::log::Info("=== AB TEST ab test data null");
    return;
  }
  if (testData->test_key == "V1.2.0_tutorialNcolors") {
    if (AbTutorialNColors* t = AbTutorialNColors::Instance.get()) t->HandleResponse(result);
  }
  if (testData->test_key == "V1.3.0_ArenaSize") {
    // An empty std::function throws when called, so it is tested first.
    if (auto& handler = TheArenaSizeHandler())
      handler(result);
    else
      eng::log::Warn("=== AB TEST no arena-size handler; the default arena stays");
  }
}

// ---------------------------------------------------------------- handlers

void AbTutorialNColors::Awake() {
  // Set before the Instance check, so a duplicate also gets its default state.
  ABState = AbDefault;
  if (Instance) return;
  Instance = this;
  // The root is what is kept, so everything under the same root survives scene loads too.
  eng::Engine::Get().DontDestroyOnLoad(gameObject()->transform()->root()->gameObject());
}

void AbTutorialNColors::HandleResponse(const ABGroup& result) {
  // Both flags are rewritten on each answer, which overrides earlier toggles; no group clears
  // both.
  newTutorial = result && *result == "V1.2.0_NewTutorialB";
  newColors = result && *result == "V1.2.0_ColorChangeC";
}

void AbNewArena::Awake() {
  isUsingArenaDefault = isUsingArena;
  showArenaDefault = showArena;
  showSuperSayanDefault = showArena;
  if (Instance) return;
  Instance = this;
  eng::Engine::Get().DontDestroyOnLoad(gameObject()->transform()->root()->gameObject());
}

void SetArenaSizeHandler(ArenaSizeHandler handler) { TheArenaSizeHandler() = std::move(handler); }

eng::GameObject* BuildABTests(eng::Transform* parent, const std::string& testKey, bool isUsingArena) {
  eng::GameObject* go = eng::GameObject::Create("ABTests", parent);
  // Added while the object is still active, so Awake may run before abTestData is set. That works
  // because Awake only claims Instance and the data is first read in Request.
  auto* controller = go->AddComponent<ABTestController>();
  controller->abTestData = std::make_shared<ABTestData>();
  controller->abTestData->test_key = testKey;
  if (testKey == "V1.3.0_ArenaSize")
    controller->abTestData->validResponses = {"V1.3.0_defaultA", "V1.3.0_SmallArenaB", "V1.3.0_MediumArenaC",
                                              "V1.3.0_BigArenaD", "Control"};
  else if (testKey == "V1.2.0_tutorialNcolors")
    controller->abTestData->validResponses = {"V1.2.0_defaultA", "V1.2.0_NewTutorialB", "V1.2.0_ColorChangeC",
                                              "Control"};
  // Authored flags are set before Awake copies them, so the object is built inactive and switched on after.
  go->SetActive(false);
  auto* arena = go->AddComponent<AbNewArena>();
  arena->isUsingArena = isUsingArena;
  go->AddComponent<AbTutorialNColors>();
  go->AddComponent<ABTestDifferentArenas>();
  go->SetActive(true);
  return go;
}
