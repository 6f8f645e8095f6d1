#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/machine/graphics.h"
#include "support/test_support.h"

namespace {

// Starts inside out, so the first pixel found sets all four sides. The sides are inclusive: a
// width is right - left + 1. If nothing was found, right stays -1, which is what Empty looks for.
struct Box {
  int left = ScreenWidth, top = ScreenHeight, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};

// The smallest box round every pixel of the given colour.
Box InkBox(int colour) {
  Box box;
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      if (GetPixel(x, y) != colour) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

// Counts over the whole screen, so it also catches pixels drawn far from where a test expects
// them.
long CountColour(int colour) {
  const auto& pixels = ScreenPixels();
  return static_cast<long>(std::count(pixels.begin(), pixels.end(), static_cast<std::uint8_t>(colour)));
}

struct Pixel {
  int x, y;
};

// Fills the screen with a background colour, so a test can see that drawing
// leaves every pixel it does not set alone.
void Background(int colour) {
  SetBkColor(colour);
  ClearDevice();
}

}  // namespace

// ---------------------------------------------------------------- lines

TEST(Line, HorizontalLineDrawsBothEndPoints) {
  FreshGame();
  SetColor(7);
  // Both ends belong to the line: columns 10 to 20 make 11 pixels, and columns 9 and 21 stay
  // untouched.
  Line(10, 5, 20, 5);
  EXPECT_EQ(GetPixel(9, 5), 0);
  EXPECT_EQ(GetPixel(10, 5), 7);
  EXPECT_EQ(GetPixel(20, 5), 7);
  EXPECT_EQ(GetPixel(21, 5), 0);
}

TEST(Line, EveryPixelOfAHorizontalLineInEitherDirection) {
  // The last pair starts and ends on the same column and must still draw one pixel, as hi - lo + 1
  // says.
  for (const auto& [x1, x2] : std::vector<std::pair<int, int>>{{10, 20}, {20, 10}, {300, 300}}) {
    FreshGame();
    SetColor(7);
    Line(x1, 40, x2, 40);
    const int lo = std::min(x1, x2), hi = std::max(x1, x2);
    for (int x = lo; x <= hi; ++x) EXPECT_EQ(GetPixel(x, 40), 7) << x1 << ".." << x2 << " at " << x;
    EXPECT_EQ(CountColour(7), hi - lo + 1) << x1 << ".." << x2;
  }
}

// A line is one pixel per step along its longer axis, each pixel touching the
// one before, from one end point to the other, and the same pixels whichever
// end is given first.
TEST(Line, OneConnectedPixelPerStepAndTheSameBothWays) {
  // Flat, upright and 45 degree lines, shallow and steep ones, some running left or up, and two
  // long ones that shift by a single pixel over their whole length.
  const std::vector<std::array<int, 4>> lines{
      {100, 100, 110, 100}, {100, 100, 100, 130}, {100, 100, 140, 140}, {100, 100, 197, 123},
      {100, 100, 113, 177}, {300, 300, 250, 310}, {300, 300, 291, 201}, {50, 400, 749, 401},
      {400, 10, 401, 590}, {10, 10, 14, 12}};
  for (const auto& [x1, y1, x2, y2] : lines) {
    const std::string name = std::to_string(x1) + "," + std::to_string(y1) + " - " + std::to_string(x2) + "," +
                             std::to_string(y2);
    FreshGame();
    SetColor(9);
    Line(x1, y1, x2, y2);
    // A copy, because the screen is reset and drawn again before the two are compared.
    const ScreenBuffer forward = ScreenPixels();
    FreshGame();
    SetColor(9);
    Line(x2, y2, x1, y1);
    EXPECT_TRUE(ScreenPixels() == forward) << name << " differs when drawn backwards";

    EXPECT_EQ(GetPixel(x1, y1), 9) << name;
    EXPECT_EQ(GetPixel(x2, y2), 9) << name;
    // A 45 degree line counts as x-major. The line from 100,100 to 197,123 takes 97 steps in x
    // against 23 in y, so it has 98 pixels.
    const bool xMajor = std::abs(x2 - x1) >= std::abs(y2 - y1);
    const int steps = xMajor ? std::abs(x2 - x1) : std::abs(y2 - y1);
    EXPECT_EQ(CountColour(9), steps + 1) << name;
    // Walk the major axis: exactly one pixel on each step, next to the last one.
    int lastMinor = xMajor ? y1 : x1;
    // The walk goes from the first end point to the second, so the major coordinate may count
    // down. The screen holds the backward drawing by now, which was just shown to be the same.
    const int dir = (xMajor ? x2 - x1 : y2 - y1) >= 0 ? 1 : -1;
    for (int i = 0; i <= steps; ++i) {
      const int major = (xMajor ? x1 : y1) + dir * i;
      std::vector<int> found;
      // The search covers the full height or width of the screen, so a stray pixel anywhere on
      // this row or column makes the count 2 and fails the test.
      for (int minor = 0; minor < (xMajor ? ScreenHeight : ScreenWidth); ++minor) {
        if ((xMajor ? GetPixel(major, minor) : GetPixel(minor, major)) == 9) found.push_back(minor);
      }
      ASSERT_EQ(found.size(), 1u) << name << " step " << i;
      // At step 0 this compares the first pixel with the end point itself; after that, a jump of
      // two or more would be a gap in the line.
      EXPECT_LE(std::abs(found[0] - lastMinor), 1) << name << " step " << i;
      lastMinor = found[0];
    }
  }
}

TEST(Line, ASmallSlopeRisesHalfWay) {
  FreshGame();
  SetColor(5);
  // The exact heights at x 1 and x 3 are 0.5 and 1.5. Both go to the higher row number, which
  // gives rows 0, 1, 1, 2, 2.
  Line(0, 0, 4, 2);
  // Two rows of the line: the rise comes in the middle of the run.
  const std::vector<Pixel> expected{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}};
  for (const auto& p : expected) EXPECT_EQ(GetPixel(p.x, p.y), 5) << p.x << "," << p.y;
  EXPECT_EQ(CountColour(5), 5);
}

