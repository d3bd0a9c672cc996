// A generation cache makes each key's value once while it is in use, never answers a key with another key's value,
// and lets go of what a whole generation did not use.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "engine/core/GenerationCache.h"

namespace {

using Key = std::tuple<int, float>;
using Cache = eng::GenerationCache<Key, std::string>;

std::string Made(const Key& k) { return std::to_string(std::get<0>(k)) + ":" + std::to_string(std::get<1>(k)); }

TEST(GenerationCache, EachKeyGetsItsOwnValueMadeOnce) {
  Cache cache;
  int made = 0;
  auto get = [&](const Key& k) { return cache.GetOrMake(k, [&] { return ++made, Made(k); }); };
  // Keys that differ in one part only, a float that differs in its last bit included.
  const Key keys[] = {{1, 0.5f}, {2, 0.5f}, {1, 0.25f}, {1, std::nextafter(0.5f, 1.0f)}};
  for (const Key& k : keys) EXPECT_EQ(get(k), Made(k));
  EXPECT_EQ(made, 4);
  for (const Key& k : keys) EXPECT_EQ(get(k), Made(k));
  EXPECT_EQ(made, 4);
  EXPECT_EQ(cache.hits(), 4u);
}

TEST(GenerationCache, KeepsTheLastGenerationAndDropsWhatItDidNotUse) {
  Cache cache;
  int made = 0;
  auto get = [&](const Key& k) { return cache.GetOrMake(k, [&] { return ++made, Made(k); }); };
  get({1, 0}), get({2, 0});
  cache.NextGeneration();
  EXPECT_EQ(get({1, 0}), Made({1, 0}));  // from the last generation
  EXPECT_EQ(made, 2);
  cache.NextGeneration();  // {2, 0} was not used in the generation that ended
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(get({2, 0}), Made({2, 0}));
  EXPECT_EQ(made, 3);
  cache.Clear();
  EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
