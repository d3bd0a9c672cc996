/*
 * Stands figures of up to three characters on the podium and renders them into a texture.
 * SetPedestal hands each character and its spot to PlaceFigure, which builds the figure, dresses
 * it in a skin and starts ScaleFigure, a routine that changes its size over later frames. The
 * camera component gives one texture to both the display material and its own camera, so the
 * material shows what the camera draws.
 */
#include "game/screens/ArenaPedestal.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "game/characters/Attack.h"
#include "game/characters/PlayerState.h"
#include "game/characters/PlumboRefs.h"
#include "game/characters/PlumboSkins.h"
#include "game/core/MatchServices.h"

// Each growth adds 0.1 to the starting scale up to the cap: 3 growths from 1.0 give 1.3, while 5
// would reach 1.5 and return 1.4.
float ArenaPedestal::FigureScale(int timesGrown, float localScaleX) {
  return std::min(0.1f * static_cast<float>(timesGrown) + localScaleX, kMaxFigureScale);
}

void ArenaPedestal::SetPedestal(PlayerState* first, PlayerState* second, PlayerState* third) {
  gameObject()->SetActive(true);
  firstPlacePlayer = PlaceFigure(first, firstPlace.get());
  secondPlacePlayer = PlaceFigure(second, secondPlace.get());
  thirdPlacePlayer = PlaceFigure(third, thirdPlace.get());
}

eng::GameObject* ArenaPedestal::PlaceFigure(PlayerState* who, eng::Transform* spot) {
  if (!who || !spot || !playerTemplate) return nullptr;
  const eng::Quat turned = eng::Euler(0, 180, 0);
  eng::GameObject* figure = eng::Engine::Get().Instantiate(playerTemplate, spot->position(), turned, transform());
  if (!figure) return nullptr;
  figure->SetActive(true);
  figure->SetLayerRecursively(kPodiumLayer);

  eng::GameObject* skin = nullptr;
  if (copySkin) {
    skin = copySkin(*who, figure->transform());
  } else {
    // The match manager's skin table; the authored table when there is no manager (a podium on its own).
    MatchServices* gm = MatchServices::current.get();
    // Held in a local so that the default table stays alive while skins points to it.
    std::shared_ptr<PlumboSkins> fallback = gm && gm->Skins() ? nullptr : PlumboSkins::Default();
    const PlumboSkins* skins = gm && gm->Skins() ? gm->Skins() : fallback.get();
    const eng::Prefab& tmpl = skins->TemplateOf(who->ChosenPlumbo());
    if (tmpl) skin = eng::Engine::Get().Instantiate(tmpl, figure->transform());
  }
  if (skin) {
    skin->transform()->SetLocalPosition(eng::Vec3(0));
    skin->transform()->SetLocalRotation(eng::Quat(1, 0, 0, 0));
    // The figure's own recursive call ran before the skin was attached, so the skin needs the
    // podium layer set separately.
    skin->SetLayerRecursively(kPodiumLayer);
    if (auto* refs = skin->GetComponent<PlumboRefs>())
      if (RotationalAttacker* heli = refs->helicopterAttacker.get()) heli->ToggleAttacker(false);
  }

  const float target = FigureScale(who->timesGrown, figure->transform()->localScale().x);
  StartRoutine(ScaleFigure(eng::Ref<eng::GameObject>(figure), target));
  // This is the character's own body, not the new figure's.
  if (eng::RigidBody* body = who->Body()) body->SetUseGravity(false);
  return figure;
}

// Waits two seconds, then moves the scale evenly to the target in half a second. The figure may be
// destroyed while the routine is suspended, so the reference is read again after each wait.
eng::Routine ArenaPedestal::ScaleFigure(eng::Ref<eng::GameObject> figure, float target) {
  co_await eng::WaitForSeconds{2.0f};
  eng::GameObject* g = figure.get();
  if (!g) co_return;
  const float from = g->transform()->localScale().x;
  const float duration = 0.5f;
  float elapsed = 0.0f;
  while (elapsed < duration) {
    co_await eng::NextFrame{};
    g = figure.get();
    if (!g) co_return;
    elapsed += eng::Time::deltaTime();
    // A long frame can pass the duration, so the fraction stops at 1. From 1.0 to 1.4, 0.25
    // seconds in gives 1.2.
    const float k = std::min(elapsed / duration, 1.0f);
    const float s = from + (target - from) * k;
    g->transform()->SetLocalScale(eng::Vec3(s));
  }
  g->transform()->SetLocalScale(eng::Vec3(target));
}

void ArenaPedestalCamera::Awake() {
  const int w = std::max(1, eng::Screen::width());
  const int h = std::max(1, eng::Screen::height());
  if (!texture) texture = eng::RenderTexture::Create(w, h, 16);
  if (rt) rt->SetTexture("_MainTex", texture);
  if (auto* cam = GetComponent<eng::Camera>()) cam->targetTexture = texture;
}
