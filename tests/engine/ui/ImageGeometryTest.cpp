// Filled, sliced and aspect-fitted image geometry.
#include <gtest/gtest.h>

#include "engine/ui/ImageGeometry.h"

namespace eng::ui {
namespace {

const Rect kRect{100, 50, 200, 100};
const Vec4 kWhite(1);

Vec2 Centroid(const Triangles& t) {
  Vec2 c(0);
  for (const auto& v : t) c += Vec2(v.position);
  return c / float(t.size());
}

TEST(ImageFill, HorizontalAndVerticalCropFromTheirOrigin) {
  struct Case {
    FillMethod method;
    FillOrigin origin;
    float amount;
    Rect expected;
  } cases[] = {
      {FillMethod::Horizontal, 0, 0.3f, {100, 50, 60, 100}},  {FillMethod::Horizontal, 1, 0.3f, {240, 50, 60, 100}},
      {FillMethod::Vertical, 0, 0.5f, {100, 50, 200, 50}},    {FillMethod::Vertical, 1, 0.25f, {100, 125, 200, 25}},
      {FillMethod::Horizontal, 0, 1.7f, {100, 50, 200, 100}},  // clamped
  };
  for (const Case& c : cases) {
    Triangles t;
    AddFilled(t, kRect, Vec2(0), Vec2(1), c.method, c.origin, true, c.amount, kWhite);
    ASSERT_EQ(t.size(), 6u);
    Vec2 lo(1e9f), hi(-1e9f);
    for (const auto& v : t) {
      lo = glm::min(lo, Vec2(v.position));
      hi = glm::max(hi, Vec2(v.position));
      // Uvs follow the crop, so the picture is cut, not squeezed.
      EXPECT_NEAR(v.uv.x, (v.position.x - kRect.x) / kRect.width, 1e-5f);
      EXPECT_NEAR(v.uv.y, (v.position.y - kRect.y) / kRect.height, 1e-5f);
    }
    EXPECT_EQ((Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}), c.expected);
  }
  Triangles none;
  AddFilled(none, kRect, Vec2(0), Vec2(1), FillMethod::Horizontal, 0, true, 0.0f, kWhite);
  EXPECT_TRUE(none.empty());
}

TEST(ImageFill, RadialAreaFollowsTheAmountOnASquare) {
  const Rect sq{0, 0, 100, 100};
  for (float amount : {0.125f, 0.25f, 0.375f, 0.5f, 0.75f, 1.0f}) {
    for (bool cw : {true, false}) {
      Triangles t;
      AddFilled(t, sq, Vec2(0), Vec2(1), FillMethod::Radial360, 0, cw, amount, kWhite);
      EXPECT_NEAR(TriangleArea(t), amount * 10000.0f, 1.0f) << amount << (cw ? " cw" : " ccw");
    }
  }
}

TEST(ImageFill, RadialSweepsFromItsOriginInItsDirection) {
  const Rect sq{0, 0, 100, 100};
  struct Case {
    FillOrigin origin;
    bool clockwise;
    Vec2 quadrantSign;  // where the first quarter lands relative to the centre
  } cases[] = {
      {0, true, {-1, -1}},  // from the bottom, clockwise: towards the left
      {0, false, {1, -1}},  // from the bottom, counter-clockwise: towards the right
      {2, true, {1, 1}},    // from the top, clockwise: towards the right
      {1, true, {1, -1}},   // from the right, clockwise: downwards
  };
  for (const Case& c : cases) {
    Triangles t;
    AddFilled(t, sq, Vec2(0), Vec2(1), FillMethod::Radial360, c.origin, c.clockwise, 0.25f, kWhite);
    const Vec2 d = Centroid(t) - sq.center();
    EXPECT_GT(d.x * c.quadrantSign.x, 0) << "origin " << c.origin;
    EXPECT_GT(d.y * c.quadrantSign.y, 0) << "origin " << c.origin;
  }
}

TEST(ImageGeometry, SlicedKeepsCornersAndFillsTheRect) {
  Triangles t;
  AddSliced(t, kRect, Vec2(0), Vec2(1), Vec4(20), Vec4(0.25f), kWhite);
  EXPECT_EQ(t.size(), 9u * 6u);
  EXPECT_NEAR(TriangleArea(t), kRect.width * kRect.height, 1e-2f);
  // The bottom-left cell is exactly the border size whatever the rect.
  EXPECT_EQ(t[0].position, Vec3(100, 50, 0));
  EXPECT_EQ(t[2].position, Vec3(120, 70, 0));
  EXPECT_EQ(t[2].uv, Vec2(0.25f));
  // A rect smaller than its borders shrinks them instead of folding over.
  Triangles small;
  AddSliced(small, Rect{0, 0, 20, 20}, Vec2(0), Vec2(1), Vec4(20), Vec4(0.25f), kWhite);
  EXPECT_NEAR(TriangleArea(small), 400, 1e-2f);
}

TEST(ImageGeometry, FitAspectKeepsThePictureShape) {
  EXPECT_EQ(FitAspect(kRect, 1.0f, Vec2(0.5f)), (Rect{150, 50, 100, 100}));
  EXPECT_EQ(FitAspect(kRect, 4.0f, Vec2(0.5f)), (Rect{100, 75, 200, 50}));
  EXPECT_EQ(FitAspect(kRect, 1.0f, Vec2(0, 0)), (Rect{100, 50, 100, 100}));
  EXPECT_EQ(FitAspect(kRect, 0.0f, Vec2(0.5f)), kRect);
}

}  // namespace
}  // namespace eng::ui
