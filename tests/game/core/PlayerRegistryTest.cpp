// The character registry: insertion order, replacement on respawn, victim resolution from a collider's object,
// and weak entries that never dangle.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "game/core/PlayerRegistry.h"

namespace {

/// Stands in for a character: the registry's rules do not depend on what a character is.
class Character : public eng::Component {};
using Registry = CharacterRegistry<Character>;

// Fixture of the registry tests. Members are destroyed in reverse order of declaration, so the
// registry goes before the engine whose objects it refers to; keep the two in this order.
class PlayerRegistryTest : public ::testing::Test {
 protected:
  // Builds the smallest valid entry: a root object, one component on it, and the registration of
  // that component under the root. Tests rely on the root being the key, so they pass
  // c->gameObject() back for removal and lookup.
  Character* Spawn(const std::string& name) {
    eng::GameObject* root = eng::GameObject::Create(name);
    Character* c = root->AddComponent<Character>();
    registry.Add(root, c);
    return c;
  }
  // Reads the order through Players(), so a change in its enumeration shows up here as a changed
  // list of names.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (Character* c : registry.Players()) out.push_back(c->gameObject()->name());
    return out;
  }
  eng::Engine engine;
  Registry registry;
};

TEST_F(PlayerRegistryTest, EnumeratesInInsertionOrder) {
  for (const char* n : {"Player", "Bot3", "Bot1", "Bot2"}) Spawn(n);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Player", "Bot3", "Bot1", "Bot2"}));
  std::vector<eng::GameObject*> keys = registry.Keys();
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0]->name(), "Player");
  EXPECT_EQ(registry.Count(), 4u);
}

TEST_F(PlayerRegistryTest, ARespawnedCharacterGoesToTheEnd) {
  Character* player = Spawn("Player");
  Spawn("Bot1");
  Spawn("Bot2");
  // The arena respawn removes the old character's entry, then the new one registers when it is created.
  EXPECT_TRUE(registry.Remove(player->gameObject()));
  // Removing takes out the entry and leaves the object alive, which is why player can still be
  // asked for its root here. A second removal finds nothing and says so by returning false.
  EXPECT_FALSE(registry.Remove(player->gameObject()));
  Spawn("Player (respawned)");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Bot1", "Bot2", "Player (respawned)"}));
}

TEST_F(PlayerRegistryTest, RegisteringTheSameRootTwiceKeepsItsPlace) {
  Character* a = Spawn("A");
  Spawn("B");
  // Both components sit on the same root, so the list of names alone cannot tell which of them is
  // registered. The lookup at the end settles it: Add with a known key swaps the component and
  // leaves the position alone.
  Character* again = a->gameObject()->AddComponent<Character>();
  registry.Add(a->gameObject(), again);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(registry.Find(a->gameObject()), again);
}

TEST_F(PlayerRegistryTest, ColliderResolvesThroughItsParentOrItself) {
  Character* bot = Spawn("Bot");
  // The chain is Bot > Body > Hand, with Crate outside it. Bot is the one registered root, so
  // Hand's direct parent is an unregistered object.
  eng::GameObject* body = eng::GameObject::Create("Body", bot->transform());
  eng::GameObject* hand = eng::GameObject::Create("Hand", body->transform());
  eng::GameObject* crate = eng::GameObject::Create("Crate");
  EXPECT_EQ(registry.FindByCollider(bot->gameObject()), bot) << "a collider on the root itself";
  EXPECT_EQ(registry.FindByCollider(body), bot) << "a collider one level down";
  EXPECT_EQ(registry.FindByCollider(hand), nullptr) << "only the direct parent counts";
  EXPECT_EQ(registry.FindByCollider(crate), nullptr);
  EXPECT_EQ(registry.FindByCollider(nullptr), nullptr);
}

TEST_F(PlayerRegistryTest, OwnerIsFoundFromAnyDepthOfTheCharacter) {
  Character* bot = Spawn("Bot");
  eng::GameObject* body = eng::GameObject::Create("Body", bot->transform());
  eng::GameObject* hand = eng::GameObject::Create("Hand", body->transform());
  eng::GameObject* crate = eng::GameObject::Create("Crate");
  EXPECT_EQ(registry.FindOwner(bot->gameObject()), bot);
  // Contrast with FindByCollider, which gives null for this same hand: the owner search goes on
  // past Body up to Bot.
  EXPECT_EQ(registry.FindOwner(hand), bot) << "two levels down";
  EXPECT_EQ(registry.FindOwner(crate), nullptr);
  EXPECT_EQ(registry.FindOwner(nullptr), nullptr);
}

TEST_F(PlayerRegistryTest, ADestroyedCharacterReadsAsAbsent) {
  Character* a = Spawn("A");
  Character* b = Spawn("B");
  // Fetched while the component is still alive, because a can no longer be asked for its object
  // after the destruction.
  eng::GameObject* aRoot = a->gameObject();
  eng::Destroy(aRoot);
  engine.Frame(0.02f);
  EXPECT_EQ(registry.Count(), 1u);
  EXPECT_EQ(registry.Players(), (std::vector<Character*>{b}));
  // The dead entry already counts as gone, so removing it reports false just as for a root that
  // was removed before.
  EXPECT_FALSE(registry.Remove(aRoot));
  registry.Clear();
  EXPECT_TRUE(registry.Empty());
}

}  // namespace
