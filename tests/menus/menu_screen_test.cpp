/*
 * Checks the drawing routines shared by the menus, each on a fresh screen, without running a menu
 * or pressing a key. Most tests draw with the routine, take the screen and draw the same picture
 * from plain numbers; a few read single pixels or the current colour instead.
 */
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "menus/menu_screen.h"

namespace {

class MenuScreen : public MenuTest {};

TEST_F(MenuScreen, ButtonsAreElevenBevelledRectanglesAndAFill) {
  for (const int count : {1, 6, 7}) {
    SCOPED_TRACE(count);
    Start("");
    SetColor(9);
    DrawMenuButtons(count);
    // The colour set above is replaced by the fill's 26; with no buttons to draw, the next test
    // expects it to stay at 9.
    EXPECT_EQ(GetColor(), 26);
    const ScreenBuffer shown = TakeScreen();
    ExpectedButtons(count);
    EXPECT_TRUE(SameRegion(shown, ScreenPixels()));
  }
  // Seven buttons cover y = 110 to 510 with 19 rows of background between.
  Start("");
  DrawMenuButtons(7);
  EXPECT_EQ(GetPixel(250, 110), 16);
  EXPECT_EQ(GetPixel(550, 510), 16);
  EXPECT_EQ(GetPixel(400, 511), 0);
  EXPECT_EQ(GetPixel(400, 151), 0);
  EXPECT_EQ(GetPixel(400, 169), 0);
  EXPECT_EQ(GetPixel(400, 170), 16);
}

TEST_F(MenuScreen, NoButtonsForACountOfZeroOrLess) {
  for (const int count : {0, -1}) {
    Start("");
    SetColor(9);
    DrawMenuButtons(count);
    EXPECT_EQ(GetColor(), 9);
    for (const auto v : ScreenPixels()) ASSERT_EQ(v, 0);
  }
}

TEST_F(MenuScreen, SelectionFrameDrawnAndTakenAway) {
  Start("");
  DrawMenuButtons(7);
  const ScreenBuffer buttons = ScreenPixels();
  DrawSelectionFrame(7, SelectionColour);
  ScreenBuffer shown = TakeScreen();
  ExpectedButtons(7);
  SetColor(14);
  // Button 7 written out: 60 * 7 + 48 = 468 and 60 * 7 + 92 = 512.
  Rectangle(248, 468, 551, 512);
  EXPECT_TRUE(SameRegion(shown, ScreenPixels()));

  Start("");
  DrawMenuButtons(7);
  DrawSelectionFrame(3, SelectionColour);
  // The frame touches no button pixel, so drawing it again in the background's 0 must restore the
  // picture of the buttons alone.
  DrawSelectionFrame(3, 0);
  EXPECT_TRUE(SameRegion(ScreenPixels(), buttons));
}

TEST_F(MenuScreen, ClearingAButtonsTextFillsItsBand) {
  Start("");
  DrawMenuButtons(2);
  SetColor(0);
  OutTextXY(300, 187, "TEXT");
  ClearButtonText(2);
  const ScreenBuffer shown = TakeScreen();
  ExpectedButtons(2);
  EXPECT_TRUE(SameRegion(shown, ScreenPixels()));
}

TEST_F(MenuScreen, HelpLineWithItsFourArrows) {
  const std::string bytes = "Liiku valikossa \x18 ja \x19 n\x84pp\x84imill\x84. Tee valinta \x1a tai \x1b nappaimell\x84.";
  EXPECT_EQ(HelpLineText(), bytes);
  EXPECT_EQ(HelpLineText().size(), 68u);
  Start("");
  HelpLine(15);
  const ScreenBuffer shown = TakeScreen();
  ExpectedHelpLine();
  EXPECT_TRUE(SameRegion(shown, ScreenPixels()));
  // Two blank screens would also compare equal, so this makes sure that text was really drawn.
  EXPECT_GT(std::count(shown.begin(), shown.end(), 15), 200);
}

}  // namespace
