#pragma once
/// Relays every physics notification of its object to five static events shared by all reporters, so that one
/// listener (the CollisionManager) can react to many volumes without a component on each.
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace eng {
class Collider;
class GameObject;
struct Collision;
}  // namespace eng

class ColliderTriggerReporter3D : public eng::Component {
 public:
  /// (reporter's object, collision)
  static inline eng::Event<eng::GameObject*, const eng::Collision*> CollisionEnterEvent;
  static inline eng::Event<eng::GameObject*, const eng::Collision*> CollisionExitEvent;
  /// (reporter's object, other collider)
  static inline eng::Event<eng::GameObject*, eng::Collider*> TriggerEnterEvent;
  static inline eng::Event<eng::GameObject*, eng::Collider*> TriggerExitEvent;
  static inline eng::Event<eng::GameObject*, eng::Collider*> TriggerStayEvent;

  /// Gives each event its do-nothing handler again (once per process, and by tests).
  static void InitStaticEvents();

  void OnCollisionEnter(const eng::Collision& c) override;
  void OnCollisionExit(const eng::Collision& c) override;
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;
  void OnTriggerStay(eng::Collider& other) override;
};
