// GameLogic's helpers: the clock text, random picks on the engine's generator, layers and the tag searches.
#include <gtest/gtest.h>

#include <list>
#include <set>

#include "CoreTestSupport.h"

namespace {

// Exercises the GameLogic helpers in three groups: clock text, random picks, and searches through
// an object tree. The random tests each create an engine first, because its seeded generator
// supplies the draws, and they sample often enough that every allowed value is expected to appear.
// The scene tests share a small four-object tree whose shape makes the search order visible. The
// two empty component types let a search by type find one and skip the other.
class Marker : public eng::Component {};
class Other : public eng::Component {};

TEST(TimeUpdate, FormatsMinutesAndTwoDigitSeconds) {
  struct Case {
    float seconds;
    const char* text;
  };
  // Fractions are cut off, not rounded: 75.9 becomes 75, which is 1 minute and 15 seconds. Minutes
  // are not folded into hours, so 6000 seconds reads "100:00". Negative and NaN times show "0:00".
  for (Case c : {Case{59.99f, "0:59"}, Case{600.0f, "10:00"}, Case{75.9f, "1:15"}, Case{0.0f, "0:00"},
                 Case{0.99f, "0:00"}, Case{60.0f, "1:00"}, Case{61.5f, "1:01"}, Case{3599.0f, "59:59"},
                 Case{6000.0f, "100:00"}, Case{-3.0f, "0:00"}, Case{std::nanf(""), "0:00"}})
    EXPECT_EQ(GameLogic::TimeUpdate(c.seconds), c.text) << c.seconds;
}

TEST(RandomRange, IntExcludesMaxAndReachesEveryOtherValue) {
  eng::Engine engine;
  std::set<int> seen;
  // With five possible values, the chance that 2000 draws miss a given one is 0.8 to the power
  // 2000, so comparing the whole set is not a matter of luck.
  for (int i = 0; i < 2000; ++i) {
    int v = GameLogic::RandomRange(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    seen.insert(v);
  }
  EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
  // An empty range (4, 4) and a reversed one (4, 2) both return the minimum instead of failing.
  EXPECT_EQ(GameLogic::RandomRange(4, 4), 4);
  EXPECT_EQ(GameLogic::RandomRange(4, 2), 4);
}

TEST(RandomRange, FloatStaysWithinBothBounds) {
  eng::Engine engine;
  // Both start far outside the range on the wrong side, so the first draw replaces them.
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 5000; ++i) {
    float v = GameLogic::RandomRange(0.5f, 1.5f);
    ASSERT_GE(v, 0.5f);
    // The upper bound is allowed here, unlike in the int overload, which excludes it.
    ASSERT_LE(v, 1.5f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Each draw has about a 1 in 100 chance of landing in the lowest hundredth, so 5000 draws
  // practically always reach it. The same holds for the top.
  EXPECT_LT(lo, 0.51f);
  EXPECT_GT(hi, 1.49f);
  EXPECT_EQ(GameLogic::RandomRange(2.0f, 2.0f), 2.0f);
}

TEST(RandomRange, DrawsFromTheEngineGenerator) {
  // Every call builds its own engine and destroys it on return, so the second draws(7) starts from
  // the seed again and does not continue the first sequence.
  auto draws = [](uint64_t seed) {
    eng::Engine engine(eng::EngineConfig{seed});
    std::vector<int> out;
    for (int i = 0; i < 16; ++i) out.push_back(GameLogic::RandomRange(0, 1000));
    return out;
  };
  EXPECT_EQ(draws(7), draws(7)) << "the same seed gives the same match";
  EXPECT_NE(draws(7), draws(8));
}

TEST(RandomPicks, UniqueItemIsNeverAUsedOneAndLeavesUsedAlone) {
  eng::Engine engine;
  const std::vector<std::string> names = {"Ana", "Bo", "Cy", "Di", "Ed"};
  const std::vector<std::string> used = {"Bo", "Di"};
  std::set<std::string> seen;
  for (int i = 0; i < 500; ++i) {
    std::string pick = GameLogic::GetUniqueItemFromList(names, used);
    ASSERT_EQ(std::find(used.begin(), used.end(), pick), used.end()) << pick;
    seen.insert(pick);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"Ana", "Cy", "Ed"}));
  EXPECT_EQ(used.size(), 2u);
}

TEST(RandomPicks, FillingABotRosterGivesDistinctNames) {
  eng::Engine engine;
  const std::vector<int> pool = {1, 2, 3, 4, 5, 6, 7};
  std::vector<int> used;
  // Each pick joins used before the next call, so the free items shrink from seven to one and the
  // last pick has no choice left.
  for (size_t i = 0; i < pool.size(); ++i) used.push_back(GameLogic::GetUniqueItemFromList(pool, used));
  EXPECT_EQ(std::set<int>(used.begin(), used.end()).size(), pool.size());
  // Now used covers the whole pool. The helper has to throw, because retrying until a free item
  // turned up would never end.
  EXPECT_THROW(GameLogic::GetUniqueItemFromList(pool, used), std::invalid_argument) << "no free item left";
  EXPECT_THROW(GameLogic::GetUniqueItemFromList(std::vector<int>{}, std::vector<int>{}), std::invalid_argument);
}

TEST(RandomPicks, ValueFromAnySequenceAndEnumValues) {
  eng::Engine engine;
  // A std::list has no random access, so the helper must reach its pick by stepping through the
  // iterators.
  const std::list<char> letters = {'a', 'b', 'c'};
  std::set<char> seen;
  for (int i = 0; i < 300; ++i) seen.insert(GameLogic::GetRandomValueFromIEnumerable(letters));
  EXPECT_EQ(seen, (std::set<char>{'a', 'b', 'c'}));
  EXPECT_THROW(GameLogic::GetRandomValueFromIEnumerable(std::vector<int>{}), std::invalid_argument);

  std::set<PowerUpType> kinds;
  for (int i = 0; i < 300; ++i) kinds.insert(GameLogic::GetRandomEnumOfType<PowerUpType>());
  EXPECT_EQ(kinds, (std::set<PowerUpType>{PowerUpType::Helicopter, PowerUpType::FastWurst, PowerUpType::IronWeeny}));
  for (int i = 0; i < 300; ++i) {
    auto skin = GameLogic::GetRandomEnumOfType<PlumboType>();
    ASSERT_TRUE(IsEnumValue<PlumboType>(static_cast<int>(skin)));
  }
}

class SceneHelpersTest : public ::testing::Test {
 protected:
  // Builds Root with children A and C, and B under A. Visited depth first, that is Root, A, B, C.
  // The engine is a member, so it already exists when the objects are created.
  void SetUp() override {
    root = eng::GameObject::Create("Root");
    a = eng::GameObject::Create("A", root->transform());
    b = eng::GameObject::Create("B", a->transform());
    c = eng::GameObject::Create("C", root->transform());
  }
  eng::Engine engine;
  eng::GameObject *root = nullptr, *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(SceneHelpersTest, SetLayerRecursivelyReachesEveryDescendant) {
  // It has no parent, so it shows that the layer change stays inside the subtree of A.
  eng::GameObject* outside = eng::GameObject::Create("Outside");
  GameLogic::SetLayerRecursively(a, 9);
  EXPECT_EQ(a->layer(), 9);
  EXPECT_EQ(b->layer(), 9);
  EXPECT_EQ(root->layer(), 0);
  EXPECT_EQ(c->layer(), 0);
  EXPECT_EQ(outside->layer(), 0);
  GameLogic::SetLayerRecursively(nullptr, 3);  // logged, nothing else
}

TEST_F(SceneHelpersTest, TagSearchesRejectAMissingParentOrAnEmptyTag) {
  struct Case {
    eng::GameObject* parent;
    std::string tag;
  };
  for (const Case& k : {Case{nullptr, "Trap"}, Case{root, ""}, Case{nullptr, ""}}) {
    EXPECT_THROW(GameLogic::FindComponentsInChildrenWithTag<Marker>(k.parent, k.tag, false), std::invalid_argument);
    EXPECT_THROW(GameLogic::FindComponentInChildWithTag<Marker>(k.parent, k.tag, true), std::invalid_argument);
  }
}

TEST_F(SceneHelpersTest, NoComponentAtAllIsNoneAndUntaggedOnesAreEmpty) {
  // The list search tells two cases apart: nullopt means no Marker was found at all, while an
  // empty vector means there are Markers but none with the tag. The single search returns null for
  // both.
  EXPECT_FALSE(GameLogic::FindComponentsInChildrenWithTag<Marker>(root, "Trap", true).has_value());
  EXPECT_EQ(GameLogic::FindComponentInChildWithTag<Marker>(root, "Trap", true), nullptr);

  c->AddComponent<Marker>();
  auto found = GameLogic::FindComponentsInChildrenWithTag<Marker>(root, "Trap", true);
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(found->empty());
  EXPECT_EQ(GameLogic::FindComponentInChildWithTag<Marker>(root, "Trap", true), nullptr);
}

TEST_F(SceneHelpersTest, FindsTaggedComponentsOnTheParentAndBelowInHierarchyOrder) {
  Marker* onRoot = root->AddComponent<Marker>();
  Marker* onB = b->AddComponent<Marker>();
  Marker* onC = c->AddComponent<Marker>();
  a->AddComponent<Marker>();  // untagged
  c->AddComponent<Other>();
  root->SetTag("Trap");
  b->SetTag("Trap");
  c->SetTag("Trap");
  auto found = GameLogic::FindComponentsInChildrenWithTag<Marker>(root, "Trap", false);
  ASSERT_TRUE(found.has_value());
  // B comes before C although it lies one level deeper, which a breadth-first walk would reverse.
  // The untagged Marker on A and the Other on C are left out.
  EXPECT_EQ(*found, (std::vector<Marker*>{onRoot, onB, onC}));
  EXPECT_EQ(GameLogic::FindComponentInChildWithTag<Marker>(root, "Trap", false), onRoot);
  // The Marker on A itself has no tag, so the search goes on to its child B.
  EXPECT_EQ(GameLogic::FindComponentInChildWithTag<Marker>(a, "Trap", false), onB);
}

TEST_F(SceneHelpersTest, InactiveObjectsCountOnlyWhenForced) {
  Marker* onB = b->AddComponent<Marker>();
  b->SetTag("Trap");
  // Only A is switched off. B keeps its own setting but is inactive through its parent, and the
  // unforced searches must skip it too.
  a->SetActive(false);
  // The answer is nullopt and not an empty vector, because an inactive Marker is not counted as
  // found when the search is not forced.
  EXPECT_FALSE(GameLogic::FindComponentsInChildrenWithTag<Marker>(root, "Trap", false).has_value());
  EXPECT_EQ(GameLogic::FindComponentInChildWithTag<Marker>(root, "Trap", false), nullptr);
  auto forced = GameLogic::FindComponentsInChildrenWithTag<Marker>(root, "Trap", true);
  ASSERT_TRUE(forced.has_value());
  EXPECT_EQ(*forced, (std::vector<Marker*>{onB}));
  EXPECT_EQ(GameLogic::FindComponentInChildWithTag<Marker>(root, "Trap", true), onB);
}

}  // namespace
