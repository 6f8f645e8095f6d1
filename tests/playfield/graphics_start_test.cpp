#include <gtest/gtest.h>

#include <algorithm>

#include "platform/machine/graphics.h"
#include "playfield/graphics_start.h"
#include "support/test_support.h"

namespace {

TEST(StartGraphics, LeavesABlackScreenWhiteInkAndTheDefaultFont) {
  FreshGame();
  // Leave the kernel in a state the start-up has to undo.
  SetBkColor(9);
  ClearDevice();
  SetColor(4);
  SetTextStyle(TriplexFont, HorizDir, 7);
  SetRGBPalette(0, 10, 20, 30);
  const Rgb6 standardRed = ScreenPalette()[4];

  StartGraphics();

  const auto& pixels = ScreenPixels();
  EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](auto p) { return p == 0; }));
  EXPECT_EQ(ScreenPalette()[0], (Rgb6{0, 0, 0}));
  EXPECT_EQ(ScreenPalette()[1], (Rgb6{63, 63, 63}));
  EXPECT_EQ(ScreenPalette()[4], standardRed) << "other entries keep the display's defaults";
  EXPECT_EQ(GetColor(), 1);
  EXPECT_EQ(GraphResult(), 0) << "the mode was entered and the error state read";
  // The default 8 x 8 font at size 1.
  EXPECT_EQ(TextWidth("KIEMURA"), 7 * 8);
  // The background colour is 0: clearing again leaves the screen black.
  PutPixel(5, 5, 7);
  ClearDevice();
  EXPECT_EQ(GetPixel(5, 5), 0);
}

}  // namespace
