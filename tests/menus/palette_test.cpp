/*
 * Checks which palette entries the game's colours end up in, as red, green and blue from 0 to 63.
 * The colour settings take entries 0 to 3 and 255, the bevel 16 to 27 and the colour ramps 28 to
 * 219; the rest must keep what they held before. FreshGame comes first in each test, so no test
 * relies on colours set by another.
 */
#include <gtest/gtest.h>

#include "core/game_state.h"
#include "menus/palette.h"
#include "menus/settings.h"
#include "platform/machine/graphics.h"
#include "support/test_support.h"

namespace {

Rgb6 Entry(int index) { return ScreenPalette()[static_cast<std::size_t>(index)]; }

TEST(ApplyPalette, SettingColoursGoToTheirEntries) {
  FreshGame();
  Game.ColourSettings[1] = {1, 2, 3};
  Game.ColourSettings[2] = {4, 5, 6};
  Game.ColourSettings[3] = {7, 8, 9};
  Game.ColourSettings[4] = {10, 11, 12};
  Game.ColourSettings[5] = {13, 14, 15};
  ApplyPalette();
  // Settings 1 and 2 go to the two ends of the palette, 0 and 255; settings 3 to 5 go to entries 1
  // to 3.
  EXPECT_EQ(Entry(0), (Rgb6{1, 2, 3}));
  EXPECT_EQ(Entry(255), (Rgb6{4, 5, 6}));
  EXPECT_EQ(Entry(1), (Rgb6{7, 8, 9}));
  EXPECT_EQ(Entry(2), (Rgb6{10, 11, 12}));
  EXPECT_EQ(Entry(3), (Rgb6{13, 14, 15}));
}

TEST(ApplyPalette, DefaultColoursShowAtOnce) {
  FreshGame();
  DefaultColours();
  // ApplyPalette is not called here: DefaultColours has to bring its colours to the screen by
  // itself.
  EXPECT_EQ(Entry(0), (Rgb6{15, 15, 40}));
  EXPECT_EQ(Entry(255), (Rgb6{5, 20, 25}));
  EXPECT_EQ(Entry(1), (Rgb6{63, 0, 63}));
  EXPECT_EQ(Entry(2), (Rgb6{0, 63, 0}));
  EXPECT_EQ(Entry(3), (Rgb6{63, 0, 0}));
}

TEST(ApplyPalette, BevelRampRunsFromDarkToLight) {
  FreshGame();
  ApplyPalette();
  // Red climbs by 3 from 20, green and blue by 2 from 32. Entry 26, which fills the buttons, is
  // step 10: 20 + 30 = 50 and 32 + 20 = 52.
  constexpr std::array<std::uint8_t, 12> red{20, 23, 26, 29, 32, 35, 38, 41, 44, 47, 50, 53};
  constexpr std::array<std::uint8_t, 12> greenBlue{32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54};
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(16 + i);
    EXPECT_EQ(Entry(16 + i), (Rgb6{red[static_cast<std::size_t>(i)], greenBlue[static_cast<std::size_t>(i)],
                                   greenBlue[static_cast<std::size_t>(i)]}));
  }
}

TEST(ApplyPalette, TwelveRampsEndToEnd) {
  FreshGame();
  ApplyPalette();
  struct Case {
    int index;
    Rgb6 colour;
  };
  // Each hue has two ramps of sixteen entries. The first climbs from black in steps of 4, the
  // second holds the hue at 63 while the other channels climb by 4. For blue, 43 is step 15 of the
  // first, so 60; 44 starts the second at full blue and 59 ends it at (60, 60, 63).
  const Case cases[] = {
      {28, {0, 0, 0}},    {43, {0, 0, 60}},   {44, {0, 0, 63}},   {59, {60, 60, 63}},  // blue
      {60, {0, 0, 0}},    {65, {20, 0, 0}},   {66, {24, 0, 0}},   {76, {63, 0, 0}},    // red
      {91, {63, 60, 60}}, {92, {0, 0, 0}},    {108, {0, 63, 0}},  {123, {60, 63, 60}}, // green
      {124, {0, 0, 0}},   {140, {63, 0, 63}}, {155, {63, 60, 63}},                     // magenta
      {156, {0, 0, 0}},   {171, {0, 60, 60}}, {172, {0, 63, 63}}, {187, {60, 63, 63}}, // cyan
      {188, {0, 0, 0}},   {203, {60, 60, 0}}, {204, {63, 63, 0}}, {219, {63, 63, 60}}, // yellow
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(Entry(c.index), c.colour);
  }
}

TEST(ApplyPalette, LeavesTheStandardEntriesAlone) {
  FreshGame();
  const Palette before = ScreenPalette();
  ApplyPalette();
  // The menus draw their frame in 14 and their titles in 15, so a changed entry here would
  // recolour them.
  for (int i = 4; i <= 15; ++i) EXPECT_EQ(Entry(i), before[static_cast<std::size_t>(i)]) << i;
  for (int i = 220; i <= 254; ++i) EXPECT_EQ(Entry(i), before[static_cast<std::size_t>(i)]) << i;
}

}  // namespace
