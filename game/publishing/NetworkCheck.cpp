/*
 * Probes an address over and over, recording whether a reply with a body came back, and separately
 * manages a single no-internet popup. Each round sends one request, waits for its callback and
 * then pauses, so the probes of one component do not overlap. A probe result changes isConnected
 * and the log but does not open the popup; that takes a call to Show. The popup comes from a named
 * template, and its shared state, shown_ and isNoInternetActive, is set in Show and reset in Hide
 * or OnDestroy.
 */
#include "game/publishing/NetworkCheck.h"

#include <random>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/platform/WebRequest.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

void NetworkCheck::Start() {
  eng::Application* app = eng::Application::Current();
  // Having no current application counts as headless, so probing then needs probeWhenHeadless.
  const bool headless = !app || app->options().headless;
  if (probeAddress.empty() || (headless && !probeWhenHeadless)) return;
  StartRoutine(CheckConnection());
}

eng::Routine NetworkCheck::CheckConnection() {
  while (true) {
    eng::log::Info("Network Check::Testing Connection");
    // A fresh query each time, so no cache between here and the endpoint answers for it.
    // Its own generator: the probe answers whenever the network does, and drawing from the game's generator at
    // such moments would make the rest of the run depend on the network's timing.
    static eng::Random queryRandom(std::random_device{}());
    std::string url = probeAddress + "?p=" + std::to_string(queryRandom.Range(1, 100000000));
    // Shared with the completion handler, which may run after this routine was stopped with its object.
    auto finished = std::make_shared<bool>(false);
    // The reply may arrive after this component is gone; the Ref then yields null and the result
    // is dropped.
    eng::Ref<NetworkCheck> self(this);
    // Status 0 is taken as no reply. Other statuses count as done, so even a 404 that carries a
    // body means connected.
    eng::WebRequest::Send(url, 4.0f, [self, finished](const eng::WebResponse& r) {
      if (NetworkCheck* nc = self.get()) nc->OnProbeDone(r.status != 0, r.body.size());
      *finished = true;
    });
    auto answered = [finished] { return *finished; };
    co_await eng::WaitUntil{answered};
    co_await eng::WaitForSecondsRealtime{checkDelayTime};
  }
}

// offlineReported_ turns the stream of results into edges: fail, fail, success, success logs one
// warning at the first probe and one info line at the third. A first probe that succeeds logs
// nothing.
void NetworkCheck::OnProbeDone(bool done, size_t bytesReceived) {
  isConnected = done && bytesReceived > 0;
  ++probes_;
  // A missing network is told once when it goes, and once when it comes back, not at every probe.
  if (!isConnected && !offlineReported_) {
    eng::log::Warn("Network Check: no internet connection");
    offlineReported_ = true;
  } else if (isConnected && offlineReported_) {
    eng::log::Info("Network Check: connected again");
    offlineReported_ = false;
  }
}

bool NetworkCheck::IsNoConnectionPopupActive() const { return NoInternetHUD::isNoInternetActive; }

void NetworkCheck::ShowNoInternetConnectionMessage() { NoInternetHUD::Show(); }

void NoInternetHUD::Show() {
  auto it = resources.find(path);
  if (it == resources.end() || !it->second) {
    eng::log::Error("can't find no internet prefab at: {}", path);
    return;
  }
  if (shown_) return;  // one popup at a time
  eng::GameObject* go = eng::Engine::Get().Instantiate(it->second);
  if (!go) return;
  // A registered template may come without this component, and without it neither Escape nor
  // OnDestroy would clear the popup's state.
  if (!go->GetComponent<NoInternetHUD>()) go->AddComponent<NoInternetHUD>();
  shown_ = go;
  isNoInternetActive = true;
}

void NoInternetHUD::Hide() {
  isNoInternetActive = false;
  // Released before the destroy call, so a new popup may be shown at once. This object's OnDestroy
  // then finds that shown_ no longer points to it and leaves the newer popup's state alone.
  if (shown_.get() == gameObject()) shown_.Reset();
  eng::Engine::Get().Destroy(gameObject());
}

void NoInternetHUD::OnDestroy() {
  if (shown_.get() != gameObject()) return;
  shown_.Reset();
  isNoInternetActive = false;
}

void NoInternetHUD::Update() {
  if (eng::Input::GetKeyDown(eng::Key::Escape)) Hide();
}

void NoInternetHUD::RegisterDefaultTemplate() { resources.emplace(path, &NoInternetHUD::BuildDefaultPopup); }

eng::GameObject* NoInternetHUD::BuildDefaultPopup() {
  eng::GameObject* root = eng::GameObject::Create("NoInternetPopup");
  // Lower than the 10000 of the ad overlay's canvas, so an open ad is sorted above this popup.
  root->AddComponent<eng::Canvas>()->sortingOrder = 9000;
  root->AddComponent<eng::RectTransform>()->Stretch();
  eng::GameObject* back = eng::GameObject::Create("Backdrop", root->transform());
  back->AddComponent<eng::RectTransform>()->Stretch();
  back->AddComponent<eng::Image>()->color = eng::Color(0, 0, 0, 0.6f);
  eng::GameObject* panel = eng::GameObject::Create("Panel", root->transform());
  panel->AddComponent<eng::RectTransform>()->Set(eng::Vec2(0.5f), eng::Vec2(0.5f), eng::Vec2(0), eng::Vec2(600, 360));
  panel->AddComponent<eng::Image>()->color = eng::Color(1, 1, 1, 1);
  eng::GameObject* msg = eng::GameObject::Create("Message", panel->transform());
  msg->AddComponent<eng::RectTransform>()->Set(eng::Vec2(0.5f, 0.65f), eng::Vec2(0.5f), eng::Vec2(0),
                                               eng::Vec2(540, 160));
  auto* text = msg->AddComponent<eng::Text>();
  text->text = "No internet connection";
  text->fontSize = 44;
  text->color = eng::Color(0.2f, 0.2f, 0.3f, 1);
  text->alignment = eng::TextAnchor::MiddleCenter;
  text->raycastTarget = false;
  eng::GameObject* ok = eng::GameObject::Create("OK", panel->transform());
  ok->AddComponent<eng::RectTransform>()->Set(eng::Vec2(0.5f, 0.22f), eng::Vec2(0.5f), eng::Vec2(0),
                                              eng::Vec2(240, 100));
  ok->AddComponent<eng::Image>()->color = eng::Color(0.3f, 0.75f, 0.35f, 1);
  auto* button = ok->AddComponent<eng::Button>();
  eng::GameObject* label = eng::GameObject::Create("Label", ok->transform());
  label->AddComponent<eng::RectTransform>()->Stretch();
  auto* l = label->AddComponent<eng::Text>();
  l->text = "OK";
  l->fontSize = 44;
  l->alignment = eng::TextAnchor::MiddleCenter;
  // The label lets touches through, so a press on the word still reaches the button.
  l->raycastTarget = false;
  // Added here already, so Show finds it and does not add a second one.
  auto* hud = root->AddComponent<NoInternetHUD>();
  // The click handler holds a Ref, so a click after the component is gone does nothing.
  eng::Ref<NoInternetHUD> ref(hud);
  button->onClick.Add([ref] {
    if (NoInternetHUD* h = ref.get()) h->Hide();
  });
  return root;
}
