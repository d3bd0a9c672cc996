#include "engine/physics/DynamicsWorld.h"

namespace eng {

namespace {

// The broadphase's lists of proxies by the stage they were last updated in (doubly linked through links[]).
void DynamicsWorldUnlink(btDbvtProxy* p, btDbvtProxy*& head) {
  if (p->links[0])
    p->links[0]->links[1] = p->links[1];
  else
    head = p->links[1];
  if (p->links[1]) p->links[1]->links[0] = p->links[0];
}

void DynamicsWorldPushFront(btDbvtProxy* p, btDbvtProxy*& head) {
  p->links[0] = nullptr;
  p->links[1] = head;
  if (head) head->links[0] = p;
  head = p;
}

}  // namespace

DynamicsWorld::DynamicsWorld(btDispatcher* dispatcher, btDbvtBroadphase* broadphase, btConstraintSolver* solver,
                             btCollisionConfiguration* config)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config), broadphase_(broadphase) {}

void DynamicsWorld::UpdateAndRemember(btCollisionObject* obj, int* revision) {
  updateSingleAabb(obj);
  ++boxesComputed_;
  // A moving object's box too large to store disables the object instead (and the proxy keeps its old box): the
  // shortcut below never applies to a disabled object.
  if (revision) *revision = obj->getUpdateRevisionInternal();
}

void DynamicsWorld::UpdateBox(btCollisionObject* obj) { UpdateAndRemember(obj, BoxRevisionOf(obj)); }

void DynamicsWorld::updateAabbs() {
  BT_PROFILE("updateAabbs");
  const int stage = broadphase_->m_stageCurrent;
  for (int i = 0; i < m_collisionObjects.size(); i++) {
    btCollisionObject* obj = m_collisionObjects[i];
    if (!m_forceUpdateAllAabbs && !obj->isActive()) continue;
    int* revision = BoxRevisionOf(obj);
    auto* proxy = static_cast<btDbvtProxy*>(obj->getBroadphaseHandle());
    // Unchanged since its last box update, and still in the broadphase's moving set: the broadphase would find the
    // same box inside the proxy's tree volume, change nothing in its tree, count the call and move the proxy to
    // the front of the current stage's list. Do just that.
    if (revision && *revision == obj->getUpdateRevisionInternal() && proxy &&
        proxy->stage != btDbvtBroadphase::STAGECOUNT && obj->getActivationState() != DISABLE_SIMULATION) {
      ++broadphase_->m_updates_call;
      DynamicsWorldUnlink(proxy, broadphase_->m_stageRoots[proxy->stage]);
      proxy->stage = stage;
      DynamicsWorldPushFront(proxy, broadphase_->m_stageRoots[stage]);
      ++boxesKept_;
      continue;
    }
    UpdateAndRemember(obj, revision);
  }
}

}  // namespace eng
