#include "game/characters/CharacterBuilder.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureGen.h"
#include "game/audio/AudioManager.h"
#include "game/audio/SFXConfig.h"
#include "game/camera/NameLabel.h"
#include "game/characters/EffectTemplates.h"
#include "game/characters/Movement.h"
#include "game/characters/PlayerState.h"
#include "game/characters/PowerUpBar.h"
#include "game/core/Tags.h"
#include "game/helpers/TransformHelpers.h"

namespace {

/// An arrow head pointing up the texture (+v), for the direction indicator and the marker.
std::shared_ptr<eng::Texture> ArrowTexture() {
  static std::shared_ptr<eng::Texture> tex = [] {
    const int s = 64;
    std::vector<uint8_t> px(s * s * 4, 0);
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x) {
        const float u = (x + 0.5f) / s * 2 - 1, v = (y + 0.5f) / s;
        const bool in = v > 0.15f && std::fabs(u) < (1.0f - v) * 0.9f;
        uint8_t* p = &px[(y * s + x) * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = in ? 255 : 0;
      }
    return eng::Texture::FromPixels(s, s, std::move(px));
  }();
  return tex;
}

/// The local player's ground marker: a see-through disc with a solid rim, tinted with the player's colour.
std::shared_ptr<eng::Texture> PlayerDiscTexture() {
  static std::shared_ptr<eng::Texture> tex = [] {
    const int s = 128;
    std::vector<uint8_t> px(s * s * 4, 0);
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x) {
        const float u = (x + 0.5f) / s * 2 - 1, v = (y + 0.5f) / s * 2 - 1;
        const float r = std::hypot(u, v);
        const float edge = std::clamp((1.0f - r) * s * 0.5f, 0.0f, 1.0f);
        const float rim = std::clamp((r - 0.8f) * s * 0.5f, 0.0f, 1.0f);
        // Brighter towards the rim, so the disc reads as a ring of light rather than a flat stain.
        const float inner = 0.3f + 0.25f * r * r;
        uint8_t* p = &px[(y * s + x) * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = static_cast<uint8_t>(255 * edge * (inner + (1.0f - inner) * rim));
      }
    return eng::Texture::FromPixels(s, s, std::move(px));
  }();
  return tex;
}

eng::SpriteRenderer* SpriteObject(const char* name, eng::Transform* parent, std::shared_ptr<eng::Texture> tex,
                                  const eng::Vec3& pos, float size, bool flat) {
  eng::GameObject* g = eng::GameObject::Create(name, parent);
  g->transform()->SetLocalPosition(pos);
  if (flat) g->transform()->SetLocalRotation(eng::Euler(90, 0, 0));
  auto* r = g->AddComponent<eng::SpriteRenderer>();
  r->sprite = eng::Sprite::Create(std::move(tex), 64.0f / size);
  r->billboard = !flat;
  r->SetSharedMaterial(eng::Material::Create("Sprite"));
  return r;
}

/// Height of the colour arrow over a character of scale 1.
constexpr float kMarkerHeight = 2.2f;

eng::AudioSource* Source(const char* name, eng::Transform* parent) {
  eng::GameObject* g = eng::GameObject::Create(name, parent);
  return AddEffectsSource(g);
}

}  // namespace

std::shared_ptr<SFXConfig> CharacterSounds() {
  // Rendered once per process and shared with the audio manager: every character uses the same clips.
  return AudioManager::SharedSFX();
}

