#pragma once
/// Scene helpers that change how an object looks: a blinking sprite, a scrolling mask texture (conveyor belts)
/// and a title colour taken from an authored list.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {
class SpriteRenderer;
}
class Timer;

/// Blinks its sprite for a while: hidden and shown every `blinkInterval` for `blinkDuration` seconds.
class Blinker : public eng::Component {
 public:
  float blinkInterval = 0.05f;
  float blinkDuration = 0.6f;
  float startBlinkTime = 0;
  bool blinking = false;
  eng::SpriteRenderer* sr = nullptr;
  Timer* timer = nullptr;

  void Awake() override;
  void Update() override;
  /// Starts blinking; a value ≤ 0 keeps the field's own.
  void StartBlink(float blinkInterval, float blinkDuration);
};

/// Scrolls the offset of the "_Mask" texture of its renderer's material.
class scrollUV : public eng::Component {
 public:
  float ScrollU = 0;
  float ScrollV = 0;
  bool isTiling = true;
  float timeBetweenScrolls = 0;
  eng::Vec2 uvStartingPoint{0, 0};
  eng::Vec2 uvEndPoint{0, 0};
  float duration = 0;

  static constexpr const char* kProperty = "_Mask";

  void Start() override;
  void Update() override;

 private:
  void SetOffset(const eng::Vec2& o);
  eng::Routine Passes();
};

/// Colours the image on its object with the first entry of `colors`, fully opaque.
class TitleScreenColorChanger : public eng::Component {
 public:
  std::vector<eng::Color> colors;
  void Start() override;
};
