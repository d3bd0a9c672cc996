// Blending two poses: every bone either pose sets, once, with the channels only one of them sets blended against
// the rest pose.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/anim/AnimPose.h"

namespace eng {
namespace {

BoneValue RestFor(const std::string& bone) {
  // Distinct rests per bone, so a blend against the wrong bone's rest shows.
  const float k = static_cast<float>(bone.size());
  BoneValue v;
  v.position = Vec3(k, 2 * k, 0);
  v.scale = Vec3(1 + k, 1, 1);
  return v;
}

TEST(AnimPoseBlend, MeetsEveryBoneOfEitherPoseOnceAndBlendsAgainstTheRest) {
  AnimPose a(RestFor), b(RestFor);
  a.SetPosition("Arm", {1, 0, 0});
  a.SetScale("Leg", {2, 2, 2});
  a.SetPosition("Zed", {0, 0, 4});
  b.SetPosition("Arm", {3, 0, 0});
  b.SetRotation("Leg", Euler({0, 90, 0}));
  b.SetPosition("Body", {0, 8, 0});
  b.SetPosition("", {5, 5, 5});  // the animator's own object
  const AnimPose out = AnimPose::Blend(a, b, 0.25f);

  std::vector<std::string> names;
  for (const auto& [n, v] : out.bones()) names.push_back(n);
  EXPECT_EQ(names, (std::vector<std::string>{"", "Arm", "Body", "Leg", "Zed"}));

  struct Case {
    const char* bone;
    bool hasPosition, hasRotation, hasScale;
  };
  const Case cases[] = {
      {"Arm", true, false, false},   // both set it
      {"Body", true, false, false},  // b only
      {"Zed", true, false, false},   // a only
      {"", true, false, false},      // b only, the animator's own object
  };
  for (const Case& c : cases) {
    const BoneValue* v = out.Find(c.bone);
    ASSERT_NE(v, nullptr) << c.bone;
    EXPECT_EQ(v->hasPosition, c.hasPosition) << c.bone;
    EXPECT_EQ(v->hasRotation, c.hasRotation) << c.bone;
    EXPECT_EQ(v->hasScale, c.hasScale) << c.bone;
  }
  // Positions worked out from the rests: Body rests at (4, 8, 0), Zed at (3, 6, 0), "" at the origin.
  EXPECT_EQ(out.Find("Arm")->position, glm::mix(Vec3(1, 0, 0), Vec3(3, 0, 0), 0.25f));
  EXPECT_EQ(out.Find("Body")->position, glm::mix(Vec3(4, 8, 0), Vec3(0, 8, 0), 0.25f));
  EXPECT_EQ(out.Find("Zed")->position, glm::mix(Vec3(0, 0, 4), Vec3(3, 6, 0), 0.25f));
  EXPECT_EQ(out.Find("")->position, glm::mix(Vec3(0, 0, 0), Vec3(5, 5, 5), 0.25f));
  // Leg: scale from a only, rotation from b only, each against the rest.
  const BoneValue* leg = out.Find("Leg");
  EXPECT_TRUE(leg->hasScale && leg->hasRotation && !leg->hasPosition);
  EXPECT_EQ(leg->scale, glm::mix(Vec3(2, 2, 2), Vec3(4, 1, 1), 0.25f));
  EXPECT_EQ(leg->rotation, Slerp(Quat(1, 0, 0, 0), Euler({0, 90, 0}), 0.25f));
  EXPECT_EQ(leg->position, Vec3(3, 6, 0));
}

TEST(AnimPoseBlend, AnEmptySideBlendsTheOtherWithTheRest) {
  AnimPose a(RestFor), none(RestFor);
  a.SetPosition("Arm", {1, 0, 0});
  for (float w : {0.0f, 0.5f, 1.0f}) {
    const AnimPose left = AnimPose::Blend(a, none, w), right = AnimPose::Blend(none, a, w);
    ASSERT_EQ(left.bones().size(), 1u);
    ASSERT_EQ(right.bones().size(), 1u);
    EXPECT_EQ(left.Find("Arm")->position, glm::mix(Vec3(1, 0, 0), Vec3(3, 6, 0), w)) << w;
    EXPECT_EQ(right.Find("Arm")->position, glm::mix(Vec3(3, 6, 0), Vec3(1, 0, 0), w)) << w;
  }
  EXPECT_TRUE(AnimPose::Blend(none, none, 0.5f).bones().empty());
}

TEST(BoneIds, OneNumberPerNameForTheWholeProcess) {
  // Names that differ only slightly are different bones; asking again gives the same number and name back.
  const std::vector<std::string> names = {"", "Body", "body", "Body ", "ArmL", "ArmR", "A fairly long bone name"};
  std::vector<BoneId> ids;
  for (const std::string& n : names) ids.push_back(BoneIdOf(n));
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(BoneIdOf(names[i]), ids[i]) << names[i];
    EXPECT_EQ(BoneName(ids[i]), names[i]);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]) << names[i] << " / " << names[j];
  }
}