// Lines crossing each edge of the screen: the part on the screen is drawn
// exactly where the whole line runs, the rest is not drawn.
TEST(Line, ClippedAtEachEdge) {
  struct Case {
    const char* edge;
    std::array<int, 4> line;
    Pixel first, last;  // on a 45 degree line, the visible run between these
  };
  // The first corner case runs along y = x + 10, so it enters the screen at 0,10 and not at 0,0.
  // Clipping must move both coordinates together.
  const std::vector<Case> cases{{"left", {-5, 100, 5, 110}, {0, 105}, {5, 110}},
                                {"right", {795, 100, 805, 110}, {795, 100}, {799, 104}},
                                {"top", {100, -5, 110, 5}, {105, 0}, {110, 5}},
                                {"bottom", {100, 595, 110, 605}, {100, 595}, {104, 599}},
                                {"top left corner", {-20, -10, 20, 30}, {0, 10}, {20, 30}},
                                {"bottom right corner", {790, 590, 810, 610}, {790, 590}, {799, 599}}};
  for (const auto& c : cases) {
    FreshGame();
    SetColor(12);
    Line(c.line[0], c.line[1], c.line[2], c.line[3]);
    // Both ends count: for the left edge, x runs from 0 to 5, which is 6 pixels.
    const int n = c.last.x - c.first.x + 1;
    for (int i = 0; i < n; ++i) EXPECT_EQ(GetPixel(c.first.x + i, c.first.y + i), 12) << c.edge << " pixel " << i;
    EXPECT_EQ(CountColour(12), n) << c.edge;
  }
}

TEST(Line, FarOffEndPointsDrawOnlyTheVisiblePart) {
  struct Case {
    const char* name;
    std::array<int, 4> line;
    long pixels;
  };
  // INT_MAX - INT_MIN does not fit in an int, so these lines fail if lengths are computed in that
  // type. The diagonals show 600 pixels because the height runs out before the width. The last
  // line keeps x + y at -50, so it never has both coordinates on the screen, although its ends lie
  // on different sides of the corner.
  const std::vector<Case> cases{{"diagonal", {-5000, -5000, 5000, 5000}, 600},
                                {"whole int range diagonal", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 600},
                                {"whole int range row", {INT_MIN, 10, INT_MAX, 10}, ScreenWidth},
                                {"whole int range column", {10, INT_MAX, 10, INT_MIN}, ScreenHeight},
                                {"beside the screen", {-10, -1000, -10, 1000}, 0},
                                {"above the screen", {-100, -1, 900, -1}, 0},
                                {"past a corner", {-100, 50, 50, -100}, 0}};
  for (const auto& c : cases) {
    FreshGame();
    SetColor(2);
    Line(c.line[0], c.line[1], c.line[2], c.line[3]);
    EXPECT_EQ(CountColour(2), c.pixels) << c.name;
  }
  // The diagonal through the origin keeps its pixels exact after clipping.
  FreshGame();
  SetColor(2);
  Line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  // The count alone would accept a diagonal shifted by a rounding error, so each pixel is checked
  // in its place.
  for (int i = 0; i < ScreenHeight; ++i) ASSERT_EQ(GetPixel(i, i), 2) << i;
}

// ------------------------------------------------------------ rectangles

