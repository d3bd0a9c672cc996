#include "game/bots/BotTemplate.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "game/bots/AiController.h"
#include "game/bots/AiTarn.h"
#include "game/characters/CharacterBuilder.h"
#include "game/characters/PlayerState.h"
#include "game/characters/PlumboRefs.h"

namespace {

// The attack area: a box in front of the bot, about one body wide and reaching a little more than an arm's length.
const eng::Vec3 kAttackAreaCenter{0.0f, 0.6f, 0.9f};
const eng::Vec3 kAttackAreaSize{1.2f, 1.2f, 1.4f};
// Authored reaction time of the bot template (lowered by every Init by the levels cleared).
constexpr float kReactionTime = 0.5f;

}  // namespace

eng::Prefab BotTemplate(PlumboType type) {
  return [type]() -> eng::GameObject* {
    eng::GameObject* root = BuildCharacter(type, true);
    if (!root) return nullptr;
    PlayerState* state = root->GetComponent<PlayerState>();
    eng::NavMeshAgent* agent = root->GetComponent<eng::NavMeshAgent>();
    if (!agent) agent = root->AddComponent<eng::NavMeshAgent>();
    // Paths go around the footprints of deadly traps.
    agent->areaMask = AiTarn::BotAreaMask();

    eng::GameObject* area = eng::GameObject::Create("AttackArea", root->transform());
    area->SetLayer(root->layer());
    area->transform()->SetLocalPosition(kAttackAreaCenter);
    auto* box = area->AddComponent<eng::BoxCollider>();
    box->SetSize(kAttackAreaSize);
    box->SetTrigger(true);

    auto* ai = root->AddComponent<AiController>();
    ai->playerState = state;
    ai->attackCollider = box;
    ai->agent = agent;
    ai->reactionTime = kReactionTime;
    if (state) {
      state->aiMove = ai;
      if (PlumboRefs* rig = state->Plumbo()) ai->SetAnim(rig->Anim());
    }
    return root;
  };
}
