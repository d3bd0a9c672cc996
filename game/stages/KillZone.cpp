#include "game/stages/KillZone.h"

#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "game/characters/PlayerState.h"
#include "game/core/GameLogic.h"
#include "game/core/MatchServices.h"
#include "game/core/NavAreas.h"
#include "game/stages/Trap.h"

namespace {

/// The match manager's loss flag: deaths in kill zones wait while the local player's loss is shown.
bool LossBeingShown() {
  MatchServices* m = MatchServices::current.get();
  if (!m) m = GameLogic::gameManager.get();
  return m && m->LossBeingShown();
}

}  // namespace

DeathCause KillZone::CauseFor(KillEffect effect) {
  switch (effect) {
    case KillEffect::water:
    case KillEffect::acid:
      return DeathCause::Drowned;
    case KillEffect::fall:
    default:
      return DeathCause::Fall;
  }
}

void KillZone::Awake() { gameObject()->SetTag(kTag); }

void KillZone::Start() {
  gameObject()->SetTag(kTag);
  if (!col) return;
  enterSub_ = col->triggerEnter().Subscribe([this](eng::Collider* other) {
    if (other) StartRoutine(KillRoutine(eng::Ref<eng::Collider>(other)));
  });
}

eng::Routine KillZone::KillRoutine(eng::Ref<eng::Collider> other) {
  if (LossBeingShown()) {
    eng::WaitWhile held{[] { return LossBeingShown(); }};
    co_await std::move(held);
  }
  eng::Collider* c = other.get();
  if (!c) co_return;

  // Character colliders sit on the character's root or on its direct children.
  eng::GameObject* obj = c->gameObject();
  if (obj->CompareTag(kTrapCheckTag)) co_return;  // a reach area over the edge, not the body
  eng::Transform* parent = obj->transform()->parent();
  eng::GameObject* owner = parent ? parent->gameObject() : obj;
  PlayerState* player = GameLogic::currentPlayers.Find(owner);
  if (!player) co_return;

  if (player->isBot) {
    if (eng::NavMesh::SamplePosition(transform()->position(), kBotSpareDistance, NavAreas::WalkableMask())) co_return;
  }
  // A character that may not die (the player during the tutorial boss's entrance, say) would fall for ever.
  if (player->isInvincible && !player->isDisabled) {
    player->PutBackOnStage();
    co_return;
  }
  player->DisablePlayer(CauseFor(effect), c, effect, spawnHeight.get());
}

eng::GameObject* BuildKillZone(eng::Transform* parent, eng::Vec3 position, eng::Vec3 size, KillEffect effect,
                               eng::GameObject* spawnHeight) {
  eng::GameObject* go = eng::GameObject::Create("KillZone", parent);
  go->SetTag(KillZone::kTag);
  go->transform()->SetLocalPosition(position);
  auto* box = go->AddComponent<eng::BoxCollider>();
  box->SetSize(size);
  box->SetTrigger(true);
  auto* zone = go->AddComponent<KillZone>();
  zone->col = box;
  zone->effect = effect;
  zone->spawnHeight = spawnHeight;
  return go;
}
