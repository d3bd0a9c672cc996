/*
 * Turns changes to an object into updates of its subtree and calls to the current engine.
 * SetActive flips the object's own switch, then RefreshActive recomputes the cached state, reports
 * a change to the engine per component and recurses into the children, so parents are handled
 * before their descendants. Without a current engine the flags still change, but no component is
 * notified.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace eng {

GameObject* GameObject::Create(const std::string& name, Transform* parent) {
  return Engine::Get().CreateObject(name, parent);
}

GameObject::~GameObject() = default;

void GameObject::SetTag(const std::string& t) { tag_ = t; }

void GameObject::SetLayer(int l) {
  if (l < 0 || l > 31) {
    log::Warn("GameObject '{}': layer {} is outside 0-31, clamped", name_, l);
    l = std::clamp(l, 0, 31);
  }
  layer_ = l;
}

// Passes the raw value down, so with 40 each object clamps to 31 and logs its own warning.
void GameObject::SetLayerRecursively(int l) {
  SetLayer(l);
  for (Transform* c : transform_->children()) c->gameObject()->SetLayerRecursively(l);
}

void GameObject::AttachComponent(std::shared_ptr<Component> c, unsigned phaseMask) {
  // Both fields are set before the engine is told, because that call hands over only the
  // component.
  c->gameObject_ = this;
  c->phaseMask_ = phaseMask;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  if (Engine* e = Engine::Current()) e->ComponentAttached(*raw);
}

void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  Transform* p = transform_ ? transform_->parent() : nullptr;
  RefreshActive(p ? p->gameObject()->activeInHierarchy() : true);
}

void GameObject::RefreshActive(bool parentActive) {
  // A requested destroy forces false, so SetActive(true) cannot reactivate the object or its
  // descendants.
  bool now = parentActive && activeSelf_ && !destroyRequested_;
  if (now != activeInHierarchy_) {
    activeInHierarchy_ = now;
    Engine* e = Engine::Current();
    if (e) {
      // Copy: hooks may add components.
      auto comps = components_;
      for (auto& c : comps) {
        if (c->destroyed_) continue;
        if (now)
          e->ComponentActivated(*c);
        else
          e->ComponentDeactivated(*c);
      }
    }
  }
  if (!transform_) return;
  auto kids = transform_->children();
  for (Transform* ch : kids) ch->gameObject()->RefreshActive(activeInHierarchy_);
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (!o->destroyRequested_ && !o->transform()->parent()) out.push_back(o.get());
  return out;
}

}  // namespace eng
