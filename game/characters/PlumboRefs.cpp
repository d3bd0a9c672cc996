#include "game/characters/PlumboRefs.h"

#include "engine/anim/Animator.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Renderer.h"
#include "game/characters/PlayerState.h"
#include "game/core/GameLogic.h"
#include "game/core/MatchServices.h"

void PlumboRefs::Start() {
  if (eng::Renderer* b = body.get())
    if (eng::Transform* p = b->transform()->parent()) MeshHodler.Reset(p->gameObject());
}

void PlumboRefs::ActivateRagdoll() {
  eng::GameObject* bones = root.get();
  if (bones) {
    for (eng::CapsuleCollider* c : bones->GetComponentsInChildren<eng::CapsuleCollider>(true)) c->SetEnabled(true);
    // Bone bodies ride kinematically with the animation until now; from here physics moves them.
    // The ragdoll falls in the shape of the body at rest, not squashed or stretched by the clip playing now.
    for (eng::RigidBody* rb : bones->GetComponentsInChildren<eng::RigidBody>(true))
      rb->transform()->SetLocalScale(eng::Vec3(1.0f));
    for (eng::RigidBody* rb : bones->GetComponentsInChildren<eng::RigidBody>(true)) {
      rb->SetEnabled(true);
      rb->SetKinematic(false);
      rb->SetUseGravity(true);
      rb->WakeUp();
    }
    std::vector<std::pair<eng::CharacterJoint*, eng::Ref<eng::RigidBody>>> joints;
    for (eng::CharacterJoint* j : bones->GetComponentsInChildren<eng::CharacterJoint>(true))
      joints.emplace_back(j, eng::Ref<eng::RigidBody>(j->connectedBody()));
    // Re-attaching seats each joint in the pose the bones have now.
    for (auto& [joint, connected] : joints) {
      joint->SetConnectedBody(nullptr);
      joint->SetConnectedBody(connected.get());
      if (eng::RigidBody* b = connected.get()) b->SetVelocity(eng::Vec3(0));
    }
  }
  if (eng::Animator* a = anim.get()) {
    a->SetRuntimeAnimatorController(nullptr);
    a->SetEnabled(false);
  }
  transform()->SetParent(nullptr, true);
  if (eng::GameObject* s = shadow.get()) s->SetActive(false);
  gameObject()->SetLayer(0);
  gameObject()->SetLayerRecursively(0);
  if (bones) bones->SetLayerRecursively(kRagdollLayer);

  bool local = false;
  if (MatchServices* gm = GameLogic::gameManager.get()) {
    if (PlayerState* p = gm->LocalPlayer()) local = p->plumbo.get() == this;
  } else {
    // Without a match manager the rig worn by the one non-bot character counts as the local player's.
    for (PlayerState* p : GameLogic::currentPlayers.Players())
      if (!p->isBot && p->plumbo.get() == this) local = true;
  }
  if (!local) eng::Destroy(gameObject(), GameLogic::Data().DebugFloatSettings()["RagdollTimer"]);
}
