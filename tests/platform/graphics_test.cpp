#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "support/test_support.h"

TEST(Line, HorizontalLineDrawsBothEndPoints) {
  FreshGame();
  SetColor(7);
  Line(10, 5, 20, 5);
  EXPECT_EQ(GetPixel(9, 5), 0);
  EXPECT_EQ(GetPixel(10, 5), 7);
  EXPECT_EQ(GetPixel(20, 5), 7);
  EXPECT_EQ(GetPixel(21, 5), 0);
}
