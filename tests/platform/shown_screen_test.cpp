#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/machine/graphics.h"
#include "platform/window/shown_screen.h"
#include "support/test_support.h"

namespace {

// Rows 100..109 in colour 4 on black, shown whole.
void ShownBase(ShownScreen& shown) {
  FreshGame();
  SetColor(4);
  for (int y = 100; y < 110; ++y) Line(0, y, 799, y);
  const ScreenChanges all = TakeScreenChanges();
  shown.Shown(all, true);
}

std::vector<int> Rows(const ScreenChanges& c) {
  std::vector<int> rows;
  for (int y = 0; y < ScreenHeight; ++y)
    if (c.rows.test(static_cast<std::size_t>(y))) rows.push_back(y);
  return rows;
}

// What the game draws after the base was shown, and what of it is a change:
// the rows, and in each the columns from its first differing pixel to its last.
TEST(ShownScreen, OnlyRowsAndAPaletteThatDifferFromWhatWasShown) {
  struct Case {
    std::string what;
    std::function<void()> draw;
    std::vector<int> rows;
    bool palette;
    ScreenChanges::Columns columns{};  // of each of the rows
  };
  const std::vector<Case> cases{
      {"the same pixels drawn again", [] { SetColor(4); Line(0, 105, 799, 105); SetColor(0); Line(0, 300, 799, 300); }, {}, false},
      {"one pixel changed among rows drawn as they were",
       [] {
         SetColor(4);
         for (int y = 100; y < 110; ++y) Line(0, y, 799, y);
         PutPixel(799, 107, 5);
       },
       {107}, false, {799, 800}},
      {"two pixels of a row changed", [] { PutPixel(3, 250, 1); PutPixel(500, 250, 2); }, {250}, false, {3, 501}},
      {"the row's first pixel", [] { PutPixel(0, 250, 1); }, {250}, false, {0, 1}},
      {"two pixels side by side across 32 columns", [] { PutPixel(31, 250, 1); PutPixel(32, 250, 1); }, {250}, false, {31, 33}},
      {"two pixels within 32 columns", [] { PutPixel(33, 250, 1); PutPixel(62, 250, 1); }, {250}, false, {33, 63}},
      {"a run from the row's start to its end", [] { SetColor(2); Line(0, 250, 799, 250); }, {250}, false, {0, 800}},
      {"changed and changed back before the frame", [] { PutPixel(3, 200, 9); PutPixel(3, 200, 0); }, {}, false},
      {"a palette entry changed and set back", [] { SetRGBPalette(4, 1, 2, 3); SetRGBPalette(4, 42, 0, 0); }, {}, false},
      {"a palette entry changed", [] { SetRGBPalette(4, 1, 2, 3); }, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShownScreen shown;
    ShownBase(shown);
    c.draw();
    const ScreenChanges differing = shown.Differing(TakeScreenChanges());
    EXPECT_EQ(Rows(differing), c.rows);
    for (const int y : c.rows) {
      EXPECT_EQ(differing.columns[static_cast<std::size_t>(y)].from, c.columns.from);
      EXPECT_EQ(differing.columns[static_cast<std::size_t>(y)].to, c.columns.to);
    }
    EXPECT_EQ(differing.palette, c.palette);
  }
}

// A row that differs stays a change until it is shown, or drawn back as it
// is shown; then drawing it as it is again is none. Before the whole screen was shown once, every marked
// row is a change, since nothing is known of the window.
TEST(ShownScreen, WhatIsShownIsRememberedRowByRow) {
  ShownScreen shown;
  FreshGame();
  PutPixel(0, 0, 0);
  const ScreenChanges first = TakeScreenChanges();
  EXPECT_EQ(shown.Differing(first).rows.count(), static_cast<std::size_t>(ScreenHeight)) << "nothing shown yet";
  shown.Shown(first, false);
  PutPixel(10, 20, 7);
  const ScreenChanges one = shown.Differing(TakeScreenChanges());
  EXPECT_EQ(Rows(one), std::vector<int>{20});
  EXPECT_EQ(Rows(shown.Differing(one)), std::vector<int>{20}) << "not shown yet";
  shown.Shown(one, false);
  PutPixel(10, 20, 7);
  EXPECT_TRUE(Rows(shown.Differing(TakeScreenChanges())).empty());
  ScreenChanges waiting;
  PutPixel(10, 30, 9);
  shown.Add(waiting, TakeScreenChanges());
  PutPixel(11, 40, 9);
  shown.Add(waiting, TakeScreenChanges());
  EXPECT_EQ(Rows(waiting), (std::vector<int>{30, 40})) << "what waits to be shown gathers";
  PutPixel(10, 30, 0);
  shown.Add(waiting, TakeScreenChanges());
  EXPECT_EQ(Rows(waiting), std::vector<int>{40}) << "a row drawn back as it is shown waits no longer";
  shown.Forget();
  PutPixel(10, 20, 7);
  EXPECT_EQ(Rows(shown.Differing(TakeScreenChanges())), std::vector<int>{20}) << "forgotten: a change again";
}

}  // namespace