TEST(Rectangle, FourSidesWithTheirCornersAndNothingInside) {
  // The second set gives the corners in the opposite order and must draw the same rectangle.
  for (const auto& [x1, y1, x2, y2] : std::vector<std::array<int, 4>>{{250, 80, 550, 130}, {550, 130, 250, 80}}) {
    FreshGame();
    Background(26);
    SetColor(16);
    Rectangle(x1, y1, x2, y2);
    EXPECT_EQ(InkBox(16).left, 250);
    EXPECT_EQ(InkBox(16).top, 80);
    EXPECT_EQ(InkBox(16).right, 550);
    EXPECT_EQ(InkBox(16).bottom, 130);
    for (const auto& p : std::vector<Pixel>{{250, 80}, {550, 80}, {250, 130}, {550, 130}, {400, 80}, {250, 100}})
      EXPECT_EQ(GetPixel(p.x, p.y), 16) << p.x << "," << p.y;
    // The top and bottom are 301 pixels each, columns 250..550. The sides add rows 81..129, 49
    // each, for 700 in all.
    EXPECT_EQ(CountColour(16), 2 * 301 + 2 * 49);  // each corner once
    // The pixels diagonally inside two opposite corners keep the background, so the rectangle is
    // not filled and its sides are one pixel thick there.
    EXPECT_EQ(GetPixel(251, 81), 26);
    EXPECT_EQ(GetPixel(549, 129), 26);
  }
}

TEST(Rectangle, PartlyOffTheScreenDrawsItsVisibleSides) {
  FreshGame();
  SetColor(14);
  Rectangle(-10, -10, 20, 30);
  // The right side (x 20, y 0..30) and the bottom (y 30, x 0..20), sharing a corner.
  EXPECT_EQ(CountColour(14), 31 + 21 - 1);
  EXPECT_EQ(GetPixel(20, 0), 14);
  EXPECT_EQ(GetPixel(0, 30), 14);
  // The screen's corner lies inside this rectangle. Clamping the corners to the screen, in place
  // of clipping the sides, would have drawn here.
  EXPECT_NE(GetPixel(0, 0), 14);
}

// --------------------------------------------------------------- pixels

TEST(PutPixel, SetsOnePixelInItsOwnColourAndIgnoresPointsOffTheScreen) {
  FreshGame();
  SetColor(3);
  PutPixel(0, 0, 9);
  PutPixel(799, 599, 10);
  // In a buffer stored row by row, x 800 in row 0 would land on the first pixel of row 1, so each
  // coordinate needs its own range check. Colour 11 is used for nothing else, which makes such a
  // pixel easy to count.
  for (const auto& p : std::vector<Pixel>{{-1, 0}, {0, -1}, {800, 0}, {0, 600}, {INT_MIN, INT_MAX}}) PutPixel(p.x, p.y, 11);
  EXPECT_EQ(GetPixel(0, 0), 9);
  EXPECT_EQ(GetPixel(799, 599), 10);
  EXPECT_EQ(CountColour(11), 0);
  // All but the two corner pixels are still 0, so the ignored calls wrote nothing in another
  // colour either.
  EXPECT_EQ(CountColour(0), ScreenWidth * ScreenHeight - 2);
  // The colour passed to PutPixel is for that pixel alone; the current drawing colour stays.
  EXPECT_EQ(GetColor(), 3);
}

TEST(ClearDevice, FillsTheScreenWithTheBackgroundColoursIndex) {
  FreshGame();
  SetColor(4);
  Line(0, 0, 799, 599);
  // Entries 0 and 255 are both black in the starting palette, so only the stored index tells the
  // two fills apart.
  SetBkColor(255);
  ClearDevice();
  EXPECT_EQ(CountColour(255), ScreenWidth * ScreenHeight);
  SetBkColor(0);
  ClearDevice();
  EXPECT_EQ(CountColour(0), ScreenWidth * ScreenHeight);
}

// --------------------------------------------------------------- palette

TEST(Palette, StartsAsTheStandardVgaPalette) {
  struct Entry {
    int index;
    Rgb6 rgb;
  };
  // A sample from across the 256 entries: the first sixteen colours, both ends of the greys at
  // 16..31, points round the colour circles that follow, and the black entries at the end.
  // Components run from 0 to 63.
  const std::vector<Entry> entries{
      {0, {0, 0, 0}},       {1, {0, 0, 42}},      {4, {42, 0, 0}},      {6, {42, 21, 0}},    {7, {42, 42, 42}},
      {8, {21, 21, 21}},    {9, {21, 21, 63}},    {12, {63, 21, 21}},   {14, {63, 63, 21}},  {15, {63, 63, 63}},
      {16, {0, 0, 0}},      {17, {5, 5, 5}},      {24, {28, 28, 28}},   {31, {63, 63, 63}},  {32, {0, 0, 63}},
      {36, {63, 0, 63}},    {40, {63, 0, 0}},     {44, {63, 63, 0}},    {48, {0, 63, 0}},    {52, {0, 63, 63}},
      {56, {31, 31, 63}},   {80, {45, 45, 63}},   {104, {0, 0, 28}},    {112, {28, 0, 0}},   {176, {0, 0, 16}},
      {200, {8, 8, 16}},    {247, {11, 12, 16}},  {248, {0, 0, 0}},     {255, {0, 0, 0}}};
  FreshGame();
  for (const auto& e : entries) {
    const Rgb6 got = ScreenPalette()[static_cast<std::size_t>(e.index)];
    EXPECT_EQ(got, e.rgb) << "entry " << e.index << " is " << int{got.red} << "," << int{got.green} << ","
                          << int{got.blue};
  }
}

