/*
 * Counts a timer down and lets a collision make a decal once it has run out, then drops the decal
 * onto the floor below the contact.
 */
#include "game/characters/BloodSplatter.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/core/GameLogic.h"
#include "game/core/Layers.h"

void BloodSplatter::Start() { currentRate = m_spawnRate; }

void BloodSplatter::Update() { currentRate -= eng::Time::deltaTime(); }

void BloodSplatter::OnCollisionEnter(const eng::Collision& c) {
  if (!c.gameObject) return;
  if (c.gameObject->layer() == layer::kDeath) return;
  if (currentRate > 0) return;
  if (!bloodSplatterVFX || c.contacts.empty()) return;
  // Restarted only here, so collisions turned away above do not delay the next decal.
  currentRate = m_spawnRate;
  const eng::Vec3 at = c.contacts.front().point + eng::Vec3(0, 0.1f, 0);
  eng::GameObject* decal = eng::Instantiate(bloodSplatterVFX, at, eng::Quat(1, 0, 0, 0));
  if (!decal) return;
  lastDecal_.Reset(decal);
  eng::Transform* t = decal->transform();
  // With no floor within 20 units the decal stays where it was made, 0.1 above the contact.
  if (auto hit = eng::Physics::Raycast(t->position(), -t->up(), 20.0f, kGroundMask)) {
    eng::Vec3 p = t->position();
    p.y = hit->point.y;
    t->SetPosition(p);
    t->Translate(eng::Vec3(0, 0.05f, 0));
  }
}

void BloodSplatterFadeOut::Start() {
  vfxLifetime = GameLogic::Data().DebugFloatSettings()["BloodSplatterLifetime"];
  eng::Destroy(gameObject(), vfxLifetime);
}