eng::GameObject* BuildCharacter(PlumboType type, bool isBot) {
  eng::GameObject* root = eng::GameObject::Create(isBot ? "Bot" : "Player");
  auto* rb = root->AddComponent<eng::RigidBody>();
  rb->SetMass(1.0f);
  rb->SetDrag(0.1f);
  rb->SetAngularDrag(0.05f);
  rb->SetFreezeRotation(true);
  rb->SetUseGravity(false);

  eng::GameObject* colObj = eng::GameObject::Create("BodyCollider", root->transform());
  auto* body = colObj->AddComponent<eng::CapsuleCollider>();
  body->SetRadius(0.42f);
  body->SetHeight(1.5f);
  body->SetCenter(eng::Vec3(0, 0.75f, 0));

  // Markers: ring and direction arrow on the ground, the colour arrow and the name over the head.
  eng::GameObject* indicatorHolder = eng::GameObject::Create("DirectionIndicator", root->transform());
  auto* direction =
      SpriteObject("Arrow", indicatorHolder->transform(), ArrowTexture(), eng::Vec3(0, 0.03f, 0.9f), 0.6f, true);
  indicatorHolder->SetActive(false);
  // The local player's disc is big and bright and floats a little above the floor, so no floor hides it.
  auto* ring = isBot ? SpriteObject("Ring", root->transform(), eng::textures::Disc(128, 0.12f), eng::Vec3(0, 0.02f, 0),
                                    1.4f, true)
                     : SpriteObject("Ring", root->transform(), PlayerDiscTexture(), eng::Vec3(0, 0.05f, 0), 1.7f, true);
  if (!isBot) ring->sharedMaterial()->SetRenderQueue(3050);
  eng::GameObject* marker = eng::GameObject::Create("PlayerArrow", root->transform());
  // The colour arrow over the head keeps its world size while the character grows, a little above the head.
  eng::GameObject* markerHolder = eng::GameObject::Create("MarkerHolder", marker->transform());
  auto* keep = markerHolder->AddComponent<FixedTransform>();
  keep->FixedPosition = kMarkerHeight;
  keep->FixedScale = 1.0f;
  keep->parent = root;
  markerHolder->transform()->SetLocalPosition(eng::Vec3(0, kMarkerHeight, 0));
  auto* arrowIndicator = SpriteObject("Marker", markerHolder->transform(), ArrowTexture(), eng::Vec3(0), 0.4f, false);
  arrowIndicator->flipY = true;
  arrowIndicator->gameObject()->SetActive(false);
  marker->SetActive(false);
  auto* flag = SpriteObject("Flag", marker->transform(), eng::Texture::White(), eng::Vec3(-0.5f, 2.6f, 0), 0.3f, false);
  flag->transform()->SetLocalScale(eng::Vec3(1.5f));
  eng::GameObject* labelObj = eng::GameObject::Create("Name", root->transform());
  labelObj->transform()->SetLocalPosition(eng::Vec3(0.2f, 2.6f, 0));
  auto* label = labelObj->AddComponent<eng::TextMesh>();
  label->fontSize = 36;
  // The text above keeps the name; this draws it bold and outlined with the flag inline.
  labelObj->transform()->SetLocalPosition(eng::Vec3(0, 2.45f, 0));
  labelObj->AddComponent<NameLabel>()->Bind(label, isBot ? flag : nullptr);
  labelObj->SetActive(false);
  if (!isBot) {
    ring->color = eng::Color(1, 1, 1, 0.8f);
    // "YOU" over the local player while the match counts down (the match display shows and hides it).
    eng::GameObject* you = eng::GameObject::Create("YouLabel", root->transform());
    you->transform()->SetLocalPosition(eng::Vec3(0, 2.45f, 0));
    auto* youLabel = you->AddComponent<NameLabel>();
    youLabel->overrideText = "YOU";
    youLabel->fontSize = 64;
    youLabel->Bind(nullptr, flag);
    you->SetActive(false);
  }
  ring->gameObject()->SetActive(!isBot);

  Movement* move = nullptr;
  if (isBot) {
    auto* agent = root->AddComponent<eng::NavMeshAgent>();
    agent->radius = 0.42f;
    agent->height = 1.5f;
    agent->speed = 6.0f;
  } else {
    move = root->AddComponent<Movement>();
    eng::GameObject* triggerObj = eng::GameObject::Create("AttackTrigger", root->transform());
    triggerObj->SetTag(kTrapCheckTag);  // the reach sets off no hazard: only the body gets caught
    triggerObj->transform()->SetLocalPosition(eng::Vec3(0, 0.75f, 0.9f));
    auto* trigger = triggerObj->AddComponent<eng::BoxCollider>();
    trigger->SetTrigger(true);
    trigger->SetSize(eng::Vec3(1.2f, 1.4f, 1.2f));
    move->attackTrigger.Reset(trigger);
  }

  auto* state = root->AddComponent<PlayerState>();
  state->isBot = isBot;
  state->sfx = CharacterSounds();
  state->vfxAS.Reset(Source("VfxAudio", root->transform()));
  state->deathAS.Reset(Source("DeathAudio", root->transform()));
  state->charCollider.Reset(colObj->transform());
  state->directionIndicator.Reset(direction);
  state->playerRing.Reset(ring);
  state->arrowIndicator.Reset(arrowIndicator);
  state->playerArrow.Reset(marker);
  state->playerName.Reset(label);
  state->playerFlag.Reset(flag);
  // The power-up bar, over the name.
  state->powerUpBar.Reset(BuildPowerUpBar(root->transform(), 3.35f));
  // The effects of hits and deaths; each removes itself on time.
  state->hitVfx = HitEffectTemplate();
  state->bloodVfx = BloodEffectTemplate();
  state->smokeVFX = SmokeEffectTemplate();
  state->waterVFX = WaterSplashTemplate();
  state->acidVFX = AcidSplashTemplate();
  if (move) {
    move->sfx = state->sfx;
    move->audioSource = state->vfxAS;
    move->state.Reset(state);
    state->move.Reset(move);
  }
  state->InitFromBuilder(type);
  return root;
}

eng::Prefab PlayerTemplate() {
  return []() -> eng::GameObject* { return BuildCharacter(PlumboType::Plumbo, false); };
}