TEST(Palette, SetRgbPaletteChangesOneEntryAndIgnoresIndexesOutOfRange) {
  FreshGame();
  const Palette before = ScreenPalette();
  SetRGBPalette(255, 10, 20, 30);
  SetRGBPalette(-1, 1, 1, 1);
  SetRGBPalette(256, 1, 1, 1);
  // Comparing the whole palette catches indexes that wrap round: cut to a byte, 256 would change
  // entry 0 and -1 would overwrite entry 255.
  Palette expected = before;
  expected[255] = {10, 20, 30};
  EXPECT_TRUE(ScreenPalette() == expected);
}

// ------------------------------------------------------------ bitmap font

TEST(DefaultFont, TheBlockIsASolidSquareInsideItsCellOverAnUntouchedBackground) {
  FreshGame();
  Background(3);
  SetColor(14);
  OutTextXY(100, 50, "\xFE");
  const Box box = InkBox(14);
  // An empty box has right at -1, which would make the measurements below meaningless, so the test
  // stops here.
  ASSERT_FALSE(box.Empty());
  EXPECT_GE(box.left, 100);
  EXPECT_GE(box.top, 50);
  EXPECT_LE(box.right, 107);
  EXPECT_LE(box.bottom, 57);
  EXPECT_GE(box.right - box.left, 2);
  EXPECT_GE(box.bottom - box.top, 2);
  // The box is the tightest one round the ink, so a pixel count equal to its area means there are
  // no holes.
  const long area = (box.right - box.left + 1) * (box.bottom - box.top + 1);
  EXPECT_EQ(CountColour(14), area) << "the block has holes";
  EXPECT_EQ(CountColour(3), ScreenWidth * ScreenHeight - area) << "drawing touched pixels it does not set";
}

// Every byte but the blank ones has a glyph, each inside its own 8 x 8 cell
// next to the one before; the text's top-left corner is its position.
TEST(DefaultFont, EveryByteHasAGlyphInItsCell) {
  for (int byte = 0; byte < 256; ++byte) {
    FreshGame();
    SetColor(15);
    // The string keeps its length, so byte 0 is a real second character here and does not end the
    // text.
    const std::string text{'x', static_cast<char>(byte)};
    OutTextXY(200, 300, text);
    SetColor(1);
    OutTextXY(200, 300, "x");  // leaves only the second glyph in colour 15
    // The first cell covers columns 200..207, so the second glyph has to stay within 208..215.
    const Box box = InkBox(15);
    // These three bytes must draw nothing at all. For the others an empty box is a failure.
    const bool blank = byte == 0 || byte == ' ' || byte == 0xFF;
    if (blank) {
      EXPECT_TRUE(box.Empty()) << "byte " << byte;
      continue;
    }
    ASSERT_FALSE(box.Empty()) << "byte " << byte << " has no glyph";
    EXPECT_GE(box.left, 208) << byte;
    EXPECT_LE(box.right, 215) << byte;
    EXPECT_GE(box.top, 300) << byte;
    EXPECT_LE(box.bottom, 307) << byte;
  }
}

TEST(DefaultFont, ArrowsPointTheirWay) {
  // The head holds more of the arrow's pixels than the tail, so their centre
  // lies towards where it points.
  struct Case {
    char byte;
    bool vertical;
    bool towardsStart;  // up or left
  };
  const std::vector<Case> cases{{'\x18', true, true}, {'\x19', true, false}, {'\x1A', false, false}, {'\x1B', false, true}};
  for (const auto& c : cases) {
    FreshGame();
    SetColor(15);
    OutTextXY(0, 0, std::string(1, c.byte));
    const Box box = InkBox(15);
    double sum = 0;
    int count = 0;
    for (int y = 0; y < 8; ++y) {
      // The text was drawn at 0,0, so the glyph's cell is the 8 x 8 square in the corner.
      for (int x = 0; x < 8; ++x) {
        if (GetPixel(x, y) != 15) continue;
        sum += c.vertical ? y : x;
        ++count;
      }
    }
    ASSERT_GT(count, 0) << int{c.byte};
    const double centre = sum / count;
    // The middle is that of the ink, not of the cell, so an arrow placed off-centre in its cell is
    // still judged by its shape. If its rows ran from 0 to 6, an up arrow would need its average
    // row below 3.
    const double middle = c.vertical ? (box.top + box.bottom) / 2.0 : (box.left + box.right) / 2.0;
    if (c.towardsStart) EXPECT_LT(centre, middle) << int{c.byte};
    else EXPECT_GT(centre, middle) << int{c.byte};
  }
}

