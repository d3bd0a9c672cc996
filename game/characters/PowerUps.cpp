/*
 * Builds the collectable power-ups and the pieces of burning trail, and runs what happens when
 * they are collected or touched. PowerUpTemplate and FireTrailTemplate return factories that make
 * a new object per call while sharing meshes and most materials through statics. A collectable
 * gets its spawner, and possibly a pool point, after creation, and Collect reports to both before
 * destroying the object. A trail piece stays idle until Init names its owner, starts the flame's
 * pulse and limits its life.
 */
#include "game/characters/PowerUps.h"

#include "engine/core/GameObject.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilders.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextureGen.h"
#include "game/characters/PlayerState.h"
#include "game/characters/PowerUpSpawner.h"
#include "game/core/GameLogic.h"

void PowerUpCollectable::AddSpawnPointReference(eng::Transform* newSpawnPosition) {
  spawnPosition.Reset(newSpawnPosition);
}

void PowerUpCollectable::InjectController(PowerUpSpawner* spawner) { powerUpSpawner.Reset(spawner); }

void PowerUpCollectable::Collect() {
  // The spawner is optional: a power-up placed without one is simply destroyed. The point is set
  // only for power-ups that came from the pool.
  if (PowerUpSpawner* spawner = powerUpSpawner.get()) {
    spawner->OnPowerUpCollected(this);
    if (eng::Transform* point = spawnPosition.get()) spawner->ReturnPowerUpSpawnPositionToPool(point);
  }
  // Forgetting the point keeps a second call, made before the object is gone, from returning it to
  // the pool twice.
  spawnPosition.Reset();
  eng::Destroy(gameObject());
}

void PowerUpCollectable::Update() {
  // One full turn per second, whatever the frame rate.
  transform()->Rotate(eng::Vec3(0, 360.0f * eng::Time::deltaTime(), 0), true);
  // Placed in world space on each update, 0.6 units further along the camera's view, so the halo
  // stays behind the figure while the object spins.
  if (eng::Transform* halo = glow.get())
    if (eng::Camera* cam = eng::Camera::main())
      halo->SetPosition(transform()->position() + cam->transform()->forward() * 0.6f);
}

void FireTrail::Init(PlayerState* playerState) {
  origin.Reset(playerState);
  StartRoutine(FireLoop());
  // The whole piece goes after two seconds, which also bounds the endless FireLoop.
  eng::Destroy(gameObject(), 2.0f);
}

