#include "game/publishing/VelkAdOverlay.h"

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/publishing/VelkServices.h"

namespace {

eng::GameObject* Box(const char* name, eng::Transform* parent, eng::Vec2 anchor, eng::Vec2 pos, eng::Vec2 size) {
  eng::GameObject* g = eng::GameObject::Create(name, parent);
  g->AddComponent<eng::RectTransform>()->Set(anchor, eng::Vec2(0.5f), pos, size);
  return g;
}

eng::Text* Label(eng::GameObject* g, const std::string& s, float size) {
  auto* t = g->AddComponent<eng::Text>();
  t->text = s;
  t->fontSize = size;
  t->color = eng::Color(1, 1, 1, 1);
  t->alignment = eng::TextAnchor::MiddleCenter;
  t->raycastTarget = false;
  return t;
}

}  // namespace

VelkAdOverlay* VelkAdOverlay::Open(bool rewarded, float seconds, std::function<void(bool)> done) {
  if (VelkAdOverlay* old = current_.get()) old->Close();
  eng::Engine& engine = eng::Engine::Get();
  eng::GameObject* root = engine.CreateObject("VelkAdOverlay");
  engine.DontDestroyOnLoad(root);
  root->SetActive(false);
  auto* canvas = root->AddComponent<eng::Canvas>();
  canvas->sortingOrder = 10000;
  root->AddComponent<eng::RectTransform>()->Stretch();
  // The backdrop takes every touch, so nothing under the ad reacts.
  eng::GameObject* back = eng::GameObject::Create("Backdrop", root->transform());
  back->AddComponent<eng::RectTransform>()->Stretch();
  back->AddComponent<eng::Image>()->color = eng::Color(0.08f, 0.06f, 0.16f, 0.94f);
  Label(Box("Title", root->transform(), eng::Vec2(0.5f, 0.6f), eng::Vec2(0), eng::Vec2(640, 120)),
        rewarded ? "Rewarded video" : "Advertisement", 64);
  eng::Text* count =
      Label(Box("Countdown", root->transform(), eng::Vec2(0.5f, 0.5f), eng::Vec2(0), eng::Vec2(640, 100)), "", 44);
  eng::GameObject* closeGo =
      Box("Close", root->transform(), eng::Vec2(1.0f, 1.0f), eng::Vec2(-70, -70), eng::Vec2(100, 100));
  closeGo->AddComponent<eng::Image>()->color = eng::Color(1, 1, 1, 0.25f);
  auto* button = closeGo->AddComponent<eng::Button>();
  Label(Box("X", closeGo->transform(), eng::Vec2(0.5f), eng::Vec2(0), eng::Vec2(100, 100)), "X", 56);

  auto* o = root->AddComponent<VelkAdOverlay>();
  o->rewarded = rewarded;
  o->secondsLeft = seconds;
  o->countdownText = count;
  o->closeButton = button;
  o->done_ = std::move(done);
  button->onClick.Add([o] { o->Close(); });
  current_ = o;
  root->SetActive(true);
  o->Refresh();
  return o;
}

VelkAdOverlay* VelkAdOverlay::Current() { return current_.get(); }

void VelkAdOverlay::Install() {
  VelkMgr::overlayOpener = [](bool rewarded, float seconds, std::function<void(bool)> done) {
    Open(rewarded, seconds, std::move(done));
  };
  VelkMgr::overlayBack = [] {
    if (VelkAdOverlay* o = Current()) o->BackPressed();
  };
}

void VelkAdOverlay::BackPressed() {
  // Like the close control once the ad may be closed; before that the key is kept and does nothing.
  if (countdownDone()) Close();
}

void VelkAdOverlay::OnApplicationFocus(bool focused) { paused_ = !focused; }

void VelkAdOverlay::Update() {
  if (closed_) return;
  // The services take the key while the ad shows, whether or not a screen asks them this frame.
  if (eng::Input::Instance() && eng::Input::GetKeyDown(eng::Key::Escape)) VelkMgr::Instance().OnBackPressed();
  if (closed_) return;
  // The video stands still while the program is in the background.
  if (paused_) return;
  const float dt = eng::Time::unscaledDeltaTime();
  if (secondsLeft > 0) {
    secondsLeft = std::max(0.0f, secondsLeft - dt);
  } else {
    linger_ -= dt;
    if (linger_ <= 0) Close();
  }
  if (!closed_) Refresh();
}

void VelkAdOverlay::Refresh() {
  if (eng::Text* t = countdownText.get()) {
    const int whole = static_cast<int>(std::ceil(secondsLeft));
    if (whole > 0)
      t->text = (rewarded ? "Reward in " : "Closes in ") + std::to_string(whole);
    else
      t->text = rewarded ? "Reward earned" : "Tap X to continue";
  }
  // An interstitial can be closed once its countdown is over; a rewarded video at any time (earning nothing).
  if (eng::Button* b = closeButton.get()) b->gameObject()->SetActive(rewarded || countdownDone());
}

void VelkAdOverlay::Close() {
  if (closed_) return;
  closed_ = true;
  if (current_.get() == this) current_.Reset();
  auto done = std::move(done_);
  done_ = nullptr;
  eng::Destroy(gameObject());
  if (done) done(countdownDone());
}

void VelkAdOverlay::OnDestroy() {
  // The overlay outlives scene loads, so only the engine going away destroys it unclosed; the services go with it.
  closed_ = true;
  if (current_.get() == this) current_.Reset();
}