TEST(DefaultFont, LargerSizesScaleEachPixelToASquare) {
  FreshGame();
  SetColor(15);
  OutTextXY(0, 0, "A\x84");
  // The size 1 text, two cells wide, stored row by row with 16 pixels a row, is the pattern for
  // the larger sizes.
  std::vector<std::uint8_t> small;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) small.push_back(GetPixel(x, y));
  for (const int size : {2, 3}) {
    FreshGame();
    SetColor(15);
    SetTextStyle(DefaultFont, HorizDir, size);
    OutTextXY(10, 20, "A\x84");
    // Dividing by the size leads back to the small pixel. At size 3, x 7 and y 4 belong to column
    // 2 of row 1, which is small[1 * 16 + 2].
    for (int y = 0; y < 8 * size; ++y)
      for (int x = 0; x < 16 * size; ++x)
        ASSERT_EQ(GetPixel(10 + x, 20 + y), small[static_cast<std::size_t>(y / size * 16 + x / size)])
            << "size " << size << " at " << x << "," << y;
    // Each lit pixel becomes a size x size square. The count covers the whole screen, so it also
    // rules out ink outside the text's own area.
    EXPECT_EQ(CountColour(15), std::count(small.begin(), small.end(), 15) * size * size) << size;
  }
}

TEST(DefaultFont, TextOverTheEdgesDrawsItsVisiblePart) {
  FreshGame();
  SetColor(14);
  OutTextXY(-4, -4, "\xDB");  // the full block: its lower right quarter shows
  // The first block shows its upper left quarter, and the second starts at x 804, past the edge.
  OutTextXY(796, 596, "\xDB\xDB");
  // Adding a cell's width of 8 to this position would overflow an int, so the test needs positions
  // to be clipped without that sum wrapping back onto the screen.
  OutTextXY(INT_MAX - 4, INT_MAX - 4, "\xDB\xDB");
  OutTextXY(INT_MIN, 100, "\xDB\xDB");
  // Two blocks show 4 x 4 pixels each; the two texts at the ends of the int range add none.
  EXPECT_EQ(CountColour(14), 16 + 16);
  EXPECT_EQ(GetPixel(3, 3), 14);
  EXPECT_EQ(GetPixel(796, 596), 14);
}

TEST(TextWidth, DefaultFontIsEightPixelsACharacterTimesTheSize) {
  struct Case {
    const char* text;
    int size, width;
  };
  // A byte above 127 or below 32 counts as one character like the others. At size 10, "ab" is 2 *
  // 8 * 10 = 160 pixels.
  const std::vector<Case> cases{{"", 1, 0}, {"Paina", 1, 40}, {"\x18\xFE", 1, 16}, {"Paina", 2, 80}, {"ab", 10, 160}};
  FreshGame();
  for (const auto& c : cases) {
    SetTextStyle(DefaultFont, HorizDir, c.size);
    EXPECT_EQ(TextWidth(c.text), c.width) << c.text << " size " << c.size;
  }
}

// ---------------------------------------------------------------- triplex

// The layout of the menus and the high-score table assumes these metrics of
// the triplex font; each is met within the tolerance stated in the case.
TEST(Triplex, CalibratedWidths) {
  struct Case {
    const char* text;
    int size, width, tolerance;
  };
  const std::vector<Case> cases{
      {"TOP TEN", 4, 140, 9},         // centred in the 280 pixels of its box
      {"Kiemurakilpa", 8, 494, 30},   // from x 153 to about 647
      {"0", 4, 20, 1},                // the score column counts 20 pixels a digit
      {"999", 4, 60, 2},
      {"123456", 4, 120, 3}};
  FreshGame();
  for (const auto& c : cases) {
    SetTextStyle(TriplexFont, HorizDir, c.size);
    EXPECT_NEAR(TextWidth(c.text), c.width, c.tolerance) << c.text << " size " << c.size;
  }
  SetTextStyle(TriplexFont, HorizDir, 4);
  // With each digit near 20, a number's width depends on how many digits it has and hardly on
  // which ones.
  for (char digit = '0'; digit <= '9'; ++digit) EXPECT_NEAR(TextWidth(std::string(1, digit)), 20, 1) << digit;
}

