// The 800:580 movie box and the bands painted around it.
#include "host/bridge/layout.h"

#include <gtest/gtest.h>

TEST(Layout, WideClientIsPillarboxed) {
  // A client of height 580 takes a box 580 * 800 / 580 = 800 wide. The 200 pixels left over are
  // halved, which puts the box at x = 100.
  EXPECT_EQ(LetterboxedMovieBox({1000, 580}), (Box{100, 0, 800, 580}));
  std::vector<Box> bands = FreeBands({1000, 580});
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(bands[0], (Box{0, 0, 100, 580}));
  // The box ends at 900, yet the right band starts at 899 and is 101 wide. It shares one column
  // with the box and still ends exactly at 1000; the bottom band below follows the same rule.
  EXPECT_EQ(bands[1], (Box{899, 0, 101, 580}));
}

TEST(Layout, TallClientIsLetterboxed) {
  EXPECT_EQ(LetterboxedMovieBox({800, 700}), (Box{0, 60, 800, 580}));
  std::vector<Box> bands = FreeBands({800, 700});
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(bands[0], (Box{0, 0, 800, 60}));
  EXPECT_EQ(bands[1], (Box{0, 639, 800, 61}));
}

TEST(Layout, TruncatingArithmetic) {
  // e = 581 * 800 / 580 = 801 (truncated), so 801 wide is not "narrower".
  EXPECT_EQ(LetterboxedMovieBox({801, 581}), (Box{0, 0, 801, 581}));
  EXPECT_EQ(LetterboxedMovieBox({800, 581}), (Box{0, 0, 800, 580}));
  EXPECT_EQ(LetterboxedMovieBox({0, 0}), (Box{0, 0, 0, 0}));
  // Height is 333 * 580 / 800 = 241 and y is (1000 - 241) / 2 = 379, both truncated.
  EXPECT_EQ(LetterboxedMovieBox({333, 1000}), (Box{0, 379, 333, 241}));
  EXPECT_EQ(FullClientBox({333, 1000}), (Box{0, 0, 333, 1000}));
}

TEST(Layout, BoxStaysInsideClient) {
  for (int w = 1; w < 1200; w += 37)
    for (int h = 1; h < 1200; h += 41) {
      Box b = LetterboxedMovieBox({w, h});
      ASSERT_GE(b.x, 0);
      ASSERT_GE(b.y, 0);
      ASSERT_LE(b.x + b.width, w);
      ASSERT_LE(b.y + b.height, h);
      ASSERT_TRUE(b.width == w || b.height == h) << w << "x" << h;
    }
}
