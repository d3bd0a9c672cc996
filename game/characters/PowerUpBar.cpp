/*
 * Shows the time left on a character's power-up as a strip that shrinks toward its left end.
 * BuildPowerUpBar assembles an inactive holder with a frame and a fill sprite and hands both to
 * the controller; activating the holder is left to the caller. ActivatePowerBarController then
 * sets the colour and restarts the clock, Update advances the clock and rescales the fill, and
 * LateUpdate places the strip over the head relative to the main camera.
 */
#include "game/characters/PowerUpBar.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureGen.h"
#include "game/characters/PlayerState.h"

namespace {

constexpr float kBarWidth = 1.6f;
constexpr float kBarHeight = 0.3f;
constexpr float kBorder = 0.06f;

// Sizes are in world units and the pivot is a fraction of the sprite. The fill's 1.6 by 0.3 units
// give a 160 by 30 pixel texture with a corner radius of 13 (0.45 of the height, cut to a whole
// number).
std::shared_ptr<eng::Sprite> BarSprite(float width, float height, eng::Vec2 pivot) {
  constexpr float kPixelsPerUnit = 100.0f;
  auto tex =
      eng::textures::RoundedRect(static_cast<int>(width * kPixelsPerUnit), static_cast<int>(height * kPixelsPerUnit),
                                 static_cast<int>(height * kPixelsPerUnit * 0.45f));
  auto s = eng::Sprite::Create(tex, kPixelsPerUnit);
  s->pivot = pivot;
  return s;
}

}  // namespace

eng::Color PowerUpBarController::ColourOf(PowerUpType type) {
  switch (type) {
    case PowerUpType::Helicopter:
      return eng::Color(1.0f, 0.0f, 0.0f, 1.0f);
    case PowerUpType::FastWurst:
      return eng::Color(1.0f, 0.92f, 0.016f, 1.0f);
    case PowerUpType::IronWeeny:
      return eng::Color(0.5f, 0.5f, 0.5f, 1.0f);
  }
  return eng::Color(1, 1, 1, 1);
}

void PowerUpBarController::ActivatePowerBarController(PlayerState* state, PowerUpType powerUpType, float d) {
  SetVisualsByType(powerUpType);
  playerState.Reset(state);
  // Restarting from zero replaces whatever time an earlier run had left; AddDuration is the way to
  // extend a running bar.
  currentDuration = 0.0f;
  duration = d;
  isActivated = true;
}

void PowerUpBarController::SetVisualsByType(PowerUpType powerUpType) {
  if (eng::SpriteRenderer* f = fill.get()) f->color = ColourOf(powerUpType);
}

float PowerUpBarController::FillAmount() const {
  // Avoids dividing by zero before the first activation. With a duration of 6 and 1.5 elapsed the
  // result is 0.75; the clamp covers the last step, where the elapsed time can pass the duration.
  if (duration <= 0.0f) return 0.0f;
  return std::clamp(1.0f - currentDuration / duration, 0.0f, 1.0f);
}

void PowerUpBarController::Update() {
  // Done before the early return, so the frame is still switched off once the time has run out.
  if (eng::SpriteRenderer* f = frame.get()) f->SetEnabled(IsActivated());
  if (!isActivated || !(duration > currentDuration)) return;
  currentDuration += eng::Time::deltaTime();
  if (eng::SpriteRenderer* f = fill.get()) f->transform()->SetLocalScale(eng::Vec3(FillAmount(), 1.0f, 1.0f));
}

void PowerUpBarController::LateUpdate() {
  // The sprites face the camera; the bar's left end is placed half its width to the camera's left of the head,
  // so the bar stays centred whatever way the camera looks.
  eng::Camera* cam = eng::Camera::main();
  eng::Transform* parent = transform()->parent();
  if (!cam || !parent) return;
  const eng::Vec3 right = cam->transform()->right();
  // The anchor is scaled, then rotated, then moved: with a parent scale of 1.5 an anchor height of
  // 2 lies 3 units above the parent's origin.
  const eng::Vec3 head = parent->position() + parent->rotation() * (anchor * parent->lossyScale());
  transform()->SetPosition(head - right * halfWidth * parent->lossyScale().x);
  // The fill a hair nearer the camera than its frame, so it is always drawn over it.
  if (eng::SpriteRenderer* f = fill.get())
    f->transform()->SetPosition(transform()->position() - cam->transform()->forward() * 0.02f);
}

eng::GameObject* BuildPowerUpBar(eng::Transform* parent, float height) {
  eng::GameObject* holder = eng::GameObject::Create("PowerUpBar", parent);
  holder->transform()->SetLocalPosition(eng::Vec3(0, height, 0));
  auto* bar = holder->AddComponent<PowerUpBarController>();
  bar->halfWidth = kBarWidth * 0.5f;
  bar->anchor = eng::Vec3(0, height, 0);

  // A dark frame a little larger than the fill, then the fill drawn over it.
  eng::GameObject* back = eng::GameObject::Create("Back", holder->transform());
  auto* backR = back->AddComponent<eng::SpriteRenderer>();
  // The pivot lies one border width in from the frame's left edge (0.06 / 1.72, about 0.035).
  // Frame and fill can therefore share one origin and leave an equal margin all round.
  backR->sprite = BarSprite(kBarWidth + 2 * kBorder, kBarHeight + 2 * kBorder,
                            eng::Vec2(kBorder / (kBarWidth + 2 * kBorder), 0.5f));
  backR->billboard = true;
  backR->color = eng::Color(0.08f, 0.08f, 0.12f, 0.85f);
  backR->SetSharedMaterial(eng::Material::Create("Sprite"));

  eng::GameObject* fillObj = eng::GameObject::Create("Fill", holder->transform());
  fillObj->transform()->SetLocalPosition(eng::Vec3(0, 0, 0));
  auto* fillR = fillObj->AddComponent<eng::SpriteRenderer>();
  fillR->sprite = BarSprite(kBarWidth, kBarHeight, eng::Vec2(0.0f, 0.5f));
  fillR->billboard = true;
  fillR->SetSharedMaterial(eng::Material::Create("Sprite"));
  bar->fill.Reset(fillR);
  bar->frame.Reset(backR);
  holder->SetActive(false);
  return holder;
}