// Letters typed side by side in a name never run into each other: every
// letter's ink stays within its own advance.
TEST(Triplex, EveryLettersInkStaysWithinItsAdvance) {
  FreshGame();
  SetTextStyle(TriplexFont, HorizDir, 4);
  for (int c = 'A'; c <= 'z'; ++c) {
    // Six punctuation characters lie between 'Z' and 'a' in ASCII; they are not letters and are
    // skipped.
    if (c > 'Z' && c < 'a') continue;
    const std::string letter(1, static_cast<char>(c));
    // Clearing removes the previous letter but keeps the text style, which is set once before the
    // loop.
    ClearDevice();
    SetColor(15);
    OutTextXY(200, 200, letter);
    int left = ScreenWidth, right = -1;
    // The search starts 50 pixels to the left of and above the text's position, so ink that sticks
    // out on those sides is seen too.
    for (int y = 150; y < 260; ++y)
      for (int x = 150; x < 300; ++x)
        if (GetPixel(x, y) != 0) left = std::min(left, x), right = std::max(right, x);
    ASSERT_GE(right, left) << letter << " draws something";
    // Two pixels of overhang are allowed on the left and one past the advance on the right.
    EXPECT_GE(left, 200 - 2) << letter;
    EXPECT_LE(right, 200 + TextWidth(letter) + 1) << letter;
  }
}

TEST(Triplex, WidthGrowsInProportionToTheSize) {
  FreshGame();
  SetTextStyle(TriplexFont, HorizDir, 4);
  const int four = TextWidth("Asetukset");
  for (const int size : {7, 8}) {
    SetTextStyle(TriplexFont, HorizDir, size);
    // Size 4 is the measure: if it gave 200 pixels, size 7 should give 350. One pixel is left for
    // rounding to whole pixels.
    EXPECT_NEAR(TextWidth("Asetukset"), four * size / 4.0, 1.0) << size;
  }
}

TEST(Triplex, TopTenSitsInsideItsBox) {
  FreshGame();
  // The letters are drawn in colour 0, so the screen needs another colour first, or InkBox would
  // take in all of it.
  Background(26);
  SetColor(0);
  SetTextStyle(TriplexFont, HorizDir, 4);
  OutTextXY(330, 90, "TOP TEN");
  const Box box = InkBox(0);
  ASSERT_FALSE(box.Empty());
  // The inside of the box: 260..540 x 90..120. Letters from about y 93 to 118.
  EXPECT_GE(box.left, 330);
  EXPECT_LE(box.right, 330 + TextWidth("TOP TEN"));
  // The inside runs from 260 to 540, so its middle is 400.
  EXPECT_NEAR((box.left + box.right) / 2.0, 400, 8);
  EXPECT_NEAR(box.top, 93, 2);
  EXPECT_NEAR(box.bottom, 118, 4);
  // The check before it would allow 122; this one holds the letters to the last row inside the
  // box.
  EXPECT_LE(box.bottom, 120);
}

TEST(Triplex, TitleEndsNearTheScreensMiddleMirror) {
  FreshGame();
  SetColor(15);
  SetTextStyle(TriplexFont, HorizDir, 8);
  OutTextXY(153, 1, "Kiemurakilpa");
  const Box box = InkBox(15);
  EXPECT_GE(box.left, 153);
  // The expected width of 494 added to the start at 153 gives 647, about as far from the right
  // edge of the screen as the title starts from the left.
  EXPECT_NEAR(box.right, 647, 30);
  EXPECT_GE(box.top, 1);
  EXPECT_LT(box.bottom, 108) << "reaches the selection frame of the first button";
}

TEST(Triplex, RowsThirtyPixelsApartDoNotOverlap) {
  FreshGame();
  SetColor(8);
  SetTextStyle(TriplexFont, HorizDir, 4);
  // A capital with letters that hang below the line, so the box has the text's full height. The
  // next row would start at y 160, and ink may go three pixels into it at most, to row 162.
  OutTextXY(150, 130, "Tgjpqy");
  const Box box = InkBox(8);
  EXPECT_GE(box.top, 130);
  EXPECT_LT(box.bottom, 130 + 30 + 3) << "reaches the capitals of the next row";
}

