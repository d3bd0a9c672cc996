#pragma once
/// The registry of every character of the match, keyed by the character's root scene object and enumerated in
/// insertion order (the local player first, then the bots in spawn order). Entries hold weak handles: a
/// character whose object is gone reads as absent instead of dangling.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

/// Generic over the character type so the rules can be exercised without a full character.
template <class P>
class CharacterRegistry {
 public:
  struct Entry {
    eng::Ref<eng::GameObject> key;
    eng::Ref<P> player;
  };

  /// Registers `player` under `root`. A root that is already registered keeps its place and gets the new
  /// character (logged: a character registers once).
  void Add(eng::GameObject* root, eng::Ref<P> player) {
    if (!root) {
      eng::log::Warn("PlayerRegistry: a character tried to register without a scene object");
      return;
    }
    // Entries of destroyed objects go first, so a new object at a recycled address is not mistaken for them.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !Live(e); }),
                   entries_.end());
    for (Entry& e : entries_) {
      if (e.key.get() == root) {
        eng::log::Warn("PlayerRegistry: '{}' registered twice; keeping the latest character", root->name());
        e.player = std::move(player);
        return;
      }
    }
    entries_.push_back(Entry{eng::Ref<eng::GameObject>(root), std::move(player)});
  }

  /// Removes the entry of `root`; false when there was none.
  bool Remove(const eng::GameObject* root) {
    if (!root) return false;
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [root](const Entry& e) { return e.key.alive() && e.key.get() == root; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
  }

  void Clear() { entries_.clear(); }

  /// The character registered under `root`, or nullptr.
  P* Find(const eng::GameObject* root) const {
    if (!root) return nullptr;
    for (const Entry& e : entries_)
      if (Live(e) && e.key.get() == root) return e.player.get();
    return nullptr;
  }

  bool Contains(const eng::GameObject* root) const { return Find(root) != nullptr; }

  /// The character a collider on `colliderObject` belongs to: the one registered under the collider's parent
  /// object, or under the collider's own object when it has no parent; nullptr when it is not a character.
  P* FindByCollider(const eng::GameObject* colliderObject) const {
    if (!colliderObject) return nullptr;
    const eng::Transform* parent = colliderObject->transform()->parent();
    return Find(parent ? parent->gameObject() : colliderObject);
  }

  /// The character whose root is `object` or one of its ancestors (any part of a character: body, rig, attack
  /// area), or nullptr.
  P* FindOwner(const eng::GameObject* object) const {
    for (const eng::Transform* t = object ? object->transform() : nullptr; t; t = t->parent())
      if (P* p = Find(t->gameObject())) return p;
    return nullptr;
  }

  /// Live characters in insertion order (a copy: the registry may change while the caller walks it).
  std::vector<P*> Players() const {
    std::vector<P*> out;
    for (const Entry& e : entries_)
      if (Live(e)) out.push_back(e.player.get());
    return out;
  }

  /// Live root objects in insertion order.
  std::vector<eng::GameObject*> Keys() const {
    std::vector<eng::GameObject*> out;
    for (const Entry& e : entries_)
      if (Live(e)) out.push_back(e.key.get());
    return out;
  }

  /// Number of live entries.
  size_t Count() const { return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), Live)); }
  bool Empty() const { return Count() == 0; }

 private:
  static bool Live(const Entry& e) { return e.key.alive() && e.player.alive(); }
  std::vector<Entry> entries_;
};

class PlayerState;
/// The match's registry of characters (`GameLogic::currentPlayers`).
using PlayerRegistry = CharacterRegistry<PlayerState>;
