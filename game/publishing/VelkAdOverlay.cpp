#include "game/publishing/VelkAdOverlay.h"

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureGen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/helpers/BootWidgets.h"
#include "game/publishing/VelkServices.h"

VelkAdOverlay* VelkAdOverlay::Open(bool rewarded, float seconds, std::function<void(bool)> done) {
  using eng::Color;
  using eng::Vec2;
  if (VelkAdOverlay* old = current_.get()) old->Close();
  eng::Engine& engine = eng::Engine::Get();
  eng::GameObject* root = engine.CreateObject("VelkAdOverlay");
  engine.DontDestroyOnLoad(root);
  root->SetActive(false);
  auto* canvas = root->AddComponent<eng::Canvas>();
  canvas->sortingOrder = 10000;
  canvas->referenceResolution = Vec2(720, 1280);
  canvas->matchWidthOrHeight = 0.5f;
  root->AddComponent<eng::RectTransform>()->Stretch();
  // The backdrop takes every touch, so nothing under the ad reacts. The canvas keeps to the screen's safe area; the
  // backdrop reaches past it, under a notch and the rounded corners, like a real full-screen ad.
  eng::GameObject* backdrop = widgets::FullRect("Backdrop", root->transform());
  backdrop->GetComponent<eng::RectTransform>()->sizeDelta = Vec2(800, 800);
  widgets::AddPanel(backdrop, Color(0.07f, 0.05f, 0.14f, 0.96f), 0);

  // The card of the simulated ad: what it is, a picture standing in for the video, the time left and its bar.
  eng::GameObject* card = widgets::Rect("Card", root->transform(), Vec2(0.5f), Vec2(0, 0), Vec2(560, 620));
  widgets::AddPanel(card, rewarded ? Color(0.16f, 0.42f, 0.86f) : Color(0.86f, 0.36f, 0.22f), 44);
  eng::Transform* c = card->transform();
  widgets::AddText(widgets::Rect("Title", c, Vec2(0.5f, 1), Vec2(0, -70), Vec2(520, 90)),
                   rewarded ? "Rewarded video" : "Advertisement", 54, Color(1, 1, 1))
      ->raycastTarget = false;
  eng::GameObject* disc = widgets::Rect("Picture", c, Vec2(0.5f), Vec2(0, 30), Vec2(250, 250));
  auto* discImg = disc->AddComponent<eng::Image>();
  discImg->sprite = eng::Sprite::Create(eng::textures::Disc(256));
  discImg->color = Color(1, 1, 1, 0.9f);
  discImg->raycastTarget = false;
  widgets::AddText(widgets::Rect("Play", disc->transform(), Vec2(0.5f), Vec2(8, 0), Vec2(200, 200)), ">", 150,
                   rewarded ? Color(0.16f, 0.42f, 0.86f) : Color(0.86f, 0.36f, 0.22f))
      ->raycastTarget = false;
  eng::Text* count = widgets::AddText(widgets::Rect("Countdown", c, Vec2(0.5f, 0), Vec2(0, 130), Vec2(520, 70)), "", 42,
                                      Color(1, 1, 1));
  count->raycastTarget = false;
  eng::GameObject* bar = widgets::Rect("Progress", c, Vec2(0.5f, 0), Vec2(0, 65), Vec2(440, 22));
  widgets::AddPanel(bar, Color(1, 1, 1, 0.3f), 10)->raycastTarget = false;
  eng::GameObject* fillObj = widgets::Rect("Fill", bar->transform(), Vec2(0.5f), Vec2(0), Vec2(440, 22));
  eng::Image* fill = widgets::AddPanel(fillObj, Color(1, 1, 1, 0.95f), 0);
  fill->type = eng::ImageType::Filled;
  fill->fillMethod = eng::ui::FillMethod::Horizontal;
  fill->fillAmount = 0.0f;
  fill->raycastTarget = false;

  // The close control, top right: "Skip" while a rewarded video plays (it earns nothing), "X" once allowed.
  widgets::LabelledButton close = widgets::AddButton("Close", root->transform(), Vec2(1.0f, 1.0f), Vec2(-95, -70),
                                                     Vec2(150, 84), "X", Color(1, 1, 1, 0.22f), 44);

  auto* o = root->AddComponent<VelkAdOverlay>();
  o->rewarded = rewarded;
  o->secondsLeft = seconds;
  o->totalSeconds_ = seconds;
  o->countdownText = count;
  o->closeButton = close.button;
  o->closeLabel = close.label;
  o->progressFill = fill;
  o->done_ = std::move(done);
  close.button->onClick.Add([o] { o->Close(); });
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
  if (eng::Image* fill = progressFill.get())
    fill->fillAmount = totalSeconds_ > 0 ? 1.0f - secondsLeft / totalSeconds_ : 1.0f;
  // An interstitial can be closed once its countdown is over; a rewarded video at any time (earning nothing).
  if (eng::Button* b = closeButton.get()) b->gameObject()->SetActive(rewarded || countdownDone());
  if (eng::Text* label = closeLabel.get()) label->text = countdownDone() ? "X" : "Skip";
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
