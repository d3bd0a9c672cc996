/*
 * Holds an object's identity, active state and component list, and answers typed searches over
 * that list and the transform hierarchy. AddComponent builds a component, stores it here as a
 * shared pointer and reports it to the engine. Searches walk components in attach order and move
 * between objects through Transform, passing over components already marked destroyed. The engine,
 * the scene and Transform are friends and work on the private state directly.
 */
#pragma once
/// A named object in a scene: tag, layer, active switch, a Transform and components.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentCast.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace eng {

class Scene;

class GameObject : public std::enable_shared_from_this<GameObject> {
 public:
  /// Creates an object in the active scene (or under `parent`, in the parent's scene).
  static GameObject* Create(const std::string& name = "GameObject", Transform* parent = nullptr);

  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  void SetName(const std::string& n) { name_ = n; }
  const std::string& tag() const { return tag_; }
  void SetTag(const std::string& t);
  bool CompareTag(const std::string& t) const { return tag_ == t; }
  int layer() const { return layer_; }
  /// Layers are 0–31; other values are clamped and logged.
  void SetLayer(int l);
  /// Sets the layer of this object and every descendant.
  void SetLayerRecursively(int l);

  bool activeSelf() const { return activeSelf_; }
  // Cached result of this object's switch combined with its ancestors' state; RefreshActive
  // updates it. An object can have activeSelf true and still be inactive here because a parent is
  // off.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool on);

  Transform* transform() const { return transform_; }
  Scene* scene() const { return scene_; }
  // True from the moment destruction is requested, while the object may still exist in memory.
  bool destroyed() const { return destroyRequested_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args);
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  template <class T>
  std::vector<T*> GetComponentsInParent() const;

  // The raw list, including components marked destroyed that the typed searches skip.
  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

  // Engine bookkeeping.
  GameObject() = default;
  void AttachComponent(std::shared_ptr<Component> c, unsigned phaseMask);
  void RefreshActive(bool parentActive);
  uint64_t creationIndex_ = 0;
  bool persistent_ = false;
  bool destroyRequested_ = false;
  bool finalized_ = false;

 private:
  friend class Engine;
  friend class Scene;
  friend class Transform;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  // Starts true, so the first RefreshActive under an inactive parent counts as a change and
  // deactivates the components.
  bool activeInHierarchy_ = true;
  // Null until assigned. SetActive and RefreshActive tolerate that, but the child searches and
  // SetLayerRecursively need it set.
  Transform* transform_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<std::shared_ptr<Component>> components_;
};

/// Calls the engine's lifecycle for a freshly attached component.
void ComponentAttached(GameObject& go, Component& c);

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "components derive from eng::Component");
  auto c = std::make_shared<T>(std::forward<Args>(args)...);
  T* raw = c.get();
  // The phase mask is computed here because the concrete type is known only in this template;
  // AttachComponent sees a plain Component.
  AttachComponent(std::move(c), PhaseMaskOf<T>());
  return raw;
}

template <class T>
T* GameObject::GetComponent() const {
  // With several matches the earliest attached one wins.
  for (auto& c : components_)
    if (!c->destroyed_)
      if (auto* t = ComponentCast<T>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (!c->destroyed_)
      if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  // An inactive object ends the search for its whole branch, since its descendants are inactive
  // too.
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  // Depth first: the first child's entire subtree is searched before the second child.
  for (Transform* ch : transform_->children())
    if (auto* t = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy_) return out;
  // Own matches come before those of the children. With one match here, two under the first child
  // and one under the second, the result holds four in that order.
  for (auto* t : GetComponents<T>()) out.push_back(t);
  for (Transform* ch : transform_->children()) {
    auto sub = ch->gameObject()->GetComponentsInChildren<T>(includeInactive);
    out.insert(out.end(), sub.begin(), sub.end());
  }
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  // Begins with this object itself and ignores active state, so a match on an inactive ancestor is
  // returned.
  for (const Transform* t = transform_; t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<T>()) return c;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInParent() const {
  std::vector<T*> out;
  // Results run from this object up to the root, nearest first.
  for (const Transform* t = transform_; t; t = t->parent())
    for (auto* c : t->gameObject()->GetComponents<T>()) out.push_back(c);
  return out;
}

template <class T>
T* Component::GetComponent() const {
  // Needs the owner that AttachComponent sets, so it cannot be used in a component's constructor.
  return gameObject_->GetComponent<T>();
}

}  // namespace eng
