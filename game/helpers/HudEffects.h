#pragma once
/// Small visual helpers of the match display: the kill icon's bounce, text with a drop shadow, and the sway of
/// the hint hands.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Screen.h"
#include "engine/ui/Text.h"

/// Scales its object up and back down over a short time when restarted (the kill icon's "Bounce" state).
class KillIconBounce : public eng::Component {
 public:
  float duration = 0.35f;
  float peak = 1.45f;

  void Restart();
  void Update() override;
  bool playing() const { return elapsed_ < duration; }

 private:
  float elapsed_ = 1e9f;
};

/// A text drawn twice: a soft shadow offset below, then the text itself.
class ShadowText : public eng::Text {
 public:
  eng::Color shadowColor = eng::Color(0.17f, 0.11f, 0.36f, 0.45f);
  /// Canvas units, y up.
  eng::Vec2 shadowOffset{2, -4};

  void Populate(eng::ui::Triangles& out, const eng::Rect& rect, float scale, float alpha) override;
};

/// Moves its object to and fro (sideways, or up and down) in real time, so a hint hand reads as a gesture.
class HintSway : public eng::Component {
 public:
  bool vertical = false;
  float amplitude = 60.0f;
  float period = 1.2f;

  void Update() override;

 private:
  bool homeSet_ = false;
  eng::Vec2 home_{0, 0};
  float t_ = 0;
};

/// Places its element differently in tall and in short windows (applied when the shape changes, so anything that
/// moves the element in between, like the movable joystick, keeps its position until then). A window is short
/// (the landscape placement) when its canvas is less than kTallCanvasUnits tall.
class ResponsivePlacement : public eng::Component {
 public:
  struct Placement {
    eng::Vec2 anchor{0.5f, 0.5f};
    eng::Vec2 position{0, 0};
    float scale = 1.0f;
  };
  Placement portrait;
  Placement landscape;
  /// When above 0, the element is sized by the screen's short side: its `designSize` canvas units cover this share
  /// of the short side in pixels, whatever the aspect ratio (the placement's scale multiplies that).
  float shortSideShare = 0.0f;
  float designSize = 0.0f;

  /// Canvas height (units) from which the portrait placement is used.
  static constexpr float kTallCanvasUnits = 1000.0f;

  void LateUpdate() override;
  /// Applies the placement for the current screen now.
  void Apply();
  /// Whether the element's canvas is short enough for the landscape placement.
  bool IsLandscape() const;
  /// The scale that sizes the element by the short side (1 when not asked for).
  float ShortSideScale() const;
  /// The share (at most 1) by which the placement's position and scale shrink so the layout, designed for a
  /// kDesignShortUnits × kDesignLongUnits canvas, fits the part of the screen a notch or rounded corners leave: the
  /// safe area's size over the smaller of the canvas and the design. 1 without a notch, for an element sized by the
  /// short side, and under another placed element (which shrinks already).
  float SafeAreaFit() const;
  static constexpr float kDesignShortUnits = 720.0f;
  static constexpr float kDesignLongUnits = 1280.0f;

 private:
  int applied_ = -1;  // -1 never, 0 portrait, 1 landscape
  int appliedW_ = 0, appliedH_ = 0;
  eng::Rect appliedSafe_;
  float appliedFit_ = 1.0f;
};