// Scales the flame to 1, waits a second, then heads for 0, and so on. Elapsed seconds serve
// directly as the blend factor, so a ramp takes one second. Given the lifetime set in Init, a
// piece grows from its starting 0.3 for about a second and holds its size for most of the rest.
eng::Routine FireTrail::FireLoop() {
  float target = 1.0f;
  while (true) {
    eng::GameObject* flame = fire.get();
    if (!flame) co_return;
    const float from = flame->transform()->localScale().x;
    float elapsed = 0.0f;
    while (true) {
      // Fetched again after every suspension, because the flame may have been destroyed in the
      // meantime.
      flame = fire.get();
      if (!flame) co_return;
      const float s = eng::Lerp(from, target, elapsed);
      flame->transform()->SetLocalScale(eng::Vec3(s));
      elapsed += eng::Time::deltaTime();
      // The exact comparison relies on Lerp giving the target itself once elapsed reaches 1. The
      // test comes after the scale is applied, so the final size is shown.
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
  // Victims already out, in ragdoll or invincible are left alone, so overlapping flames do not
  // credit the same kill repeatedly.
  if (victim->isDisabled || victim->isRagdoll || victim->isInvincible) return;
  // The character who laid the trail is immune to it.
  if (victim == origin.get()) return;
  // Set before the next test on purpose of its effect: fast and fireproof characters still go into
  // ragdoll, but skip the kill credit and the burning death below.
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
  // Reached only by a value outside the three kinds.
  return 5.0f;
}

namespace {

/// A shaded part of a power-up's figure.
eng::GameObject* PowerUpPart(const char* name, eng::Transform* parent, std::shared_ptr<eng::Mesh> mesh,
                             const std::shared_ptr<eng::Material>& mat, const eng::Vec3& pos, const eng::Vec3& euler) {
  eng::GameObject* g = eng::GameObject::Create(name, parent);
  g->transform()->SetLocalPosition(pos);
  g->transform()->SetLocalRotation(eng::Euler(euler));
  auto* r = g->AddComponent<eng::MeshRenderer>();
  // The mesh came in by value, so moving it leaves the caller's shared pointer intact.
  r->mesh = std::move(mesh);
  r->SetSharedMaterial(mat);
  return g;
}

/// A bright material of `hex` that glows a little in its own colour.
std::shared_ptr<eng::Material> Glowing(uint32_t hex, float glow) {
  auto m = eng::Material::Create("Lit", eng::Color::FromHex(hex));
  const eng::Color c = eng::Color::FromHex(hex);
  // The glow factor scales the colour channels: a red of 0.9 with a glow of 0.35 emits 0.315.
  // Alpha stays 1.
  m->SetColor("_EmissionColor", eng::Color(c.r * glow, c.g * glow, c.b * glow, 1));
  return m;
}

/// The figure of each kind, told apart by shape as well as colour: a red propeller, a yellow sausage with a
/// flame behind it, a grey shield.
void BuildFigure(PowerUpType type, eng::Transform* token) {
  switch (type) {
    case PowerUpType::Helicopter: {
      // The statics are made when the first figure of this kind is built and shared by later ones,
      // so changing such a material at run time recolours every figure that uses it.
      static auto red = Glowing(0xE53935, 0.35f);
      static auto dark = Glowing(0x8E1B1B, 0.2f);
      static auto blade = eng::meshes::RoundedBox(eng::Vec3(1.25f, 0.07f, 0.22f), 0.035f);
      static auto hub = eng::meshes::Sphere(0.17f, 16, 10);
      static auto mast = eng::meshes::Cylinder(0.06f, 0.45f, 10);
      PowerUpPart("BladeA", token, blade, red, eng::Vec3(0, 0.22f, 0), eng::Vec3(0, 0, 0));
      // The same blade mesh turned a quarter about the vertical axis completes the cross.
      PowerUpPart("BladeB", token, blade, red, eng::Vec3(0, 0.22f, 0), eng::Vec3(0, 90, 0));
      PowerUpPart("Hub", token, hub, dark, eng::Vec3(0, 0.22f, 0), eng::Vec3(0));
      PowerUpPart("Mast", token, mast, dark, eng::Vec3(0, -0.02f, 0), eng::Vec3(0));
      break;
    }
    case PowerUpType::FastWurst: {
      static auto yellow = Glowing(0xFFC93C, 0.35f);
      static auto flame = Glowing(0xFF6A1A, 0.8f);
      static auto body = eng::meshes::Capsule(0.2f, 0.95f, 16, 6);
      static auto cone = eng::meshes::Cone(0.17f, 0.45f, 14);
      PowerUpPart("Sausage", token, body, yellow, eng::Vec3(0.08f, 0, 0), eng::Vec3(0, 0, 90));
      // Given the same quarter turn as the sausage, so both lie along one line, with the flame
      // beyond the end on the negative x side.
      PowerUpPart("Flame", token, cone, flame, eng::Vec3(-0.55f, 0, 0), eng::Vec3(0, 0, 90));
      break;
    }
    case PowerUpType::IronWeeny: {
      static auto steel = Glowing(0xA7B1BA, 0.15f);
      static auto rim = Glowing(0x5E6A74, 0.1f);
      static auto plate = eng::meshes::Cylinder(0.42f, 0.1f, 24);
      static auto boss = eng::meshes::Cylinder(0.24f, 0.16f, 20);
      PowerUpPart("Shield", token, plate, rim, eng::Vec3(0), eng::Vec3(90, 0, 0));
      // Thicker than the plate (0.16 against 0.1), so it stands out from the shield's face.
      PowerUpPart("Boss", token, boss, steel, eng::Vec3(0, 0, -0.02f), eng::Vec3(90, 0, 0));
      break;
    }
  }
}

}  // namespace

eng::Prefab PowerUpTemplate(PowerUpType type, float duration) {
  // Captures by value, so the factory stays valid after this function has returned.
  return [type, duration]() -> eng::GameObject* {
    // Indexed by the enum's numeric value: the order has to follow PowerUpType, and a new kind
    // needs its own entry here.
    static const eng::Color glow[] = {eng::Color::FromHex(0xFF5252), eng::Color::FromHex(0xFFD54F),
                                      eng::Color::FromHex(0xCFD8DC)};
    eng::GameObject* g = eng::GameObject::Create(std::string("PowerUp_") + std::string(EnumName(type)));
    g->SetTag("PowerUp");
    auto* token = eng::GameObject::Create("Token", g->transform());
    // The scale applies to the figure alone; the collider and the halo hang outside the token and
    // keep their own sizes.
    token->transform()->SetLocalScale(eng::Vec3(1.15f));
    BuildFigure(type, token->transform());
    // A soft halo in the kind's colour behind the figure, always facing the camera.
    static auto halo = eng::Sprite::Create(eng::textures::SoftDisc(64, 0.2f), 64.0f / 2.2f);
    eng::GameObject* haloObj = eng::GameObject::Create("Glow", g->transform());
    auto* sprite = haloObj->AddComponent<eng::SpriteRenderer>();
    // The 64 pixel disc at 64 / 2.2 pixels per unit is 2.2 units wide.
    sprite->sprite = halo;
    sprite->billboard = true;
    const eng::Color c = glow[static_cast<int>(type)];
    sprite->color = eng::Color(c.r, c.g, c.b, 0.7f);
    sprite->SetSharedMaterial(eng::Material::Create("Sprite"));
    auto* col = g->AddComponent<eng::SphereCollider>();
    col->SetRadius(0.6f);
    // A trigger reports contact without blocking the characters who walk into it.
    col->SetTrigger(true);
    auto* c2 = g->AddComponent<PowerUpCollectable>();
    c2->type = type;
    c2->duration = duration;
    // Update needs this link to keep the halo behind the figure.
    c2->glow.Reset(haloObj->transform());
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
    // FireLoop reads this scale as the start of its first ramp.
    flame->transform()->SetLocalScale(eng::Vec3(0.3f));
    auto* r = flame->AddComponent<eng::MeshRenderer>();
    r->mesh = mesh;
    r->SetSharedMaterial(mat);
    auto* trail = g->AddComponent<FireTrail>();
    // Without this reference FireLoop would end at its first check.
    trail->fire.Reset(flame);
    return g;
  };
}
