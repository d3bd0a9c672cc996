#pragma once
/// The match's typed publish/subscribe bus: created with each match manager, disposed 2 s after each match
/// ends. Delivery is synchronous, in subscription order; messages published without a bus are dropped.
#include <memory>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "game/core/Enums.h"

class PlayerState;

class GameEvents {
 public:
  /// A character died (published once per death).
  struct PlayerDeath {
    eng::Ref<PlayerState> player;
    DeathCause deathCause = DeathCause::Fall;
    /// The victim's last attacker, or empty.
    eng::Ref<PlayerState> killer;
  };
  /// Two characters are left: bots report from now on when their knock-back is about to kill.
  struct PredictLastKill {};
  struct LastKillAboutToHappen {
    eng::Ref<PlayerState> possibleVictim;
    /// Seconds until the predicted fall.
    float travelTime = 0.0f;
  };
  struct LastKillDidntHappen {};
  /// Tutorial messages.
  struct OnBoarding {
    struct LoadStage {};
    struct Started {};
    struct Cleared {};
  };
  /// Joystick messages.
  struct PlayerInput {
    struct Touch {};
    struct Drag {};
    struct Release {};
  };

  /// The broker, or empty before Init and after Dispose.
  static inline std::shared_ptr<eng::MessageBroker> broker;

  /// Creates a new broker in place of the old one (which is left as it is, not disposed).
  static void Init();
  /// Delivers to every current receiver of T before returning; does nothing without a broker.
  template <class T>
  static void Publish(const T& message) {
    // A receiver may dispose or replace the bus while it is being delivered to.
    std::shared_ptr<eng::MessageBroker> b = broker;
    if (b) b->Publish(message);
  }
  /// The stream of T; without a broker a stream that never delivers.
  template <class T>
  static eng::Stream<T> Receive() {
    return broker ? broker->Receive<T>() : eng::Stream<T>();
  }
  /// Stops every stream of the broker and forgets it.
  static void Dispose();
  static bool IsInitialized() { return broker != nullptr; }
};