// The Finnish letters are their base letter with a mark above it: the base
// letter's pixels all stay, the added ones lie above it, and the width is the
// base letter's.
TEST(Triplex, FinnishLettersAreTheBaseLetterWithAMarkAbove) {
  struct Case {
    char letter, base;
  };
  const std::vector<Case> cases{{'\x84', 'a'}, {'\x94', 'o'}, {'\x86', 'a'},
                                {'\x8E', 'A'}, {'\x99', 'O'}, {'\x8F', 'A'}};
  for (const auto& c : cases) {
    for (const int size : {4, 7}) {
      const std::string name = std::to_string(static_cast<unsigned char>(c.letter)) + " size " + std::to_string(size);
      FreshGame();
      SetTextStyle(TriplexFont, HorizDir, size);
      SetColor(15);
      OutTextXY(100, 100, std::string(1, c.base));
      const Box base = InkBox(15);
      const long basePixels = CountColour(15);
      SetColor(4);
      OutTextXY(100, 100, std::string(1, c.letter));  // over the base letter
      // The second text was drawn over the first, so a pixel still in colour 15 is one the marked
      // letter lacks.
      EXPECT_EQ(CountColour(15), 0) << name << ": the base letter is not all there";
      // All of the base letter is now in colour 4, so what exceeds its pixel count is the mark.
      const long extra = CountColour(4) - basePixels;
      EXPECT_GT(extra, 4) << name << ": no mark";
      SetColor(0);
      OutTextXY(100, 100, std::string(1, c.base));  // leaves only the mark
      const Box mark = InkBox(4);
      ASSERT_FALSE(mark.Empty()) << name;
      // Rows grow downwards, so the mark's last row has to lie before the base letter's first.
      EXPECT_LT(mark.bottom, base.top) << name << ": the mark is not above the letter";
      EXPECT_GE(mark.left, base.left - 2) << name;
      EXPECT_LE(mark.right, base.right + 2) << name;
      EXPECT_EQ(TextWidth(std::string(1, c.letter)), TextWidth(std::string(1, c.base))) << name;
    }
  }
}

TEST(Triplex, OnlyTheStrokesAreDrawnInTheCurrentColour) {
  FreshGame();
  Background(26);
  SetColor(14);
  SetTextStyle(TriplexFont, HorizDir, 4);
  // The a is written as \x61 because a hex escape takes in every hex digit that follows: \x84 with
  // a plain a behind it would be read as one longer number.
  OutTextXY(150, 130, "Lis\x84\x61setukset");
  const long ink = CountColour(14);
  EXPECT_GT(ink, 200);
  // Ink and background together fill the screen, so no third colour was used, neither for softened
  // edges nor behind the letters.
  EXPECT_EQ(CountColour(26) + ink, ScreenWidth * ScreenHeight);
  // The letters are strokes, not filled boxes: most of the text's box stays background.
  const Box box = InkBox(14);
  EXPECT_LT(ink, (box.right - box.left + 1) * (box.bottom - box.top + 1) / 2);
}

TEST(Triplex, TheCursorBlockIsFilledAndBytesWithoutAGlyphAreEmpty) {
  FreshGame();
  SetColor(14);
  SetTextStyle(TriplexFont, HorizDir, 8);
  // The name's width tells where the block after it has to start.
  const int nameWidth = TextWidth("Player1");
  OutTextXY(150, 400, "Player1\xFE");
  SetColor(0);
  // On a black screen, the name drawn again in colour 0 vanishes and leaves the block alone to be
  // measured.
  OutTextXY(150, 400, "Player1");
  const Box block = InkBox(14);
  ASSERT_FALSE(block.Empty());
  EXPECT_GE(block.left, 150 + nameWidth);
  EXPECT_GE(block.right - block.left, 10);
  EXPECT_EQ(CountColour(14), (block.right - block.left + 1) * (block.bottom - block.top + 1)) << "the block has holes";
  // The advance is wider than the ink, so text after the block would not touch it.
  EXPECT_GT(TextWidth("\xFE"), block.right - block.left);

  FreshGame();
  SetColor(14);
  SetTextStyle(TriplexFont, HorizDir, 4);
  // The length is given because the text begins with a zero byte; without it the string would be
  // empty and the test would show nothing.
  OutTextXY(150, 130, std::string("\x00\x01\xB3", 3));
  EXPECT_EQ(CountColour(14), 0);
  EXPECT_EQ(TextWidth(std::string("\x00\x01\xB3", 3)), 0);
}

TEST(Triplex, TextOverTheEdgesDrawsItsVisiblePart) {
  struct Case {
    int x, y;
  };
  // Near INT_MAX, adding a letter's offset to the position overflows an int, and INT_MIN lies as
  // far off on the other side.
  const std::vector<Case> cases{{-40, -20}, {760, 580}, {-100000, 300}, {INT_MAX - 10, INT_MAX - 10}, {INT_MIN, INT_MIN}};
  for (const auto& c : cases) {
    FreshGame();
    SetColor(14);
    SetTextStyle(TriplexFont, HorizDir, 8);
    OutTextXY(c.x, c.y, "Tallenna peli");  // must neither crash nor write outside the screen
  }
  FreshGame();
  SetColor(14);
  SetTextStyle(TriplexFont, HorizDir, 8);
  OutTextXY(-40, -20, "MM");
  // The position is left of and above the screen, so ink in column 0 and row 0 shows that the
  // letters are cut off at the edges and not dropped whole.
  EXPECT_EQ(InkBox(14).left, 0);
  EXPECT_EQ(InkBox(14).top, 0);
}

