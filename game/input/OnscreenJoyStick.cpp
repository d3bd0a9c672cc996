#include "game/input/OnscreenJoyStick.h"

#include <glm/geometric.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/TextureGen.h"
#include "engine/ui/EventSystem.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/helpers/HudEffects.h"
#include "game/input/KeyboardControllerStick.h"

void OnscreenJoyStick::Start() {
  if (setUp_) return;
  setUp_ = true;
  if (GameLogic::gameData) {
    const DebugData& data = *GameLogic::gameData;
    if (!data.DebugBoolSettings()["JoystickVisibility"])
      for (eng::Image* img : gameObject()->GetComponentsInChildren<eng::Image>(true))
        img->color = eng::Color(0, 0, 0, 0);
    movable = data.DebugBoolSettings()["MovableJoystick"];
    const float size = data.DebugFloatSettings()["JoyStickSize"];
    if (eng::RectTransform* vis = joystickTrans.get()) vis->transform()->SetLocalScale(eng::Vec3(size, size, size));
    sensitivity_ = data.DebugFloatSettings()["JoystickSensitivity"];
    magnitudeDivisor_ = data.DebugFloatSettings()["JoystickMagnitude"];
  }
  if (UITouchTracker* tracker = touchTracker.get()) {
    dragSub_ = tracker->TouchPosition.Subscribe([this](eng::Vec2 p) { Drag(p); });
    upSub_ = tracker->TouchUp.Subscribe([this](eng::Vec2 p) { Release(p); });
    downSub_ = tracker->TouchDown.Subscribe([this](eng::Vec2 p) { TouchDown(p); });
  }
}

void OnscreenJoyStick::OnDisable() {
  // A finger lifted while the joystick was hidden must not leave it deflected when it shows again.
  isTouching = false;
  tapLocation = eng::Vec2(0, 0);
  if (eng::Image* knob = Knob.get()) knob->rectTransform()->anchoredPosition = eng::Vec2(0, 0);
}

bool OnscreenJoyStick::PointerOverInterface(eng::Vec2 p) {
  eng::EventSystem* es = eng::EventSystem::current();
  return es && es->AnyRaycastHit(p);
}

void OnscreenJoyStick::Update() {
  if (!eng::Input::Instance()) return;
  const bool hasTouch = eng::Input::touchCount() > 0;
  eng::Vec2 pointer = eng::Input::mousePosition();
  bool began = eng::Input::GetMouseButtonDown(0);
  bool held = eng::Input::GetMouseButton(0);
  bool ended = eng::Input::GetMouseButtonUp(0);
  if (hasTouch) {
    // The first touch is the primary pointer (the mouse arrives as finger 0 on the desktop).
    const eng::Touch t = eng::Input::GetTouch(0);
    pointer = t.position;
    began = t.phase == eng::TouchPhase::Began;
    ended = t.phase == eng::TouchPhase::Ended || t.phase == eng::TouchPhase::Canceled;
    held = !ended;
  }
  if (began && !PointerOverInterface(pointer)) {
    TouchDown(pointer);
    if (movable)
      if (auto* rt = gameObject()->GetComponent<eng::RectTransform>()) rt->SetScreenPosition(pointer);
  }
  if (held && !PointerOverInterface(pointer)) Drag(pointer);
  // Released even when the press began on an interface element (the locomotion attacks on every release).
  if (ended) Release(pointer);
}

void OnscreenJoyStick::TapScreen(const eng::PointerEventData& eventData) { Tap.Raise(eventData.position); }

void OnscreenJoyStick::TapInput(const eng::PointerEventData& eventData) { Tap.Raise(eventData.position); }

void OnscreenJoyStick::TouchDown(eng::Vec2 p) {
  isTouching = true;
  tapLocation = p;
  const float now = eng::Time::time();
  if (now - tapDelta < kDoubleTapSeconds && DoubleTapped) DoubleTapped();
  tapDelta = now;
  GameEvents::Publish(GameEvents::PlayerInput::Touch{});
  Tap.Raise(tapLocation);
}

void OnscreenJoyStick::Drag(eng::Vec2 p) {
  eng::Vec2 n(0, 0);
  eng::Vec2 baseSize(0, 0);
  if (eng::RectTransform* rt = rectTrans.get()) {
    const eng::Rect r = rt->rect();
    baseSize = eng::Vec2(r.width, r.height);
    eng::Vec2 local;
    if (r.width > 0 && r.height > 0 && eng::ScreenPointToLocalPointInRectangle(*rt, p, nullptr, local))
      n = eng::Vec2(local.x / r.width, local.y / r.height);
  }
  eng::Vec2 d = n;
  const float len = glm::length(d);
  if (len > maxMagnitude && len > 0) d *= maxMagnitude / len;
  if (eng::Image* knob = Knob.get()) knob->rectTransform()->anchoredPosition = d * baseSize;
  if (glm::length(p - tapLocation) < sensitivity_) return;
  const float nLen = glm::length(n);
  const eng::Vec2 direction = nLen > 0 ? n / nLen : eng::Vec2(0, 0);
  const float percent = magnitudeDivisor_ != 0 ? glm::length(d) / magnitudeDivisor_ : 0.0f;
  GameEvents::Publish(GameEvents::PlayerInput::Drag{});
  JoyStickMoved.Raise(direction, percent);
}