TEST(AnimPoseBones, ANumberAndItsNameAreTheSameBone) {
  AnimPose p(RestFor);
  p.SetPosition(BoneIdOf("Arm"), {1, 2, 3});
  p.Rotate("Leg", {0, 90, 0});
  ASSERT_NE(p.Find("Arm"), nullptr);
  EXPECT_EQ(p.Find("Arm")->position, Vec3(1, 2, 3));
  ASSERT_NE(p.Find(BoneIdOf("Leg")), nullptr);
  EXPECT_EQ(p.Find(BoneIdOf("Leg"))->rotation, Euler({0, 90, 0}));
  EXPECT_EQ(p.Find("Leg")->position, Vec3(3, 6, 0)) << "an untouched channel holds the bone's rest";
  EXPECT_EQ(p.Find("Neck"), nullptr);
}

TEST(AnimPoseBones, AClearedPoseKeepsNothingOfWhatItHeldBefore) {
  AnimPose p(RestFor);
  p.SetPosition("Arm", {9, 9, 9});
  p.SetScale("Leg", {5, 5, 5});
  p.Clear();
  EXPECT_TRUE(p.bones().empty());
  EXPECT_EQ(p.Find("Arm"), nullptr);
  // Set again, a bone starts from its rest: the old position of its slot does not come back.
  p.SetRotation("Arm", Euler({0, 0, 30}));
  const BoneValue* arm = p.Find("Arm");
  ASSERT_NE(arm, nullptr);
  EXPECT_FALSE(arm->hasPosition);
  EXPECT_EQ(arm->position, Vec3(3, 6, 0));
  EXPECT_EQ(p.bones().size(), 1u);
  EXPECT_EQ(p.Find("Leg"), nullptr);
}

void ExpectSameBones(const AnimPose& got, const AnimPose& want) {
  const auto g = got.bones(), w = want.bones();
  ASSERT_EQ(g.size(), w.size());
  for (auto gi = g.begin(), wi = w.begin(); gi != g.end(); ++gi, ++wi) {
    EXPECT_EQ(gi->first, wi->first);
    EXPECT_EQ(gi->second.position, wi->second.position) << gi->first;
    EXPECT_EQ(gi->second.rotation, wi->second.rotation) << gi->first;
    EXPECT_EQ(gi->second.scale, wi->second.scale) << gi->first;
    EXPECT_EQ(gi->second.hasPosition, wi->second.hasPosition) << gi->first;
    EXPECT_EQ(gi->second.hasRotation, wi->second.hasRotation) << gi->first;
    EXPECT_EQ(gi->second.hasScale, wi->second.hasScale) << gi->first;
  }
}