// ---------------------------------------------------------- driver state

TEST(InitGraph, TheInstalledDriversModeThreeOpensAndTheErrorIsReadOnce) {
  FreshGame();
  int driver = InstallUserDriver("vesa");
  int mode = 3;
  InitGraph(driver, mode, "");
  EXPECT_EQ(GraphResult(), 0);
  // Mode 7 is refused for this driver. The first GraphResult reports the error and clears it, so
  // code that needs the value twice has to store it.
  mode = 7;
  InitGraph(driver, mode, "");
  EXPECT_NE(GraphResult(), 0);
  EXPECT_EQ(GraphResult(), 0);
}

// The window converts and uploads only the rows drawn in.
TEST(TakeScreenChanges, NamesTheRowsDrawnInAndPaletteChanges) {
  FreshGame();
  // Taking the changes also resets them, so the second call finds nothing. Every later step relies
  // on this to see its own drawing alone.
  EXPECT_TRUE(TakeScreenChanges().rows.all()) << "a fresh screen is shown whole";
  EXPECT_FALSE(TakeScreenChanges().Any());

  const auto rowsOf = [](const ScreenChanges& c) {
    std::vector<int> rows;
    for (int y = 0; y < ScreenHeight; ++y)
      if (c.rows.test(static_cast<std::size_t>(y))) rows.push_back(y);
    return rows;
  };
  SetColor(3);
  // The line goes down from row 20 to row 22, and the pixel marks row 599; the rows in between are
  // not reported.
  Line(10, 20, 30, 22);
  PutPixel(5, 599, 1);
  EXPECT_EQ(rowsOf(TakeScreenChanges()), (std::vector<int>{20, 21, 22, 599}));
  OutTextXY(0, 100, "x");  // only the rows of set glyph pixels
  const auto textRows = rowsOf(TakeScreenChanges());
  ASSERT_FALSE(textRows.empty());
  EXPECT_GE(textRows.front(), 100);
  EXPECT_LE(textRows.back(), 107);
  Line(-50, -5, 900, -5);  // wholly off the screen
  PutPixel(800, 0, 1);
  // Drawing that sets no pixel on the screen must not mark a row.
  EXPECT_FALSE(TakeScreenChanges().Any());

  SetRGBPalette(7, 1, 2, 3);
  // A palette change has its own flag and marks no rows, so whoever uses the changes has to look
  // at both.
  ScreenChanges c = TakeScreenChanges();
  EXPECT_TRUE(c.palette);
  EXPECT_FALSE(c.rows.any());
  SetRGBPalette(7, 1, 2, 3);  // the same colour again changes nothing
  EXPECT_FALSE(TakeScreenChanges().Any());
  ClearDevice();
  // Clearing reports every row, also those nothing was drawn in since the last call.
  EXPECT_TRUE(TakeScreenChanges().rows.all());
}

// The changed rows are visited top to bottom, each once, also where they
// lie on either side of a 64-row word or at the screen's last row; cleared,
// no row is left and each row's columns are whole again.
TEST(ScreenChanges, VisitsEachChangedRowOnceAndClearsToNone) {
  std::vector<int> everyRow(ScreenHeight);
  for (int y = 0; y < ScreenHeight; ++y) everyRow[static_cast<std::size_t>(y)] = y;
  for (const std::vector<int>& rows : std::vector<std::vector<int>>{
           {}, {0}, {63, 64}, {127, 128, 129}, {5, 300, 598, 599}, everyRow}) {
    ScreenChanges changes;
    for (const int y : rows) {
      changes.rows.set(static_cast<std::size_t>(y));
      changes.columns[static_cast<std::size_t>(y)] = {10, 20};
    }
    std::vector<int> visited;
    changes.ForEachRow([&](std::size_t y) { visited.push_back(static_cast<int>(y)); });
    EXPECT_EQ(visited, rows);
    changes.palette = true;
    changes.Clear();
    EXPECT_FALSE(changes.Any());
    for (const int y : rows) {
      EXPECT_EQ(changes.columns[static_cast<std::size_t>(y)].from, 0) << y;
      EXPECT_EQ(changes.columns[static_cast<std::size_t>(y)].to, ScreenWidth) << y;
    }
  }
}
