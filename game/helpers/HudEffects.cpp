/*
 * Animates and places HUD elements frame by frame. The bounce and the sway advance on unscaled
 * time, so they keep moving while game time is slowed or stopped. ShadowText draws its text twice.
 * ResponsivePlacement picks the portrait or landscape layout, shrinks it to the safe area and
 * remembers what it applied, so that LateUpdate reapplies it only when something relevant changed.
 */
#include "game/helpers/HudEffects.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

void KillIconBounce::Restart() { elapsed_ = 0; }

void KillIconBounce::Update() {
  if (elapsed_ >= duration) return;
  elapsed_ += eng::Time::unscaledDeltaTime();
  // The sine is 0 at both ends, so the scale starts and finishes at 1. With `peak` 1.5, halfway
  // through it is 1 + 0.5 * 1 * 0.85 = 1.425.
  const float k = std::min(elapsed_ / duration, 1.0f);
  // Up fast, settle back with a little overshoot.
  const float s = 1.0f + (peak - 1.0f) * std::sin(k * eng::kPi) * (1.0f - 0.3f * k);
  // The last step sets exactly 1, since the float sine of pi is not quite 0 and later frames
  // return early.
  transform()->SetLocalScale(eng::Vec3(k >= 1.0f ? 1.0f : s));
}

void ShadowText::Populate(eng::ui::Triangles& out, const eng::Rect& rect, float scale, float alpha) {
  const eng::Color front = color;
  eng::Rect shifted = rect;
  shifted.x += shadowOffset.x * scale;
  shifted.y += shadowOffset.y * scale;
  // The base class draws with the member `color`, so it is swapped for the shadow pass and
  // restored after it. Multiplying the alphas makes the shadow fade along with the text.
  color = eng::Color(shadowColor.r, shadowColor.g, shadowColor.b, shadowColor.a * front.a);
  eng::Text::Populate(out, shifted, scale, alpha);
  color = front;
  eng::Text::Populate(out, rect, scale, alpha);
}

void HintSway::Update() {
  auto* rt = gameObject()->GetComponent<eng::RectTransform>();
  if (!rt) return;
  // The resting place is taken on the first update, after any initial placement. Later moves by
  // other code are overwritten, as each frame starts from `home_`.
  if (!homeSet_) {
    home_ = rt->anchoredPosition;
    homeSet_ = true;
  }
  t_ += eng::Time::unscaledDeltaTime();
  // With `amplitude` 10 the sideways sway covers -10 to 10, while the vertical one stays between 0
  // and 6 and bobs twice per `period`.
  const float w = std::sin(t_ / period * 2.0f * eng::kPi) * amplitude;
  rt->anchoredPosition = home_ + (vertical ? eng::Vec2(0, std::fabs(w) * 0.6f) : eng::Vec2(w, 0));
}

bool ResponsivePlacement::IsLandscape() const {
  auto* rt = gameObject()->GetComponent<eng::RectTransform>();
  const eng::Canvas* canvas = rt ? rt->canvas() : nullptr;
  if (!canvas) return eng::Screen::width() > eng::Screen::height();
  const float scale = canvas->scaleFactor();
  return scale > 0 && canvas->pixelArea().height / scale < kTallCanvasUnits;
}

void ResponsivePlacement::LateUpdate() {
  const bool sizeChanged = appliedW_ != eng::Screen::width() || appliedH_ != eng::Screen::height();
  const bool resized = shortSideShare > 0 && sizeChanged;
  // Orientation is compared every frame, but a size change alone forces a new layout only for
  // elements sized by the short side.
  if (resized || applied_ != (IsLandscape() ? 1 : 0)) {
    Apply();
    return;
  }
  // A notch that comes or goes (or a resize that changes what it takes) fits the layout anew; otherwise the element
  // keeps where it is (whatever moved it since).
  if (!sizeChanged && appliedSafe_ == eng::Screen::safeArea()) return;
  if (std::fabs(SafeAreaFit() - appliedFit_) > 1e-4f) {
    Apply();
    return;
  }
  // The fit is unchanged, so just the new screen state is noted; otherwise the fit would be
  // computed again every frame.
  appliedW_ = eng::Screen::width();
  appliedH_ = eng::Screen::height();
  appliedSafe_ = eng::Screen::safeArea();
}

float ResponsivePlacement::SafeAreaFit() const {
  if (shortSideShare > 0) return 1.0f;
  auto* rt = gameObject()->GetComponent<eng::RectTransform>();
  const eng::Canvas* canvas = rt ? rt->canvas() : nullptr;
  if (!canvas || canvas->scaleFactor() <= 0) return 1.0f;
  // An ancestor with its own placement already scales its children, so fitting here too would
  // shrink them twice.
  for (const eng::Transform* t = transform()->parent(); t; t = t->parent())
    if (t->gameObject()->GetComponent<ResponsivePlacement>()) return 1.0f;
  const float s = canvas->scaleFactor();
  const bool land = IsLandscape();
  const float designW = land ? kDesignLongUnits : kDesignShortUnits;
  const float designH = land ? kDesignShortUnits : kDesignLongUnits;
  const eng::Rect safe = eng::Screen::safeArea();
  const float fullW = eng::Screen::width() / s, fullH = eng::Screen::height() / s;
  // Measured against the smaller of screen and design. On a 1200 unit screen with a 1000 unit
  // design, a safe width of 1100 gives 1.1, clamped to 1; a safe width of 900 gives 0.9.
  const float fitW = safe.width / s / std::min(fullW, designW);
  const float fitH = safe.height / s / std::min(fullH, designH);
  return std::clamp(std::min(fitW, fitH), 0.0f, 1.0f);
}

float ResponsivePlacement::ShortSideScale() const {
  if (shortSideShare <= 0 || designSize <= 0) return 1.0f;
  auto* rt = gameObject()->GetComponent<eng::RectTransform>();
  const eng::Canvas* canvas = rt ? rt->canvas() : nullptr;
  const float canvasScale = canvas && canvas->scaleFactor() > 0 ? canvas->scaleFactor() : 1.0f;
  const float shortSide = static_cast<float>(std::min(eng::Screen::width(), eng::Screen::height()));
  // With share 0.5, a short side of 1080 pixels, canvas scale 2 and `designSize` 135, the result
  // is 540 / 2 / 135 = 2.
  return shortSideShare * shortSide / canvasScale / designSize;
}

void ResponsivePlacement::Apply() {
  auto* rt = gameObject()->GetComponent<eng::RectTransform>();
  if (!rt) return;
  const bool land = IsLandscape();
  const Placement& p = land ? landscape : portrait;
  rt->anchorMin = rt->anchorMax = p.anchor;
  const float fit = SafeAreaFit();
  // The offset shrinks by the same factor as the element, which keeps the layout's proportions
  // around its anchor.
  rt->anchoredPosition = p.position * fit;
  const float scale = p.scale * ShortSideScale() * fit;
  transform()->SetLocalScale(eng::Vec3(scale, scale, 1.0f));
  applied_ = land ? 1 : 0;
  appliedW_ = eng::Screen::width();
  appliedH_ = eng::Screen::height();
  appliedSafe_ = eng::Screen::safeArea();
  appliedFit_ = fit;
}
