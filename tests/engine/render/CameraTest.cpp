// World/viewport/screen conversions of the camera, its rays, and agreement with the GL matrices it draws with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"

namespace eng {
namespace {

// Compares each component on its own against an absolute tolerance, so a failure shows which axis
// is off.
void ExpectNear(const Vec3& a, const Vec3& b, float tol, const char* what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Screen size is global state: 800 by 600 gives these tests an aspect of 4/3, and TearDown
    // puts 720 by 1280 back for whatever runs next in the process.
    Screen::SetSize(800, 600);
    GameObject* g = GameObject::Create("cam");
    cam = g->AddComponent<Camera>();
    cam->fieldOfView = 60;
  }
  void TearDown() override { Screen::SetSize(720, 1280); }
  Engine engine;
  Camera* cam = nullptr;
};

// The world-to-camera matrix is kept while the camera stands still: every pose change, of the camera or of its
// parent, however small, gives the matrix of the new pose, exactly as a fresh inverse would.
TEST_F(CameraTest, TheKeptWorldToCameraMatrixFollowsEveryPoseChange) {
  GameObject* rig = GameObject::Create("rig");
  cam->transform()->SetParent(rig->transform());
  // Builds the matrix from world position and rotation alone, with no scale. The comparison below
  // is bit for bit, so the order of these operations matters as much as their result.
  auto fresh = [&] {
    const Transform* t = cam->transform();
    return glm::inverse(glm::translate(Mat4(1.0f), t->position()) * glm::mat4_cast(t->rotation()));
  };
  // The moves run in order and each starts from the pose the last one left. The empty first one
  // checks the starting pose. 3.0000005f is only two float steps above 3, so a change test with a
  // tolerance would miss it and return the old matrix.
  const std::function<void()> moves[] = {
      [] {},
      [&] { cam->transform()->SetPosition(Vec3(1, 2, 3)); },
      [&] { cam->transform()->SetPosition(Vec3(1, 2, 3.0000005f)); },
      [&] { cam->transform()->SetRotation(Euler(Vec3(30, 10, 0))); },
      [&] { rig->transform()->SetPosition(Vec3(-4, 0, 2)); },
      [&] { rig->transform()->SetRotation(Euler(Vec3(0, 90, 0))); },
      [&] { cam->transform()->SetLocalPosition(Vec3(0)); },
      [&] { rig->transform()->SetPosition(Vec3(-0.0f, 0, 0)); },
  };
  for (size_t i = 0; i < std::size(moves); ++i) {
    moves[i]();
    const Mat4 expected = fresh();
    // The first ask follows the move; the second has no change in between, so it covers the path
    // that returns the kept matrix.
    for (int repeat = 0; repeat < 2; ++repeat)
      EXPECT_EQ(0, std::memcmp(&expected, &cam->worldToCameraMatrix()[0][0], sizeof expected))
          << "move " << i << ", ask " << repeat;
  }
}

TEST_F(CameraTest, PointsAheadMapToTheExpectedViewportPositions) {
  // With a 60 degree vertical field of view the half angle is 30 degrees and its tangent about
  // 0.577. At depth 10 the view reaches 5.77 up and, times 4/3, 7.70 sideways, which are the
  // points expected on the top and left edges.
  const float tanHalf = std::tan(30.0f * kDeg2Rad);
  const float aspect = 800.0f / 600.0f;
  struct Case {
    Vec3 world, viewport;
  } cases[] = {
      {{0, 0, 10}, {0.5f, 0.5f, 10}},
      {{0, 10 * tanHalf, 10}, {0.5f, 1.0f, 10}},
      {{-10 * tanHalf * aspect, 0, 10}, {0.0f, 0.5f, 10}},
      {{5 * tanHalf * aspect, -5 * tanHalf, 5}, {1.0f, 0.0f, 5}},
  };
  for (const Case& c : cases) ExpectNear(cam->WorldToViewportPoint(c.world), c.viewport, 1e-4f, "viewport");
  ExpectNear(cam->WorldToScreenPoint({0, 10 * tanHalf, 10}), {400, 600, 10}, 1e-2f, "screen origin bottom-left");
}

// Behind the camera the divide by a negative depth mirrors x and y. The way back multiplies by the
// same signed depth, which undoes the mirroring, so the conversions must keep the sign of z.
TEST_F(CameraTest, RoundTripsIncludingPointsBehindTheCamera) {
  cam->transform()->SetPosition({3, 4, -5});
  cam->transform()->SetRotation(Euler(20, 35, 10));
  const Vec3 points[] = {{0, 0, 0}, {10, -2, 7}, {3, 4, -15}, {-20, 5, -30}, {3.5f, 4.2f, -4.9f}};
  for (const Vec3& p : points) {
    const Vec3 s = cam->WorldToScreenPoint(p);
    ExpectNear(cam->ScreenToWorldPoint(s), p, 1e-3f, "screen round trip");
    const Vec3 v = cam->WorldToViewportPoint(p);
    ExpectNear(cam->ViewportToWorldPoint(v), p, 1e-3f, "viewport round trip");
    // z is the signed distance along the camera's forward axis.
    EXPECT_NEAR(v.z, glm::dot(p - cam->transform()->position(), cam->transform()->forward()), 1e-3f);
  }
  EXPECT_LT(cam->WorldToViewportPoint(cam->transform()->position() - cam->transform()->forward() * 3.0f).z, 0);
}

TEST_F(CameraTest, GlMatricesAgreeWithTheConversions) {
  cam->transform()->SetPosition({1, 2, -8});
  cam->transform()->SetRotation(Euler(15, -25, 0));
  const Mat4 vp = cam->projectionMatrix() * cam->viewMatrix();
  const Vec3 points[] = {{0, 0, 0}, {2, 1, 3}, {-3, 4, 6}};
  for (const Vec3& p : points) {
    const Vec4 clip = vp * Vec4(p, 1);
    ASSERT_GT(clip.w, 0) << "points in front of the camera have positive clip w";
    // The divide by w gives coordinates from -1 to 1, while the viewport runs from 0 to 1; halving
    // and adding 0.5 maps one to the other, so -1 becomes 0 and 1 becomes 1.
    const Vec3 ndc = Vec3(clip) / clip.w;
    const Vec3 v = cam->WorldToViewportPoint(p);
    EXPECT_NEAR(ndc.x * 0.5f + 0.5f, v.x, 1e-4f);
    EXPECT_NEAR(ndc.y * 0.5f + 0.5f, v.y, 1e-4f);
    EXPECT_GT(ndc.z, -1);
    EXPECT_LT(ndc.z, 1);
  }
  // Depth grows with distance along forward.
  const Vec4 nearClip = vp * Vec4(cam->transform()->position() + cam->transform()->forward() * 2.0f, 1);
  const Vec4 farClip = vp * Vec4(cam->transform()->position() + cam->transform()->forward() * 20.0f, 1);
  EXPECT_LT(nearClip.z / nearClip.w, farClip.z / farClip.w);
}

TEST_F(CameraTest, RaysStartOnTheNearPlaneAndPassThroughTheirViewportPoint) {
  cam->transform()->SetPosition({0, 5, -5});
  cam->transform()->LookAt({0, 0, 0});
  const Vec2 vps[] = {{0.5f, 0.5f}, {0, 0}, {1, 1}, {0.2f, 0.9f}};
  for (const Vec2& v : vps) {
    const Ray r = cam->ViewportPointToRay(v);
    EXPECT_NEAR(glm::length(r.direction), 1.0f, 1e-5f);
    // The viewport z is the depth along forward, so this holds for rays through the corners too,
    // whose origins lie farther from the camera than nearClipPlane.
    EXPECT_NEAR(cam->WorldToViewportPoint(r.origin).z, cam->nearClipPlane, 1e-4f);
    // The ray's line passes through the camera position, so every distance along it must land on
    // the same viewport point.
    for (float t : {1.0f, 10.0f, 50.0f}) {
      const Vec3 back = cam->WorldToViewportPoint(r.GetPoint(t));
      EXPECT_NEAR(back.x, v.x, 1e-4f);
      EXPECT_NEAR(back.y, v.y, 1e-4f);
    }
    // The camera covers the whole screen here, so a viewport point scales straight to pixels:
    // (0.2, 0.9) becomes (160, 540).
    const Ray s = cam->ScreenPointToRay(Vec2(v.x * 800, v.y * 600));
    ExpectNear(s.direction, r.direction, 1e-5f, "screen and viewport rays agree");
  }
  // The centre ray looks at the target.
  ExpectNear(cam->ViewportPointToRay({0.5f, 0.5f}).direction, glm::normalize(Vec3(0, -5, 5)), 1e-5f, "forward");
}

TEST_F(CameraTest, ViewportRectAndTargetTextureDefineThePixelRect) {
  cam->rect = Rect{0.5f, 0, 0.5f, 0.5f};
  // Half of 800 by 600 starting at x 0.5 is 400 by 300 at (400, 0). A point straight ahead lands
  // in the middle of that rectangle, at 400 + 200 = 600 and 0 + 150 = 150.
  EXPECT_EQ(cam->pixelRect(), (Rect{400, 0, 400, 300}));
  const Vec3 s = cam->WorldToScreenPoint({0, 0, 10});
  EXPECT_NEAR(s.x, 600, 1e-3f);
  EXPECT_NEAR(s.y, 150, 1e-3f);
  // With a target texture the pixel rectangle is taken from the texture instead of the screen, so
  // the aspect becomes 256 / 128 = 2.
  cam->targetTexture = RenderTexture::Create(256, 128);
  cam->rect = Rect{0, 0, 1, 1};
  EXPECT_EQ(cam->pixelRect(), (Rect{0, 0, 256, 128}));
  EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
}

// The tangent of the field of view is kept between conversions: each change of the field of view, of the viewport
// rectangle or of the screen gives exactly what the conversion made from scratch gives.
TEST_F(CameraTest, ConversionsFollowEveryFieldOfViewAndRectangleChange) {
  cam->transform()->SetPositionAndRotation(Vec3(1, 5, -8), Euler(Vec3(25, 10, 0)));
  // Compares bits, not values within a tolerance, so the lambdas below must do their arithmetic in
  // the same order as the camera to agree in the last digit.
  auto same = [](const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  // The conversions as written out in full, with every value worked out again.
  auto viewport = [&](const Vec3& w) {
    const Vec3 c = Vec3(cam->worldToCameraMatrix() * Vec4(w, 1.0f));
    const float tanHalf = std::tan(std::clamp(cam->fieldOfView, 0.01f, 179.0f) * kDeg2Rad * 0.5f);
    // A depth within a millionth of zero is moved to that distance on its own side before
    // dividing. The point (1, 5, -8) below is the camera's own position and needs this; the
    // returned z stays the unclamped depth.
    const float z = std::fabs(c.z) < 1e-6f ? (c.z < 0 ? -1e-6f : 1e-6f) : c.z;
    const Rect r = cam->pixelRect();
    const float nx = c.x / (z * tanHalf * (r.width / r.height));
    const float ny = c.y / (z * tanHalf);
    return Vec3(nx * 0.5f + 0.5f, ny * 0.5f + 0.5f, c.z);
  };
  auto screen = [&](const Vec3& w) {
    const Vec3 v = viewport(w);
    const Rect r = cam->pixelRect();
    return Vec3(r.x + v.x * r.width, r.y + v.y * r.height, v.z);
  };
  // Changes add up: each is applied on top of the earlier ones. 60.000004f is the next float after
  // 60, 179.5 is clamped to 179 and 0.001 to 0.01. In the last case the rectangle set earlier cuts
  // 150 by 140 pixels out of the 300 by 200 texture.
  struct Change {
    const char* what;
    std::function<void()> apply;
  } changes[] = {
      {"start", [] {}},
      {"fov a hair wider", [&] { cam->fieldOfView = 60.000004f; }},
      {"fov narrow", [&] { cam->fieldOfView = 30.0f; }},
      {"fov past the clamp", [&] { cam->fieldOfView = 179.5f; }},
      {"fov tiny", [&] { cam->fieldOfView = 0.001f; }},
      {"fov back", [&] { cam->fieldOfView = 60.0f; }},
      {"viewport rect",
       [&] {
         cam->rect = Rect{0.25f, 0.1f, 0.5f, 0.7f};
       }},
      {"screen size", [] { Screen::SetSize(1280, 720); }},
      {"target texture", [&] { cam->targetTexture = RenderTexture::Create(300, 200); }},
  };
  const Vec3 points[] = {{0, 0, 0}, {3, -1, 4}, {-20, 2, 30}, {1, 5, -20}, {1, 5, -8}};
  for (const Change& c : changes) {
    c.apply();
    for (int ask = 0; ask < 2; ++ask)
      for (const Vec3& p : points) {
        EXPECT_TRUE(same(cam->WorldToViewportPoint(p), viewport(p))) << c.what << ", ask " << ask;
        EXPECT_TRUE(same(cam->WorldToScreenPoint(p), screen(p))) << c.what << ", ask " << ask;
      }
    // Back from the viewport: the same tangent, worked out again.
    const float tanHalf = std::tan(std::clamp(cam->fieldOfView, 0.01f, 179.0f) * kDeg2Rad * 0.5f);
    const Vec3 v(0.3f, 0.6f, 12.0f);
    // Turns the viewport point back into camera space: 0.3 and 0.6 become -0.4 and 0.2 of the half
    // width and half height at depth 12, which the camera's rotation and position then carry into
    // the world.
    const Vec3 local((v.x * 2 - 1) * v.z * tanHalf * cam->aspect(), (v.y * 2 - 1) * v.z * tanHalf, v.z);
    const Vec3 back = cam->transform()->position() + cam->transform()->rotation() * local;
    EXPECT_TRUE(same(cam->ViewportToWorldPoint(v), back)) << c.what;
  }
}

TEST_F(CameraTest, MainPrefersTheTaggedCamera) {
  GameObject* other = GameObject::Create("main");
  auto* tagged = other->AddComponent<Camera>();
  // Without a tagged camera the first one is returned. The tag then takes precedence, but only
  // while its object is active.
  EXPECT_EQ(Camera::main(), cam);
  other->SetTag("MainCamera");
  EXPECT_EQ(Camera::main(), tagged);
  other->SetActive(false);
  EXPECT_EQ(Camera::main(), cam);
}

}  // namespace
}  // namespace eng
