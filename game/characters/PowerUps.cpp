#include "game/characters/PowerUps.h"

#include "engine/core/GameObject.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilders.h"
#include "engine/render/MeshRenderer.h"
#include "game/characters/PlayerState.h"
#include "game/characters/PowerUpSpawner.h"
#include "game/core/GameLogic.h"

void PowerUpCollectable::AddSpawnPointReference(eng::Transform* newSpawnPosition) {
  spawnPosition.Reset(newSpawnPosition);
}

void PowerUpCollectable::InjectController(PowerUpSpawner* spawner) { powerUpSpawner.Reset(spawner); }

void PowerUpCollectable::Collect() {
  if (PowerUpSpawner* spawner = powerUpSpawner.get()) {
    spawner->OnPowerUpCollected(this);
    if (eng::Transform* point = spawnPosition.get()) spawner->ReturnPowerUpSpawnPositionToPool(point);
  }
  spawnPosition.Reset();
  eng::Destroy(gameObject());
}

void PowerUpCollectable::Update() { transform()->Rotate(eng::Vec3(0, 360.0f * eng::Time::deltaTime(), 0), true); }

void FireTrail::Init(PlayerState* playerState) {
  origin.Reset(playerState);
  StartRoutine(FireLoop());
  eng::Destroy(gameObject(), 2.0f);
}

eng::Routine FireTrail::FireLoop() {
  float target = 1.0f;
  while (true) {
    eng::GameObject* flame = fire.get();
    if (!flame) co_return;
    const float from = flame->transform()->localScale().x;
    float elapsed = 0.0f;
    while (true) {
      flame = fire.get();
      if (!flame) co_return;
      const float s = eng::Lerp(from, target, elapsed);
      flame->transform()->SetLocalScale(eng::Vec3(s));
      elapsed += eng::Time::deltaTime();
      if (s == target) break;
      co_await eng::NextFrame{};
    }
    target = target == 1.0f ? 0.0f : 1.0f;
    co_await eng::WaitForSeconds{1.0f};
  }
}

void FireTrail::OnTriggerEnter(eng::Collider& other) {
  if (other.gameObject()->CompareTag("TrapCheck")) return;
  PlayerState* victim = GameLogic::currentPlayers.FindByCollider(other.gameObject());
  if (!victim) return;
  if (victim->isDisabled || victim->isRagdoll || victim->isInvincible) return;
  if (victim == origin.get()) return;
  victim->isRagdoll = true;
  if (victim->powerUpState.isFast || victim->isFireProof) return;
  victim->CreditKill(origin.get());
  if (!GameLogic::Data().DebugBoolSettings()["NoBlood"] && victim->bloodVfx)
    eng::Instantiate(victim->bloodVfx, victim->transform()->position() + eng::Vec3(0, 0.5f, 0), eng::Quat(1, 0, 0, 0));
  victim->DisablePlayer(DeathCause::Burned, trapType);
}

float PowerUpDuration(PowerUpType type) {
  switch (type) {
    case PowerUpType::Helicopter:
      return 6.0f;
    case PowerUpType::FastWurst:
      return 7.0f;
    case PowerUpType::IronWeeny:
      return 10.0f;
  }
  return 5.0f;
}

eng::Prefab PowerUpTemplate(PowerUpType type, float duration) {
  return [type, duration]() -> eng::GameObject* {
    static const eng::Color colours[] = {eng::Color::FromHex(0xE53935), eng::Color::FromHex(0xFFC93C),
                                         eng::Color::FromHex(0x9E9E9E)};
    eng::GameObject* g = eng::GameObject::Create(std::string("PowerUp_") + std::string(EnumName(type)));
    g->SetTag("PowerUp");
    auto* token = eng::GameObject::Create("Token", g->transform());
    auto* r = token->AddComponent<eng::MeshRenderer>();
    r->mesh = eng::meshes::Cylinder(0.35f, 0.12f, 18);
    r->SetSharedMaterial(eng::Material::Create("Lit", colours[static_cast<int>(type)]));
    token->transform()->SetLocalRotation(eng::Euler(90, 0, 0));
    auto* col = g->AddComponent<eng::SphereCollider>();
    col->SetRadius(0.6f);
    col->SetTrigger(true);
    auto* c = g->AddComponent<PowerUpCollectable>();
    c->type = type;
    c->duration = duration;
    return g;
  };
}

eng::Prefab FireTrailTemplate() {
  return []() -> eng::GameObject* {
    static auto mesh = eng::meshes::Cone(0.3f, 0.5f, 10);
    static auto mat = eng::Material::Create("Unlit", eng::Color::FromHex(0xFF7A1A));
    eng::GameObject* g = eng::GameObject::Create("FireTrail");
    auto* col = g->AddComponent<eng::SphereCollider>();
    col->SetRadius(0.4f);
    col->SetTrigger(true);
    eng::GameObject* flame = eng::GameObject::Create("Fire", g->transform());
    flame->transform()->SetLocalPosition(eng::Vec3(0, 0.25f, 0));
    flame->transform()->SetLocalScale(eng::Vec3(0.3f));
    auto* r = flame->AddComponent<eng::MeshRenderer>();
    r->mesh = mesh;
    r->SetSharedMaterial(mat);
    auto* trail = g->AddComponent<FireTrail>();
    trail->fire.Reset(flame);
    return g;
  };
}