void OnscreenJoyStick::Release(eng::Vec2) {
  isTouching = false;
  tapLocation = eng::Vec2(0, 0);
  if (eng::Image* knob = Knob.get()) knob->rectTransform()->anchoredPosition = eng::Vec2(0, 0);
  GameEvents::Publish(GameEvents::PlayerInput::Release{});
  ReleaseTap.Raise();
}

namespace {

eng::Image* JoystickPicture(eng::GameObject* g, std::shared_ptr<eng::Texture> tex, const eng::Color& c) {
  auto* img = g->AddComponent<eng::Image>();
  img->sprite = eng::Sprite::Create(std::move(tex));
  img->color = c;
  // The joystick reads the pointer itself; its pictures must not hide the pointer from it.
  img->raycastTarget = false;
  return img;
}

}  // namespace

eng::GameObject* BuildJoystick(eng::Transform* canvas) {
  const float base = 260.0f;
  eng::GameObject* root = eng::GameObject::Create("JoyStick", canvas);
  auto* rootRt = root->AddComponent<eng::RectTransform>();
  rootRt->Set(eng::Vec2(0.5f, 0.0f), eng::Vec2(0.5f), eng::Vec2(0, 300), eng::Vec2(base, base));
  root->AddComponent<UITouchTracker>();
  // Bottom left in landscape windows, which are only about 720 canvas units tall.
  auto* place = root->AddComponent<ResponsivePlacement>();
  place->portrait = {eng::Vec2(0.5f, 0.0f), eng::Vec2(0, 300), 1.0f};
  place->landscape = {eng::Vec2(0.0f, 0.0f), eng::Vec2(240, 190), 1.0f};
  // The same share of the screen's short side in either orientation and on any aspect ratio (a 720-pixel short
  // side shows it at its design size).
  place->designSize = base;
  place->shortSideShare = base / 720.0f;
  place->Apply();

  // Light and see-through, so the stage shows through it: a faint disc inside a thin white rim, smaller than the
  // touch area (the knob still travels 0.4 touch-area sizes, which puts its centre on the rim).
  eng::GameObject* visual = eng::GameObject::Create("Visual", root->transform());
  auto* visRt = visual->AddComponent<eng::RectTransform>();
  visRt->Set(eng::Vec2(0.5f), eng::Vec2(0.5f), eng::Vec2(0), eng::Vec2(base * 0.8f, base * 0.8f));
  eng::GameObject* fill = eng::GameObject::Create("BaseFill", visual->transform());
  fill->AddComponent<eng::RectTransform>()->Stretch();
  JoystickPicture(fill, eng::textures::SoftDisc(256, 0.25f), eng::Color(1, 1, 1, 0.14f));
  eng::GameObject* ring = eng::GameObject::Create("BaseRing", visual->transform());
  ring->AddComponent<eng::RectTransform>()->Stretch();
  JoystickPicture(ring, eng::textures::Disc(256, 7), eng::Color(1, 1, 1, 0.55f));

  // The knob object is what moves; its own picture is only a hit-free holder, so that the soft shadow can sit
  // under the face instead of being drawn over it.
  const float knobSize = 96.0f;
  eng::GameObject* knobObj = eng::GameObject::Create("Knob", visual->transform());
  knobObj->AddComponent<eng::RectTransform>()->Set(eng::Vec2(0.5f), eng::Vec2(0.5f), eng::Vec2(0),
                                                   eng::Vec2(knobSize, knobSize));
  eng::Image* knob = JoystickPicture(knobObj, eng::textures::Disc(128), eng::Color(1, 1, 1, 0));
  eng::GameObject* knobShadow = eng::GameObject::Create("KnobShadow", knobObj->transform());
  knobShadow->AddComponent<eng::RectTransform>()->Set(eng::Vec2(0.5f), eng::Vec2(0.5f), eng::Vec2(0, -5),
                                                      eng::Vec2(knobSize + 10, knobSize + 10));
  JoystickPicture(knobShadow, eng::textures::SoftDisc(128, 0.6f), eng::Color(0.1f, 0.05f, 0.25f, 0.25f));
  eng::GameObject* face = eng::GameObject::Create("KnobFace", knobObj->transform());
  face->AddComponent<eng::RectTransform>()->Stretch();
  // The game's accent pink, a little see-through.
  JoystickPicture(face, eng::textures::Disc(128), eng::Color(1.0f, 0.373f, 0.635f, 0.9f));
  eng::GameObject* shine = eng::GameObject::Create("KnobShine", knobObj->transform());
  shine->AddComponent<eng::RectTransform>()->Set(eng::Vec2(0.5f), eng::Vec2(0.5f), eng::Vec2(-14, 16),
                                                 eng::Vec2(36, 24));
  JoystickPicture(shine, eng::textures::SoftDisc(64, 0.3f), eng::Color(1, 1, 1, 0.6f));

  auto* stick = root->AddComponent<OnscreenJoyStick>();
  stick->touchTracker = root->GetComponent<UITouchTracker>();
  stick->Knob = knob;
  stick->rectTrans = rootRt;
  stick->joystickTrans = visRt;
  // The arrow keys, W A S D and a game controller steer through the same joystick, shown and hidden with it.
  root->AddComponent<KeyboardControllerStick>()->joystick = stick;
  // First under the canvas, so the match display's overlays (pause, results) are drawn over it.
  root->transform()->SetSiblingIndex(0);
  root->SetActive(false);
  return root;
}
