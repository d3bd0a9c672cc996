/*
 * Forwards physics callbacks to static events, passing the reporter's own object first and what
 * touched it second. Since all reporters share the events, a listener tells volumes apart by that
 * first argument. The collision pointer is the address of the callback's argument, so a handler
 * should copy what it needs and not keep the pointer.
 */
#include "game/stages/ColliderTriggerReporter3D.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

// Clearing before adding keeps repeated calls from piling up handlers. Call it before listeners
// attach, because the events are emptied first.
void ColliderTriggerReporter3D::InitStaticEvents() {
  CollisionEnterEvent.Clear();
  CollisionExitEvent.Clear();
  TriggerEnterEvent.Clear();
  TriggerExitEvent.Clear();
  TriggerStayEvent.Clear();
  CollisionEnterEvent.Add([](eng::GameObject*, const eng::Collision*) {});
  CollisionExitEvent.Add([](eng::GameObject*, const eng::Collision*) {});
  TriggerEnterEvent.Add([](eng::GameObject*, eng::Collider*) {});
  TriggerExitEvent.Add([](eng::GameObject*, eng::Collider*) {});
  TriggerStayEvent.Add([](eng::GameObject*, eng::Collider*) {});
}

void ColliderTriggerReporter3D::OnCollisionEnter(const eng::Collision& c) {
  CollisionEnterEvent.Raise(gameObject(), &c);
}
void ColliderTriggerReporter3D::OnCollisionExit(const eng::Collision& c) { CollisionExitEvent.Raise(gameObject(), &c); }
void ColliderTriggerReporter3D::OnTriggerEnter(eng::Collider& other) { TriggerEnterEvent.Raise(gameObject(), &other); }
void ColliderTriggerReporter3D::OnTriggerExit(eng::Collider& other) { TriggerExitEvent.Raise(gameObject(), &other); }
void ColliderTriggerReporter3D::OnTriggerStay(eng::Collider& other) { TriggerStayEvent.Raise(gameObject(), &other); }
