// A transform's world values and version follow every change of it and of its ancestors, however the reads and
// writes interleave: a clean read after a change never serves a value from before it.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

using namespace eng;

namespace {

/// A chain root -> mid -> leaf, plus a second root to move the leaf's branch under.
struct Chain {
  Transform* root = GameObject::Create("root")->transform();
  Transform* mid = GameObject::Create("mid", root)->transform();
  Transform* leaf = GameObject::Create("leaf", mid)->transform();
  Transform* other = GameObject::Create("other")->transform();
  Chain() {
    root->SetLocalPosition({1, 2, 3});
    mid->SetLocalRotation(Euler({0, 30, 0}));
    leaf->SetLocalPosition({0, 0, 2});
    other->SetLocalRotation(Euler({10, 0, 0}));
  }
};

/// The world rotation and position the chain's local values give, computed from scratch.
Quat ExpectedRotation(const Transform* t) {
  Quat q = t->localRotation();
  for (const Transform* p = t->parent(); p; p = p->parent()) q = p->localRotation() * q;
  return glm::normalize(q);
}

TEST(TransformCache, EveryChangeAboveOrAtALeafMovesItsVersionAndWorldValues) {
  const std::vector<std::pair<const char*, std::function<void(Chain&)>>> cases = {
      {"the root turns",
       [](Chain& c) {
         c.root->SetLocalRotation(Euler({0, 0, 45}));
       }},
      {"the root moves",
       [](Chain& c) {
         c.root->SetLocalPosition({5, 0, 0});
       }},
      {"the middle turns",
       [](Chain& c) {
         c.mid->SetRotation(Euler({0, 90, 0}));
       }},
      {"the middle grows",
       [](Chain& c) {
         c.mid->SetLocalScale({2, 2, 2});
       }},
      {"the leaf turns",
       [](Chain& c) {
         c.leaf->SetLocalRotation(Euler({20, 0, 0}));
       }},
      {"the branch moves under another root", [](Chain& c) { c.mid->SetParent(c.other, false); }},
  };
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    Engine engine;
    Chain c;
    // Read everything first, so the leaf holds cached values; then change twice (a dirty subtree changed again).
    const uint64_t before = c.leaf->version();
    const Quat rotBefore = c.leaf->rotation();
    const Vec3 posBefore = c.leaf->position();
    const Vec3 midBefore = c.mid->position();
    const Mat4 inverseBefore = c.leaf->worldToLocalMatrix();
    change(c);
    const uint64_t once = c.leaf->version();
    EXPECT_NE(once, before);
    // The same change again (a dirty subtree changed again): a setter's version still moves on; reparenting to
    // the parent it has is no change.
    change(c);
    if (c.mid->parent() != c.other) {
      EXPECT_NE(c.leaf->version(), once);
    }
    EXPECT_EQ(c.leaf->rotation(), ExpectedRotation(c.leaf));
    const Vec3 expected = Vec3(c.mid->localToWorldMatrix() * Vec4(c.leaf->localPosition(), 1.0f));
    EXPECT_EQ(c.leaf->position(), expected);
    // The kept inverse is the inverse of the matrix of now, bit for bit, however often it is asked.
    for (Transform* t : {c.leaf, c.mid}) {
      const Mat4 fresh = glm::inverse(t->localToWorldMatrix());
      EXPECT_EQ(t->worldToLocalMatrix(), fresh) << t->name();
      EXPECT_EQ(t->worldToLocalMatrix(), fresh) << t->name();
    }
    if (c.leaf->position() != posBefore || c.leaf->rotation() != rotBefore) {
      EXPECT_NE(c.leaf->worldToLocalMatrix(), inverseBefore);
    }
    EXPECT_FALSE(c.leaf->rotation() == rotBefore && c.leaf->position() == posBefore && c.mid->position() == midBefore &&
                 c.leaf->lossyScale() == Vec3(1))
        << "the case changes nothing, so it tests nothing";
  }
}

TEST(TransformCache, AChangeElsewhereLeavesAVersionAlone) {
  Engine engine;
  Chain c;
  const uint64_t leaf = c.leaf->version(), root = c.root->version();
  c.other->SetLocalPosition({9, 9, 9});
  GameObject::Create("sibling", c.mid)->transform()->SetLocalPosition({1, 0, 0});
  EXPECT_EQ(c.leaf->version(), leaf);
  c.leaf->SetLocalPosition({0, 1, 0});  // a child's change is not its parent's
  EXPECT_EQ(c.root->version(), root);
}

// A parent changed while its child's matrix was already out of date, then the parent read first: the child
// still sees the change.
TEST(TransformCache, AChildReadAfterItsParentSeesEveryChange) {
  Engine engine;
  Chain c;
  c.root->SetLocalPosition({0, 0, 0});
  (void)c.mid->position();  // the middle is clean, the leaf is not
  c.root->SetLocalPosition({0, 10, 0});
  (void)c.root->position();
  c.root->SetLocalPosition({0, 20, 0});
  EXPECT_FLOAT_EQ(c.leaf->position().y, 20.0f);
  EXPECT_FLOAT_EQ(c.mid->position().y, 20.0f);
}

// Setting both world values at once gives the transform exactly what setting the rotation and then the position
// gives it, on a root and under a turned, scaled and moved parent, and still refuses a non-finite part on its own.
TEST(TransformCache, SetPositionAndRotationIsSetRotationThenSetPosition) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    bool underParent;
    Vec3 p;
    Quat q;
  };
  const Case cases[] = {
      {"root", false, {1.5f, -2.25f, 7.1f}, Euler({10, 20, 30})},
      {"under the middle", true, {1.5f, -2.25f, 7.1f}, Euler({10, 20, 30})},
      {"unnormalised rotation", true, {0.3f, 0, -4}, Quat(2, 0.1f, 0.2f, 0.3f)},
      {"non-finite position", true, {inf, 0, 0}, Euler({0, 45, 0})},
      {"non-finite rotation", true, {3, 4, 5}, Quat(inf, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine engine;
    Chain both, apart;
    for (Chain* ch : {&both, &apart}) {
      ch->mid->SetLocalScale({1.5f, 0.5f, 2});
      ch->mid->SetLocalPosition({-3, 1, 0.25f});
    }
    Transform* one = c.underParent ? both.leaf : both.root;
    Transform* two = c.underParent ? apart.leaf : apart.root;
    (void)one->position();
    const uint64_t before = one->version();
    one->SetPositionAndRotation(c.p, c.q);
    two->SetRotation(c.q);
    two->SetPosition(c.p);
    EXPECT_EQ(one->localPosition(), two->localPosition());
    EXPECT_EQ(one->localRotation(), two->localRotation());
    EXPECT_EQ(one->localToWorldMatrix(), two->localToWorldMatrix());
    EXPECT_NE(one->version(), before);
    // The rest of the hierarchy follows: the leaf under a moved root is moved too.
    EXPECT_EQ(both.leaf->position(), apart.leaf->position());
  }
}

}  // namespace
