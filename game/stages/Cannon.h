#pragma once
/// A deck cannon: while a match runs it fires its ball every `triggerTime` seconds (the ball is put back at its
/// start and pushed along its forward direction, the muzzle smokes). The ball's volume kills with the burned look,
/// but only in flight: from a shot until the ball has slowed below kRestSpeed. A ball resting at the muzzle
/// before the first shot, or come to rest after one, is harmless.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {
class Collider;
class ParticleSystem;
class RigidBody;
}  // namespace eng

class Cannon : public eng::Component {
 public:
  /// Force of a shot, applied over one physics step.
  static constexpr float kShotForce = 1500.0f;
  /// Below this speed (units per second) a fired ball has come to rest and no longer kills.
  static constexpr float kRestSpeed = 0.5f;

  /// Played on every shot.
  eng::Ref<eng::ParticleSystem> smokeParticles;
  /// The ball.
  eng::Ref<eng::RigidBody> cannonBall;
  /// Seconds since the last shot (counted only while a match runs).
  float timeSinceLastActivated = 0.0f;
  /// Seconds between shots.
  float triggerTime = 10.0f;
  /// The ball's position on its first frame.
  eng::Vec3 cannonBallStartPos{0.0f, 0.0f, 0.0f};

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  /// Trigger notifications of the cannon's own object (the ball's volume when the cannon sits on the ball).
  void OnTriggerEnter(eng::Collider& other) override;

  /// One shot.
  void Fire();
  /// Shots fired since the cannon was created.
  int shots() const { return shots_; }
  /// The ball is in flight from a shot and kills what it touches.
  bool isLive() const { return live_; }

 private:
  int shots_ = 0;
  bool live_ = false;
  /// Physics steps since the last shot; the shot's push acts on the first.
  int stepsSinceShot_ = 0;
};
