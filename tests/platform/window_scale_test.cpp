/*
 * Checks where an 800 x 600 picture lands in windows of several sizes.
 */
#include <gtest/gtest.h>

#include "platform/window/window_scale.h"

namespace {

TEST(ScalingFor, LargestWholeMultipleThenTheWindowWithTheShapeKept) {
  struct Case {
    int windowWidth, windowHeight;
    Scaling expected;
  };
  // The tighter side decides: 1920 x 1080 allows 2.4 across and 1.8 down, so the picture is 1440 x
  // 1080 and the spare 480 columns split into 240 a side. It is exact when that ratio is a whole
  // number; an empty window still gets a size of 1 x 1.
  const Case cases[] = {
      {800, 600, {1, 0, 0, 800, 600, true}},
      {1600, 1200, {2, 0, 0, 1600, 1200, true}},
      {1920, 1080, {1, 240, 0, 1440, 1080, false}},  // 1.8: 1x, then smooth
      {2560, 1440, {2, 320, 0, 1920, 1440, false}},
      {1000, 750, {1, 0, 0, 1000, 750, false}},
      {1700, 1200, {2, 50, 0, 1600, 1200, true}},    // wider: bars left and right
      {800, 900, {1, 0, 150, 800, 600, true}},       // taller: bars above and below
      {400, 300, {1, 0, 0, 400, 300, false}},        // below 800 x 600: shrunk smoothly
      {0, 0, {1, 0, 0, 1, 1, false}},                // a minimised window
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.windowWidth << " x " << c.windowHeight);
    const Scaling s = ScalingFor(c.windowWidth, c.windowHeight);
    EXPECT_EQ(s.multiple, c.expected.multiple);
    EXPECT_EQ(s.x, c.expected.x);
    EXPECT_EQ(s.y, c.expected.y);
    EXPECT_EQ(s.width, c.expected.width);
    EXPECT_EQ(s.height, c.expected.height);
    EXPECT_EQ(s.exact, c.expected.exact);
  }
}

}  // namespace
