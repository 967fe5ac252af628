// Reading stored placement numbers and the default size of unset edges.
#include "host/bridge/placement.h"

#include <gtest/gtest.h>

TEST(Placement, ReadsSignedDecimalLikeTheMovieWritesIt) {
  // Leading blanks, one sign and then digits are read up to the first other character. No digit
  // directly after the sign gives 0, as in " - 4". Values out of range stop at the limits of int.
  const std::pair<std::string_view, int> cases[] = {
      {"120", 120}, {"  -35", -35}, {"+7", 7}, {"\t12px", 12}, {"", 0}, {"abc", 0},
      {"-", 0}, {"3.9", 3}, {" - 4", 0}, {"0012", 12}, {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1}, {"-2147483648", -2147483647 - 1}};
  for (const auto& [text, value] : cases) EXPECT_EQ(ReadSignedDecimal(text), value) << text;
}

TEST(Placement, KeepsAGivenRectangle) {
  // The stored numbers come as state, top, left, right, bottom, while the rectangle is left, top,
  // right, bottom; hence 20 and 10 change places.
  WindowPlacement p = RestoredPlacement({3, 20, 10, 830, 640}, 4, 19);
  EXPECT_EQ(p, (WindowPlacement{3, {10, 20, 830, 640}}));
}

TEST(Placement, UnsetEdgesGiveTheMovieSizePlusFrame) {
  WindowPlacement p = RestoredPlacement({1, 50, 30, 0, 0}, 4, 19);
  // The 4 counts on both sides, the 19 once: 800 + 8 wide and 580 + 19 + 8 high.
  EXPECT_EQ(p.normal, (WindowRect{30, 50, 30 + 800 + 8, 50 + 580 + 19 + 8}));
}

TEST(Placement, NeverHidesTheWindow) {
  EXPECT_EQ(RestoredPlacement({0, 0, 0, 0, 0}, 4, 19),
            (WindowPlacement{kShowNormal, {0, 0, 808, 607}}));
  EXPECT_EQ(RestoredPlacement({-1, 0, 0, 5, 5}, 4, 19).showState, kShowNormal);
  EXPECT_EQ(RestoredPlacement({12, 0, 0, 5, 5}, 4, 19).showState, kShowNormal);
  EXPECT_EQ(RestoredPlacement({2, 0, 0, 5, 5}, 4, 19).showState, kShowMinimised);
}
