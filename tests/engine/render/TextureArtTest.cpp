// Stage art drawn in code: bevelled tiles set in grout (no checkerboard) and a stove burner's glowing rings.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/TextureGen.h"

namespace eng {
namespace {

int Grey(const Texture& t, int x, int y) { return t.pixels()[(static_cast<size_t>(y) * t.width() + x) * 4]; }

TEST(TextureArt, TilesAreBevelledInGroutWithoutACheckerboard) {
  const auto t = textures::BevelTiles(128, 4, 1.0f);
  ASSERT_EQ(t->width(), 128);
  const int cell = 32;
  for (int ty = 0; ty < 4; ++ty)
    for (int tx = 0; tx < 4; ++tx) {
      const int x0 = tx * cell, y0 = ty * cell;
      const int middle = Grey(*t, x0 + cell / 2, y0 + cell / 2);
      EXPECT_LT(Grey(*t, x0, y0 + cell / 2), middle - 20) << "grout between tiles " << tx << "," << ty;
      // The bevel: the edge towards the light (left, top) is brighter than the one turned away (right, bottom).
      const int lit = Grey(*t, x0 + 3, y0 + cell / 2), shaded = Grey(*t, x0 + cell - 4, y0 + cell / 2);
      EXPECT_GT(lit, shaded + 10) << "tile " << tx << "," << ty;
      EXPECT_EQ(t->pixels()[(static_cast<size_t>(y0 + 5) * 128 + x0 + 5) * 4 + 3], 255) << "opaque";
    }
  // Neighbouring tiles vary a little in tone but never alternate like a checkerboard.
  int differing = 0;
  for (int tx = 0; tx + 1 < 4; ++tx) {
    const int a = Grey(*t, tx * cell + cell / 2, cell / 2), b = Grey(*t, (tx + 1) * cell + cell / 2, cell / 2);
    EXPECT_LT(std::abs(a - b), 16);
    differing += a != b;
  }
  EXPECT_GT(differing, 0);
  // A softer strength keeps the same layout with less contrast.
  const auto soft = textures::BevelTiles(128, 4, 0.3f);
  EXPECT_GT(Grey(*soft, 0, cell / 2), Grey(*t, 0, cell / 2));
}

TEST(TextureArt, ABurnerGlowsHotInTheMiddleWithGroovedRingsAndADarkRim) {
  const int n = 128;
  const auto t = textures::BurnerRings(n, 4);
  std::vector<int> profile;
  for (int x = n / 2; x < n; ++x) profile.push_back(Grey(*t, x, n / 2));
  EXPECT_GT(profile.front(), 200) << "hot centre";
  EXPECT_LT(profile.back(), 60) << "dark rim";
  // Along the radius the brightness falls into a groove and rises onto the next ring, several times.
  int rises = 0;
  for (size_t i = 2; i < profile.size(); ++i) rises += profile[i] > profile[i - 2] + 8;
  EXPECT_GE(rises, 3);
}

}  // namespace
}  // namespace eng
