/*
 * Runs a timed revive offer and builds its interface. SetUp stores the callbacks, Show activates
 * the object and starts the countdown as a frame-by-frame routine, and Hide undoes both. The offer
 * ends by a button, by the countdown running out or by the back key, and the last two share the
 * same end action. SetUp has to come before Show, because Show hands the end action to the routine
 * at that moment.
 */
#include "game/screens/ReviveView.h"

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureGen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/helpers/BootWidgets.h"
#include "game/publishing/VelkWrapper.h"

// The listeners are added to those already there. Hide clears them, so each SetUp that follows a
// Hide starts with empty lists, and a view shown again after Hide needs a new SetUp.
void ReviveView::SetUp(std::function<void()> onContinuePressed, std::function<void()> onReviveButton,
                       std::function<void()> countdownEnd, std::function<void()> reviveCounterTimeout) {
  if (eng::Button* b = continueBtn.get()) b->onClick.Add(std::move(onContinuePressed));
  if (eng::Button* b = reviveBtn.get()) b->onClick.Add(std::move(onReviveButton));
  onCountdownEnd = std::move(countdownEnd);
  onReviveCounterTimeout = std::move(reviveCounterTimeout);
}

void ReviveView::Show() {
  gameObject()->SetActive(true);
  // The routine gets its own copy of the end action, so changing onCountdownEnd later doesn't
  // affect a countdown already running.
  countdownRoutine = StartRoutine(StartCountdown(onCountdownEnd));
}

void ReviveView::Hide() {
  gameObject()->SetActive(false);
  if (eng::Button* b = continueBtn.get()) b->onClick.Clear();
  if (eng::Button* b = reviveBtn.get()) b->onClick.Clear();
  // The wait after zero belongs to the same routine, so hiding during it also cancels the end
  // action.
  if (countdownRoutine.running()) StopRoutine(countdownRoutine);
}

bool ReviveView::Shown() const { return gameObject()->activeInHierarchy(); }

eng::Routine ReviveView::StartCountdown(std::function<void()> act) {
  float remaining = countDownTime;
  // Rounds up, so the label shows 5 for 4.2 seconds left and reaches 0 only when the time is used
  // up.
  auto whole = [](float v) { return std::to_string(static_cast<int>(std::ceil(v))); };
  if (eng::Text* t = countdownLbl.get()) t->text = whole(countDownTime);
  if (eng::Image* fill = countdownMainFill.get()) fill->fillAmount = 1.0f;
  while (remaining > 0.0f) {
    co_await eng::NextFrame{};
    remaining -= eng::Time::deltaTime();
    // The last frame usually overshoots; -0.01 would become a negative fill without this clamp.
    const float left = std::max(0.0f, remaining);
    if (eng::Image* fill = countdownMainFill.get()) fill->fillAmount = countDownTime > 0 ? left / countDownTime : 0;
    if (eng::Text* t = countdownLbl.get()) t->text = whole(left);
  }
  // The timeout callback runs before the short wait and the end action after it, so the label can
  // show 0 for a moment before the offer ends.
  if (onReviveCounterTimeout) onReviveCounterTimeout();
  if (eng::Text* t = countdownLbl.get()) t->text = whole(0.0f);
  // This wait counts frames, not seconds: about a quarter of a second at 60 frames per second.
  for (int i = 0; i < 15; ++i) co_await eng::NextFrame{};
  if (act) act();
}

void ReviveView::HandleBackPressed() {
  if (!Shown()) return;
  // The services come first: an ad on screen keeps the key.
  if (VelkWrapper::Exists() && VelkWrapper::Instance()->HandleBackButton()) return;
  // Deactivating stops the countdown as well; the action may end the match, so it runs last.
  std::function<void()> act = onCountdownEnd;
  gameObject()->SetActive(false);
  if (act) act();
}

void ReviveView::Update() {
  if (eng::Input::Instance() && eng::Input::GetKeyDown(eng::Key::Escape)) HandleBackPressed();
}

// The view sits on the full-screen root, so switching that one object shows or hides the backdrop
// and the card together.
ReviveView* BuildReviveView(eng::Transform* canvas) {
  using eng::Color;
  using eng::Vec2;
  eng::GameObject* root = widgets::FullRect("ReviveView", canvas);
  // A dim backdrop that takes the touches meant for the match under it.
  widgets::AddPanel(root, Color(0.05f, 0.04f, 0.12f, 0.6f), 0);
  auto* view = root->AddComponent<ReviveView>();

  eng::GameObject* card = widgets::Rect("Card", root->transform(), Vec2(0.5f), Vec2(0, 0), Vec2(580, 650));
  widgets::AddPanel(card, Color(1, 1, 1, 0.97f), 48);
  eng::Transform* c = card->transform();
  widgets::AddText(widgets::Rect("Title", c, Vec2(0.5f, 1), Vec2(0, -62), Vec2(540, 90)), "Second chance?", 58,
                   Color(0.18f, 0.15f, 0.32f));
  widgets::AddText(widgets::Rect("Hint", c, Vec2(0.5f, 1), Vec2(0, -122), Vec2(540, 44)),
                   "Watch a video to play on as you were", 30, Color(0.35f, 0.33f, 0.45f));

  // The countdown: a ring that empties clockwise around the number.
  eng::GameObject* ring = widgets::Rect("CountdownRing", c, Vec2(0.5f), Vec2(0, 55), Vec2(220, 220));
  auto* track = ring->AddComponent<eng::Image>();
  track->sprite = eng::Sprite::Create(eng::textures::Disc(256, 30));
  track->color = Color(0.88f, 0.87f, 0.93f);
  track->raycastTarget = false;
  // The fill has the same size and disc as the track and is drawn over it, so the pale track
  // appears wherever the fill has gone.
  eng::GameObject* fillObj = widgets::Rect("CountdownFill", ring->transform(), Vec2(0.5f), Vec2(0), Vec2(220, 220));
  auto* fill = fillObj->AddComponent<eng::Image>();
  fill->sprite = eng::Sprite::Create(eng::textures::Disc(256, 30));
  fill->color = Color(1.0f, 0.55f, 0.15f);
  fill->type = eng::ImageType::Filled;
  fill->fillMethod = eng::ui::FillMethod::Radial360;
  fill->fillOrigin = 2;
  fill->fillClockwise = true;
  fill->raycastTarget = false;
  view->countdownMainFill = fill;
  eng::GameObject* num = widgets::Rect("CountdownLbl", ring->transform(), Vec2(0.5f), Vec2(0), Vec2(180, 140));
  view->countdownLbl = widgets::AddText(num, "", 100, Color(0.18f, 0.15f, 0.32f));

  widgets::LabelledButton revive = widgets::AddButton("ReviveBtn", c, Vec2(0.5f, 0), Vec2(0, 175), Vec2(440, 110),
                                                      "Revive", Color(0.2f, 0.72f, 0.32f), 56);
  view->reviveBtn = revive.button;
  widgets::LabelledButton decline = widgets::AddButton("NoThanksBtn", c, Vec2(0.5f, 0), Vec2(0, 62), Vec2(300, 74),
                                                       "No thanks", Color(0.55f, 0.53f, 0.64f), 36);
  view->continueBtn = decline.button;
  // The offer stays hidden until Show activates it.
  root->SetActive(false);
  return view;
}
