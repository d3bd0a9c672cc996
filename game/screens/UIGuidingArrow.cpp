/*
 * Steers one pointer on the match display towards its target. GuidingArrowTemplate builds the
 * object and Init binds target, colour and cameras; until then RefreshGuidingArrow and LateUpdate
 * return without doing anything. Two separate switches decide what shows: RefreshGuidingArrow
 * turns the whole object on or off by ranking, while LateUpdate enables or disables its images by
 * whether the target is off screen. Each LateUpdate casts a ray for the point the camera looks at,
 * lets Place compute turn, position and scale from it without changing any state, then applies the
 * result. The turn is also shown by picking one of a shared set of pre-turned pictures.
 */
#include "game/screens/UIGuidingArrow.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimPose.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Device.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "game/characters/PlayerState.h"
#include "game/core/CameraSample.h"

namespace {

/// Pictures of the arrow turned in steps of 360 / kTurns degrees (the interface draws rectangles upright, so the
/// turn is baked into the picture).
constexpr int kTurns = 32;
constexpr int kArrowPixels = 64;

/// An arrow pointing up (+y on screen) turned by `degrees` counter-clockwise: a rounded chevron head with a
/// soft white rim, so it reads on any floor colour once tinted.
std::shared_ptr<eng::Texture> ArrowPicture(float degrees) {
  const int n = kArrowPixels;
  // Zero-filled, so pixels outside the arrow stay fully transparent.
  std::vector<uint8_t> px(static_cast<size_t>(n * n * 4), 0);
  const float a = glm::radians(degrees);
  const float c = std::cos(a), s = std::sin(a);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Back into the unturned picture, centred, y up.
      const float fx = (x + 0.5f) / n * 2.0f - 1.0f, fy = (y + 0.5f) / n * 2.0f - 1.0f;
      // Turning the pixel back by the angle leaves no holes, as each output pixel is tested once.
      // At 90 degrees the left edge (-1, 0) maps to (0, 1), so the tip points left.
      const float ux = c * fx + s * fy, uy = -s * fx + c * fy;
      // A triangle: tip at (0, 0.85), base from (-0.7, -0.55) to (0.7, -0.55), with a notch at the base.
      const float halfWidth = (0.85f - uy) / 1.4f * 0.7f;
      // halfWidth falls linearly from 0.7 at the base to 0 at the tip; halfway up, at uy = 0.15,
      // it is 0.35.
      const bool insideTri = uy <= 0.85f && uy >= -0.55f && std::abs(ux) <= halfWidth;
      // The notch is deepest in the middle, reaching uy = -0.235 at ux = 0, and closes at the base
      // corners.
      const bool notch = uy < -0.55f + (0.7f - std::abs(ux)) * 0.45f && uy >= -0.55f;
      // Distance to the nearest triangle side, the slanted ones measured horizontally. The notch
      // is not counted, so its deep middle gets no bright rim.
      const float edge = std::min({0.85f - uy, halfWidth - std::abs(ux), uy + 0.55f});
      uint8_t* p = &px[static_cast<size_t>((y * n + x) * 4)];
      if (insideTri && !notch) {
        const bool rim = edge < 0.12f;
        const uint8_t v = rim ? 255 : 235;
        p[0] = v;
        p[1] = v;
        p[2] = v;
        p[3] = 255;
      }
    }
  return eng::Texture::FromPixels(n, n, std::move(px));
}

const std::vector<std::shared_ptr<eng::Sprite>>& ArrowSprites() {
  // Built once, on the first call, and shared by all pointers. Entry i is turned by i * 11.25
  // degrees, an order LateUpdate relies on when it computes an index.
  static const std::vector<std::shared_ptr<eng::Sprite>> sprites = [] {
    std::vector<std::shared_ptr<eng::Sprite>> out;
    for (int i = 0; i < kTurns; ++i) out.push_back(eng::Sprite::Create(ArrowPicture(360.0f * i / kTurns)));
    return out;
  }();
  return sprites;
}

}  // namespace

