#pragma once
/// The power-up bar over a character: a bar in the power-up's colour that empties over the power-up's duration.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/Enums.h"

class PlayerState;

class PowerUpBarController : public eng::Component {
 public:
  eng::Ref<PlayerState> playerState;
  /// Seconds the bar lasts in all.
  float duration = 0.0f;
  /// Seconds elapsed.
  float currentDuration = 0.0f;
  bool isActivated = false;
  /// The coloured part that shrinks (pivot at its left end).
  eng::Ref<eng::SpriteRenderer> fill;
  /// The dark frame behind the fill, drawn only while the bar runs (an empty bar leaves no frame behind).
  eng::Ref<eng::SpriteRenderer> frame;
  /// Half the bar's width in world units (the bar is kept centred over the character's head).
  float halfWidth = 0.5f;
  /// Where over the character the bar's centre sits, in the character's local space.
  eng::Vec3 anchor{0.0f, 2.0f, 0.0f};

  /// Starts the bar for `powerUpType` lasting `duration` seconds.
  void ActivatePowerBarController(PlayerState* playerState, PowerUpType powerUpType, float duration);
  /// A second pick-up of the same kind: the bar lasts longer.
  void AddDuration(float addedDuration) { duration += addedDuration; }
  /// True while time is left and the bar runs.
  bool IsActivated() const { return duration > currentDuration && isActivated; }
  /// Red for Helicopter, yellow for FastWurst, grey for IronWeeny.
  void SetVisualsByType(PowerUpType powerUpType);
  /// Does nothing (the bars share one place).
  void AddPositionOffset(int yOffset) { (void)yOffset; }

  /// The fill's colour of a kind.
  static eng::Color ColourOf(PowerUpType type);
  /// The share of the bar still filled.
  float FillAmount() const;

  void Update() override;
  void LateUpdate() override;
};

/// The bar holder placed over a character's head under `parent` (inactive until a pick-up shows it).
eng::GameObject* BuildPowerUpBar(eng::Transform* parent, float height);