TEST(AnimPoseBones, BlendingIntoAUsedPoseGivesWhatAFreshBlendGives) {
  AnimPose a(RestFor), b(RestFor), out(RestFor);
  a.SetPosition("Arm", {1, 0, 0});
  a.Rotate("Head", {0, 45, 0});
  b.SetScale("Arm", {2, 1, 1});
  b.SetPosition("Tail", {0, 0, 7});
  // What out held before: a bone neither side sets, and one both set.
  out.SetPosition("Wing", {4, 4, 4});
  out.SetRotation("Arm", Euler({90, 0, 0}));
  AnimPose::BlendInto(out, a, b, 0.3f);
  ExpectSameBones(out, AnimPose::Blend(a, b, 0.3f));
  EXPECT_EQ(out.Find("Wing"), nullptr);
  // And a copy is the pose it copied, whatever the copy held.
  AnimPose copy(RestFor);
  copy.SetPosition("Wing", {1, 1, 1});
  copy.CopyFrom(a);
  ExpectSameBones(copy, a);
}

// The quick Euler rotation the clips use must be Euler's own result, bit for bit: a clip's pose feeds the bones'
// transforms, and through them the play.
bool AnimPoseTestSameBits(const Quat& a, const Quat& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(AnimPoseFastEuler, GivesEulersBitsForZeroSignedZeroAndOddAngles) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float parts[] = {0.0f,  -0.0f, 1e-30f,  -1e-30f, 1e-7f,  0.5f,   -6.0f, 10.0f, 40.0f, -35.0f,
                         90.0f, 150.f, -150.0f, 180.0f,  360.0f, 720.0f, 1e6f,  -1e7f, inf,   -inf};
  int compared = 0;
  for (float x : parts)
    for (float y : parts)
      for (float z : parts) {
        const Vec3 d(x, y, z);
        const Quat want = Euler(d), got = FastEuler(d);
        ASSERT_TRUE(AnimPoseTestSameBits(want, got))
            << "angles (" << x << ", " << y << ", " << z << "): Euler (" << want.w << ", " << want.x << ", " << want.y
            << ", " << want.z << "), quick (" << got.w << ", " << got.x << ", " << got.y << ", " << got.z << ")";
        ++compared;
      }
  EXPECT_EQ(compared, 20 * 20 * 20);
  // A NaN angle gives NaN parts in both (NaN bits may differ in payload, so compare by kind).
  const Quat want = Euler(Vec3(nan, 0, 0)), got = FastEuler(Vec3(nan, 0, 0));
  EXPECT_TRUE(std::isnan(want.w) && std::isnan(got.w));
  EXPECT_TRUE(std::isnan(want.x) && std::isnan(got.x));
}

TEST(AnimPoseFastEuler, GivesEulersBitsOverASweepOfClipLikeAngles) {
  // The angles clips make from waves: a single moving axis, two, or all three, over many phases.
  for (int i = 0; i < 4000; ++i) {
    const float t = static_cast<float>(i) * 0.0137f;
    const float w = std::sin(6.2831853f * t);
    const Vec3 cases[] = {{40 * w, 0, 0},
                          {0, 0, -6 - 4 * w},
                          {12, 0, 4 * w},
                          {-35 * w, 0, 10},
                          {0, 360 * t, 0},
                          {20 * w, 0, 15 * std::sin(3.1f * t)},
                          {-18 * w, 0.5f * w, -50 * w}};
    for (const Vec3& d : cases) ASSERT_TRUE(AnimPoseTestSameBits(Euler(d), FastEuler(d))) << i;
  }
}

TEST(AnimPoseFastEuler, RotateTurnsTheRestByTheEulerRotation) {
  AnimPose p([](const std::string&) {
    BoneValue v;
    v.rotation = Euler(Vec3(10, 20, 30));
    return v;
  });
  p.Rotate("Arm", Vec3(0, 0, 37.5f));
  const BoneValue* v = p.Find("Arm");
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->hasRotation);
  EXPECT_TRUE(AnimPoseTestSameBits(v->rotation, Euler(Vec3(10, 20, 30)) * Euler(Vec3(0, 0, 37.5f))));
}

}  // namespace
}  // namespace eng