void UIGuidingArrow::Init(eng::Transform* tar, const eng::Color& col, eng::Camera* uiCam, eng::Camera* mainCam) {
  uiCamera.Reset(uiCam);
  mainCamera.Reset(mainCam);
  if (eng::Device::model().find("iPhone") != std::string::npos) {
    const float w = static_cast<float>(eng::Device::screenWidth()), h = static_cast<float>(eng::Device::screenHeight());
    // A 1125 x 2436 screen gives 0.46 and counts; 750 x 1334 gives 0.56 and does not.
    isIphoneX = h > 0 && w / h <= 0.5f;
  }
  // Emptied first, so a repeated Init does not list the same images twice.
  pointerImages.clear();
  for (eng::Image* img : gameObject()->GetComponentsInChildren<eng::Image>(true)) pointerImages.emplace_back(img);
  SetImages(false);
  if (eng::Image* img = arrowImg.get()) img->color = col;
  target.Reset(tar);
  gameObject()->SetName("inactive");
}

void UIGuidingArrow::RefreshGuidingArrow(std::vector<PlayerState*> sortedPlayers) {
  eng::Transform* t = target.get();
  if (!t) return;
  // Players are matched to the target by object name, so names must be unique within a match. A
  // miss switches the pointer off and the search goes on; a later hit switches it on again and
  // returns. Missing or null places are skipped, so an empty list leaves the pointer as it was.
  for (int i = 2; i >= 0; --i) {
    if (static_cast<size_t>(i) >= sortedPlayers.size() || !sortedPlayers[static_cast<size_t>(i)]) continue;
    if (sortedPlayers[static_cast<size_t>(i)]->gameObject()->name() == t->gameObject()->name()) {
      gameObject()->SetActive(true);
      eng::log::Warn("show: {}", t->gameObject()->name());
      gameObject()->SetName(t->gameObject()->name());
      return;
    }
    gameObject()->SetActive(false);
    gameObject()->SetName("inactive");
  }
}

bool UIGuidingArrow::ImagesShown() const {
  for (const auto& img : pointerImages)
    if (img && img->enabled()) return true;
  return false;
}

void UIGuidingArrow::SetImages(bool on) {
  for (const auto& img : pointerImages)
    if (eng::Image* i = img.get()) i->SetEnabled(on);
}

eng::Vec3 UIGuidingArrow::InFrontOfCamera(const eng::Vec3& p, const eng::Vec3& c, const eng::Vec3& f) {
  const eng::Vec3 v = p - c;
  const float len = glm::length(v);
  if (len <= 1e-6f) return p;
  if (glm::dot(f, v / len) > 0.0f) return p;
  // Needs a unit-length f. The sideways offset is kept, and the part along f is overshot by one
  // percent: a target 10 units behind ends up 0.1 in front, where it can be projected.
  return c + v - f * glm::dot(f, v) * 1.01f;
}

UIGuidingArrow::Placement UIGuidingArrow::Place(const eng::Vec3& s, const eng::Vec3& targetPos, const eng::Camera& cam,
                                                float width, float height) const {
  Placement out;
  const eng::Transform* ct = cam.transform();
  const eng::Vec3 forward = ct->forward();  // read once for both uses
  const eng::Vec3 p = InFrontOfCamera(targetPos, ct->position(), forward);
  eng::Vec3 d = p - s;
  // A target right on the sample point has no direction, and normalizing a zero vector would give
  // NaN, so world +z stands in.
  d = glm::length(d) > 1e-6f ? glm::normalize(d) : eng::Vec3(0, 0, 1);
  out.angle = eng::SignedAngle(d, forward, eng::Vec3(0, 1, 0));
  const eng::Vec3 q = cam.WorldToScreenPoint(p);
  out.depth = q.z;
  // The border strip counts as off screen too: with a border of 30, a target at x = 25 still gets
  // a pointer.
  out.offScreen = q.x <= borderSize || q.y <= borderSize || q.x >= width - borderSize || q.y >= height - borderSize;
  if (!out.offScreen) {
    out.screen = eng::Vec2(q.x, q.y);
    return out;
  }
  float x = q.x, y = q.y;
  if (x <= borderSize) x = borderSize;
  if (x >= width - borderSize) x = width - borderSize;
  if (y <= borderSize) y = borderSize;
  // The larger top margin affects only where the pointer stops, not the off-screen test above. At
  // height 2436 it stops at 2336 instead of 2406.
  const float top = isIphoneX ? iPhoneXTopBorderSize : borderSize;
  if (y >= height - top) y = height - top;
  out.screen = eng::Vec2(x, y);
  // Scale runs linearly from maxPointerSize to minPointerSize: with the defaults, distance 20
  // gives 0.775, and 40 or more gives 0.55. A zero maxResizeDistance gives the smallest size
  // instead of a division by zero.
  const float t = maxResizeDistance > 0 ? std::clamp(glm::distance(s, p) / maxResizeDistance, 0.0f, 1.0f) : 1.0f;
  out.scale = maxPointerSize + (minPointerSize - maxPointerSize) * t;
  return out;
}

void UIGuidingArrow::LateUpdate() {
  eng::Transform* t = target.get();
  eng::Camera* cam = mainCamera.get();
  if (!t || !cam) return;
  // Every arrow asks the same question each frame: the ray is cast once.
  const eng::Vec3 sample = CameraSample::Forward(*cam, kSampleDistance, 1u << kSampleLayer).value_or(eng::Vec3(0));
  // pixelWidth() and pixelHeight(), from one read of the pixel rectangle.
  const eng::Rect px = cam->pixelRect();
  const Placement pl = Place(sample, t->position(), *cam, static_cast<float>(static_cast<int>(px.width)),
                             static_cast<float>(static_cast<int>(px.height)));
  angle_ = pl.angle;
  eng::RectTransform* rt = pointerRectTransform.get();
  if (!rt) rt = gameObject()->GetComponent<eng::RectTransform>();
  if (rt) rt->transform()->SetLocalRotation(eng::FastEuler(eng::Vec3(0, 0, pl.angle)));
  SetImages(true);
  if (pl.offScreen) {
    SetImages(true);
    if (rt) {
      rt->SetScreenPosition(pl.screen);
      rt->transform()->SetLocalScale(eng::Vec3(pl.scale));
    }
  } else {
    // The position keeps following the target while hidden, but the scale keeps its last
    // off-screen value.
    SetImages(false);
    if (rt) rt->SetScreenPosition(pl.screen);
  }
  // Sets the world rotation to identity, and does so after the parent was turned above, so that
  // this frame's turn is cancelled for the icon.
  if (eng::RectTransform* icon = Icon.get()) icon->transform()->SetRotation(eng::Quat(1, 0, 0, 0));
  // The interface draws rectangles upright: the turn is shown by the arrow's picture.
  if (eng::Image* img = arrowImg.get()) {
    const auto& sprites = ArrowSprites();
    // Wraps negative angles into 0 to 360: -90 becomes 270, which is picture 24. The modulo below
    // handles rounding up at the end: 356 degrees rounds to 32 and wraps to picture 0.
    const float turn = std::fmod(std::fmod(pl.angle, 360.0f) + 360.0f, 360.0f);
    img->sprite = sprites[static_cast<size_t>(std::lround(turn / (360.0f / kTurns))) % sprites.size()];
  }
}

eng::Prefab GuidingArrowTemplate() {
  return []() -> eng::GameObject* {
    eng::GameObject* g = eng::GameObject::Create("GuidingArrow");
    auto* rt = g->AddComponent<eng::RectTransform>();
    // Anchored at the parent's lower left corner with a centred pivot.
    rt->Set(eng::Vec2(0, 0), eng::Vec2(0.5f), eng::Vec2(0), eng::Vec2(72, 72));
    auto* arrow = g->AddComponent<UIGuidingArrow>();
    arrow->pointerRectTransform.Reset(rt);
    auto* img = g->AddComponent<eng::Image>();
    img->raycastTarget = false;
    img->sprite = ArrowSprites().front();
    arrow->arrowImg.Reset(img);
    eng::GameObject* icon = eng::GameObject::Create("Icon", g->transform());
    auto* iconRt = icon->AddComponent<eng::RectTransform>();
    iconRt->Set(eng::Vec2(0.5f), eng::Vec2(0.5f), eng::Vec2(0), eng::Vec2(26, 26));
    arrow->Icon.Reset(iconRt);
    return g;
  };
}
