#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_state.h"
#include "platform/machine/graphics.h"
#include "playfield/field_screen.h"
#include "support/test_support.h"

namespace {

// Prepares the game state but draws nothing, which leaves the test free to change fields, scores
// or lives before it calls DrawFieldScreen.
void NewScreen(bool topView, int layerCount = 5, int players = 1) {
  FreshGame();
  Game.TopView = topView;
  Game.LayerCount = static_cast<std::int16_t>(layerCount);
  Game.PlayerCount = static_cast<std::int16_t>(players);
  Game.FoodNumber = 1;
  Game.Lives.Fill(5);
}

const char* ViewName(bool topView) { return topView ? "top view" : "side view"; }

TEST(CounterDigits, ZeroInFrontThenPaddedToEight) {
  struct Case {
    std::int32_t value;
    const char* text;
  };
  // One zero always goes in front, and padding only fills up to eight characters without cutting:
  // 1234567 is complete as 01234567, 12345678 grows to nine characters, and the largest 32-bit
  // value to eleven.
  for (const auto& tc : std::vector<Case>{{0, "00000000"},
                                          {999, "00000999"},
                                          {1234, "00001234"},
                                          {1234567, "01234567"},
                                          {12345678, "012345678"},
                                          {2147483647, "02147483647"}})
    EXPECT_EQ(CounterDigits(tc.value), tc.text) << tc.value;
}

TEST(FieldScreen, TopViewFrames) {
  NewScreen(true);
  DrawFieldScreen();
  for (int z = 0; z < 5; ++z) {
    SCOPED_TRACE(z);
    const int y = 110 * z;
    // The white outer rectangle, the grey one inside it; the dark grey one lies under the cells.
    for (const auto& [px, py] : std::vector<std::pair<int, int>>{{30, y + 10}, {447, y + 10}, {30, y + 60},
                                                                 {447, y + 108}, {200, y + 10}, {200, y + 108}})
      EXPECT_EQ(GetPixel(px, py), 15) << px << "," << py;
    // The grey rectangle runs from (31, y + 11) to (446, y + 107). Its top line is probed only at
    // the corners, because the cells cover what lies between.
    for (const auto& [px, py] : std::vector<std::pair<int, int>>{{31, y + 11}, {446, y + 11}, {31, y + 60},
                                                                 {446, y + 60}, {31, y + 107}, {200, y + 107}})
      EXPECT_EQ(GetPixel(px, py), 7) << px << "," << py;
    // The cells take 69 columns and 16 rows of 6 pixels, x 32 to 445 and y + 11 to y + 106. They
    // therefore hide the grey top line but end just short of the bottom line at y + 107.
    EXPECT_EQ(GetPixel(32, y + 11), 255) << "cell (1, 1) covers the grey top";
    EXPECT_EQ(GetPixel(445, y + 106), 255) << "cell (69, 16)";
    EXPECT_EQ(GetPixel(29, y + 60), 0);
    EXPECT_EQ(GetPixel(448, y + 60), 0);
    EXPECT_EQ(GetPixel(200, y + 109), 0);
  }
}

// Each layer is a slanted sheet with a slab six lines thick below it. A side moves one pixel left
// for every line down, so the left edge goes from (100, y + 11) to (3, y + 108) and the right edge
// from (791, y + 11) to (694, y + 108).
TEST(FieldScreen, SideViewFrames) {
  NewScreen(false);
  DrawFieldScreen();
  for (int z = 0; z < 5; ++z) {
    SCOPED_TRACE(z);
    const int y = 110 * z;
    // Outline: top and bottom edges, and the two slanted sides (exact diagonals).
    for (int x : {100, 400, 791}) EXPECT_EQ(GetPixel(x, y + 11), 15) << x;
    EXPECT_EQ(GetPixel(99, y + 11), 0);
    EXPECT_EQ(GetPixel(792, y + 11), 0);
    for (int t = 0; t <= 97; t += 8) {
      EXPECT_EQ(GetPixel(100 - t, y + 11 + t), 15) << "left side " << t;
      EXPECT_EQ(GetPixel(791 - t, y + 11 + t), 15) << "right side " << t;
    }
    // The slab's front below the layer, then its right side.
    const std::array<int, 6> shade{15, 15, 7, 7, 8, 8};  // by j = 0..5
    for (int j = 0; j <= 5; ++j) {
      SCOPED_TRACE(j);
      for (int x : {3, 300, 694}) EXPECT_EQ(GetPixel(x, y + 108 + j), shade[static_cast<std::size_t>(j)]) << x;
      EXPECT_EQ(GetPixel(2, y + 108 + j), 0);
      // Right of the front line lies the next line of the slab's right side.
      EXPECT_EQ(GetPixel(695, y + 108 + j), j < 5 ? shade[static_cast<std::size_t>(j + 1)] : 0);
      for (int t = 0; t <= 97; t += 8)
        EXPECT_EQ(GetPixel(791 - t, y + 11 + j + t), shade[static_cast<std::size_t>(j)]) << "right slab " << t;
    }
    // The six diagonals occupy y + 11 to y + 16 at x 791, so y + 17 is the first line below them.
    EXPECT_EQ(GetPixel(791, y + 17), 0) << "nothing below the slab's right side";
    EXPECT_EQ(GetPixel(300, y + 114), 0) << "nothing below the slab";
    EXPECT_EQ(GetPixel(100, y + 12), 255) << "cell (1, 1)";
    EXPECT_EQ(GetPixel(5, y + 107), 255) << "cell (1, 16)";
  }
}

// A pixel of the screen and the colour it must have.
struct Pixel {
  int x, y, colour;
  const char* what;
};

// A field value for a worm or wall is used directly as the colour. Food, stored as 255, shows as a
// digit in colour 15 on colour 255, the same colour an empty cell has, so only the digit tells the
// two apart.
TEST(FieldScreen, CellsShowFieldValuesFoodAndWorms) {
  struct Case {
    bool topView;
    std::vector<Pixel> pixels;
  };
  const Case cases[] = {
      {true,
       {{32, 11, 2, "worm 2 in cell (1, 1, 0), top left"},
        {37, 16, 2, "worm 2 in cell (1, 1, 0), bottom right"},
        {440, 541, 200, "the wall in cell (69, 16, 4), top left"},
        {445, 546, 200, "the wall in cell (69, 16, 4), bottom right"},
        {38, 11, 255, "cell (2, 1, 0) is empty"},
        // Digit 4 in cell (1, 16, 0): x 33..37, y 101..106.
        {34, 101, 15, "digit 4, its upright"},
        {33, 101, 255, "digit 4, left of it"},
        {37, 103, 15, "digit 4, its bar"}}},
      {false,
       {{100, 12, 2, "worm 2 in cell (1, 1, 0), top left"},
        {95, 17, 2, "worm 2 in cell (1, 1, 0), bottom left"},
        {690, 542, 200, "the wall in cell (69, 16, 4), top"},
        {694, 547, 200, "the wall in cell (69, 16, 4), bottom"},
        {110, 12, 255, "cell (2, 1, 0) is empty"},
        // Digit 4 in cell (1, 16, 0): x 10..14, y 102..107.
        {11, 102, 15, "digit 4, its upright"},
        {10, 102, 255, "digit 4, left of it"},
        {14, 104, 15, "digit 4, its bar"}}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(ViewName(tc.topView));
    NewScreen(tc.topView);
    Game.Field[1][1][0] = 2;      // worm 2's body
    Game.Field[69][16][4] = 200;  // a wall
    Game.Field[1][16][0] = 255;   // the food
    Game.FoodNumber = 4;
    DrawFieldScreen();
    for (const auto& pixel : tc.pixels) EXPECT_EQ(GetPixel(pixel.x, pixel.y), pixel.colour) << pixel.what;
  }
}

// A busy field: walls of several colours in runs and alone, the three worms,
// the food, something on every layer.
void BusyField() {
  for (int z = 0; z < 5; ++z)
    for (int r = 1; r <= 16; ++r)
      for (int c = 1; c <= 69; ++c) {
        const int k = (c / 3 + 2 * r + 5 * z) % 13;
        std::uint8_t v = 0;
        if (k == 0) v = static_cast<std::uint8_t>(40 + (c + r) % 4);
        else if (k == 5) v = static_cast<std::uint8_t>(1 + (c + z) % 3);
        else if ((c * 7 + r * 3 + z) % 17 == 0) v = 200;
        Game.Field[c][r][static_cast<std::size_t>(z)] = v;
      }
  Game.Field[1][1][0] = 255;
  Game.Field[69][16][4] = 255;
  Game.Field[35][8][2] = 255;
  Game.FoodNumber = 8;
}

// The whole screen, byte for byte, in each view with and without the grid:
// the fingerprints of the picture as the cells, one by one, and the grid over
// them draw it. However the drawing is made faster, these bytes stay.
TEST(FieldScreen, WholeScreenByteForByte) {
  struct Case {
    bool topView, grid;
    int layers, players;
    std::uint64_t fingerprint;
  };
  const std::vector<Case> cases{
      {true, false, 5, 1, 17929750578555527509ull}, {true, true, 5, 3, 93351612452771060ull},
      {false, false, 5, 1, 16193087997758352030ull}, {false, true, 5, 3, 18149631194141983424ull},
      {false, true, 2, 2, 16162338956831531175ull},  {true, true, 1, 1, 11337184957852586270ull},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(std::string(ViewName(tc.topView)) + (tc.grid ? ", grid, " : ", ") + std::to_string(tc.layers) + " layers");
    NewScreen(tc.topView, tc.layers, tc.players);
    Game.GridVisible = tc.grid;
    Game.Score[1] = 1234;
    Game.Score[2] = 12345678;
    BusyField();
    DrawFieldScreen();
    EXPECT_EQ(ScreenFingerprint(), tc.fingerprint);
  }
}

// Counts the digit's pixels instead of comparing its shape. Number 10 has no digit, so the food
// cell must then hold no white at all.
TEST(FieldScreen, FoodDigitFollowsFoodNumber) {
  // White pixels around cell (30, 8, 0): top view x 206..211, y 53..58; side
  // view y 54..59, x 343..358 at the widest.
  struct View {
    bool topView;
    int x1, x2;  // y 48..64 in both
  };
  struct Case {
    int foodNumber, pixels;
  };
  for (const View view : {View{true, 196, 221}, View{false, 335, 368}})
    for (const auto& tc : std::vector<Case>{{1, 13}, {7, 10}, {10, 0}}) {
      SCOPED_TRACE(std::string(ViewName(view.topView)) + ", food " + std::to_string(tc.foodNumber));
      NewScreen(view.topView);
      Game.Field[30][8][0] = 255;
      Game.FoodNumber = static_cast<std::int16_t>(tc.foodNumber);
      DrawFieldScreen();
      int white = 0;
      for (int y = 48; y <= 64; ++y)
        for (int x = view.x1; x <= view.x2; ++x) white += GetPixel(x, y) == 15;
      EXPECT_EQ(white, tc.pixels);
    }
}

TEST(FieldScreen, OneLayerLeavesTheOtherBandsBlank) {
  struct View {
    bool topView;
    int frameX, frameY;  // a white pixel of layer 0's frame
  };
  for (const View view : {View{true, 30, 10}, View{false, 100, 11}})
    for (bool grid : {false, true}) {
      SCOPED_TRACE(std::string(ViewName(view.topView)) + (grid ? ", grid" : ""));
      NewScreen(view.topView, 1);
      Game.GridVisible = grid;
      for (int z = 1; z < 5; ++z) Game.Field[5][5][static_cast<std::size_t>(z)] = 100;  // never drawn
      // A stray pixel in the blank area proves that DrawFieldScreen clears the old picture, since
      // the count below accepts no colour but 0.
      PutPixel(400, 300, 9);
      DrawFieldScreen();
      int drawn = 0;
      for (int y = 114; y < 560; ++y)
        for (int x = 0; x < ScreenWidth; ++x) drawn += GetPixel(x, y) != 0;
      EXPECT_EQ(drawn, 0);
      EXPECT_EQ(GetPixel(view.frameX, view.frameY), 15) << "layer 0 is drawn";
    }
}

TEST(GuideGrid, TopViewLines) {
  NewScreen(true, 2);
  Game.GridVisible = true;
  DrawFieldScreen();
  // The status bar leaves colour 0 behind, so finding 7 here shows that the grid's lines are drawn
  // after it.
  EXPECT_EQ(GetColor(), 7);
  for (int z = 0; z < 2; ++z) {
    SCOPED_TRACE(z);
    const int y = 110 * z;
    // Lines run along the top and left edge of the cells, so a 5 x 5 block of each cell keeps its
    // colour. The closing lines, k = 16 at y + 107 and k = 69 at x 446, fall on the grey frame.
    for (int k = 0; k <= 16; ++k)
      for (int x = 32; x <= 445; ++x) ASSERT_EQ(GetPixel(x, y + 11 + 6 * k), 7) << "row line " << k << ", x " << x;
    for (int k = 0; k <= 69; ++k)
      for (int yy = y + 12; yy <= y + 107; ++yy) ASSERT_EQ(GetPixel(32 + 6 * k, yy), 7) << "column line " << k;
    EXPECT_EQ(GetPixel(31, y + 11), 7) << "the frame, not the grid";
    EXPECT_EQ(GetPixel(33, y + 12), 255) << "inside cell (1, 1)";
    EXPECT_EQ(GetPixel(444, y + 106), 255) << "inside cell (69, 16)";
    EXPECT_EQ(GetPixel(37, y + 16), 255);
  }
}

TEST(GuideGrid, SideViewLines) {
  NewScreen(false, 2);
  Game.GridVisible = true;
  DrawFieldScreen();
  EXPECT_EQ(GetColor(), 7);
  for (int z = 0; z < 2; ++z) {
    SCOPED_TRACE(z);
    const int y = 110 * z;
    // A row line covers the bottom line of its row but stops one pixel before the row's right end:
    // for row 16 it spans x 5 to 693, while the cells reach 694.
    for (int r = 1; r <= 16; ++r) {
      for (int x = 101 - 6 * r; x <= 789 - 6 * r; ++x)
        ASSERT_EQ(GetPixel(x, y + 6 * r + 11), 7) << "row line " << r << ", x " << x;
    }
    EXPECT_EQ(GetPixel(694, y + 107), 255) << "right end of cell (69, 16) stays";
    EXPECT_EQ(GetPixel(4, y + 107), 15) << "the outline";
    for (int k = 0; k < 68; ++k)
      for (int t = 0; t <= 95; ++t)
        ASSERT_EQ(GetPixel(10 * k + 110 - t, y + 12 + t), 7) << "slanted line " << k << ", t " << t;
    EXPECT_EQ(GetPixel(100, y + 12), 255) << "left pixel of cell (1, 1): no line left of column 1";
    EXPECT_EQ(GetPixel(789, y + 12), 255) << "right pixel of cell (69, 1): no line right of column 69";
    EXPECT_EQ(GetPixel(105, y + 13), 255) << "inside cell (1, 1)";
  }
}

TEST(GuideGrid, DrawsOverWhatIsThere) {
  NewScreen(true, 1);
  Game.Field[1][1][0] = 3;
  DrawFieldScreen();
  // The worm's colour in the corner pixel shows that DrawFieldScreen left the grid out here. The
  // direct call then paints the lines without touching the inside of the cells.
  EXPECT_EQ(GetPixel(32, 11), 3);
  DrawGuideGrid();
  EXPECT_EQ(GetPixel(32, 11), 7);
  EXPECT_EQ(GetPixel(33, 12), 3);
}

// The status bar as it must look, drawn with the platform's own
// text output on a blank screen: the face in 26 and each text in 0.
struct BarText {
  int x;
  std::string text;
};

// Each player in play gets four texts, in blocks 265 pixels apart. Entries beyond the player count
// are ignored, so callers pass empty strings for them.
std::vector<BarText> ExpectedBarTexts(int players, const std::array<std::string, 3>& counters,
                                      const std::array<std::string, 3>& lives) {
  // Upper and lower case matter, because these strings are drawn and compared pixel by pixel.
  const std::array<std::string, 3> labels{"Player1 :", "PLAYER2 :", "PLAYER3 :"};
  const std::array<int, 3> labelX{25, 290, 555}, counterX{100, 365, 630}, livesLabelX{170, 435, 700},
      livesX{230, 495, 760};
  std::vector<BarText> texts;
  for (int p = 0; p < players; ++p) {
    const auto i = static_cast<std::size_t>(p);
    texts.push_back({labelX[i], labels[i]});
    texts.push_back({counterX[i], counters[i]});
    texts.push_back({livesLabelX[i], "LIVES :"});
    texts.push_back({livesX[i], lives[i]});
  }
  return texts;
}

// Wipes the screen and paints over it, so the caller must have copied the real bar first. The
// pixels are collected line by line, left to right, in the same order as in ExpectStatusBar; the
// two loops have to stay alike.
std::vector<std::uint8_t> ReferenceFace(const std::vector<BarText>& texts) {
  ResetGraphics();
  SetColor(26);
  for (int y = 570; y <= 585; ++y) Line(20, y, 780, y);
  SetColor(0);
  SetTextStyle(DefaultFont, HorizDir, 1);
  for (const auto& t : texts) OutTextXY(t.x, 575, t.text);
  std::vector<std::uint8_t> face;
  for (int y = 570; y <= 585; ++y)
    for (int x = 20; x <= 780; ++x) face.push_back(GetPixel(x, y));
  return face;
}

bool InTextBox(const std::vector<BarText>& texts, int x, int y) {
  for (const auto& t : texts)
    if (y >= 575 && y < 583 && x >= t.x && x < t.x + 8 * static_cast<int>(t.text.size())) return true;
  return false;
}

// Checks in rising strictness, so that a failure names the spot: plain face outside the texts, ink
// in each character, then the full comparison. An ASSERT failure leaves only this helper, and the
// calling test goes on.
void ExpectStatusBar(const std::vector<BarText>& texts) {
  std::vector<std::uint8_t> face;
  for (int y = 570; y <= 585; ++y)
    for (int x = 20; x <= 780; ++x) {
      const auto pixel = GetPixel(x, y);
      face.push_back(pixel);
      if (InTextBox(texts, x, y))
        ASSERT_TRUE(pixel == 26 || pixel == 0) << x << "," << y;
      else
        ASSERT_EQ(pixel, 26) << "plain face at " << x << "," << y;
    }
  // Every character that has a glyph leaves some pixel of colour 0 in its 8 x 8 box.
  for (const auto& t : texts)
    for (std::size_t i = 0; i < t.text.size(); ++i) {
      // The ink check is needed besides the comparison: if the font drew nothing for a character,
      // the bar and the reference would be equally blank and still match.
      if (t.text[i] == ' ') continue;
      bool ink = false;
      for (int y = 575; y < 583; ++y)
        for (int x = t.x + 8 * static_cast<int>(i); x < t.x + 8 * static_cast<int>(i) + 8; ++x) ink |= GetPixel(x, y) == 0;
      EXPECT_TRUE(ink) << "'" << t.text[i] << "' of \"" << t.text << "\" at x " << t.x;
    }
  EXPECT_EQ(face, ReferenceFace(texts)) << "the texts, exactly as the font draws them";
}

// Eleven nested rectangles run inward from (10, 560)-(790, 595), each one shade higher. The
// innermost has colour 26, the same as the face, and lies on the border of the area
// ExpectStatusBar reads.
TEST(StatusBar, FrameOfElevenShades) {
  NewScreen(true);
  DrawFieldScreen();
  for (int i = 0; i <= 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(GetPixel(10 + i, 577), 16 + i);
    EXPECT_EQ(GetPixel(790 - i, 577), 16 + i);
    EXPECT_EQ(GetPixel(400, 560 + i), 16 + i);
    EXPECT_EQ(GetPixel(400, 595 - i), 16 + i);
  }
  EXPECT_EQ(GetPixel(9, 577), 0);
  EXPECT_EQ(GetPixel(791, 577), 0);
  EXPECT_EQ(GetPixel(400, 559), 0);
  EXPECT_EQ(GetPixel(400, 596), 0);
}

TEST(StatusBar, PlayerBlocks) {
  struct Case {
    const char* name;
    int players;
    bool siege;
    std::array<std::int32_t, 3> score, ticks;
    std::array<std::int16_t, 3> lives;
    std::array<std::string, 3> counters, livesText;
  };
  // The counter shows Score in normal play and SurvivalTicks in siege mode; the two arrays differ
  // so that a mix-up is noticed. The cases also cover a nine-character counter, lives of 0 and 12,
  // and 33000, which exceeds a signed 16-bit number.
  const std::vector<Case> cases{
      {"one player", 1, false, {1234, 77, 77}, {0, 0, 0}, {5, 5, 5}, {"00001234", "", ""}, {"5", "", ""}},
      {"two players", 2, false, {0, 12345678, 0}, {9, 9, 9}, {3, 12, 0}, {"00000000", "012345678", ""}, {"3", "12", ""}},
      {"three players, siege", 3, true, {50, 50, 50}, {4, 610, 33000}, {1, 0, 5},
       {"00000004", "00000610", "00033000"}, {"1", "0", "5"}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    NewScreen(false, 5, tc.players);
    Game.SiegeMode = tc.siege;
    for (int p = 1; p <= 3; ++p) {
      Game.Score[p] = tc.score[static_cast<std::size_t>(p - 1)];
      Game.SurvivalTicks[p] = tc.ticks[static_cast<std::size_t>(p - 1)];
      Game.Lives[p] = tc.lives[static_cast<std::size_t>(p - 1)];
      // Drawing also stores the counter text in Game. The marker must survive for players who are
      // not in play.
      Game.CounterText[p] = "old";
    }
    DrawFieldScreen();
    for (int p = 1; p <= 3; ++p)
      EXPECT_EQ(Game.CounterText[p], p <= tc.players ? tc.counters[static_cast<std::size_t>(p - 1)] : "old") << p;
    ExpectStatusBar(ExpectedBarTexts(tc.players, tc.counters, tc.livesText));
  }
}

TEST(StatusBar, RepaintOnItsOwnLeavesColourZeroAndTheSmallFont) {
  NewScreen(true);
  Game.Score[1] = 50;
  DrawFieldScreen();
  Game.Score[1] = 2000;
  Game.Lives[1] = 4;
  // Another font, size and colour are set so that the bar has to choose its own. The new score and
  // lives must replace the old texts, since remains of 00000050 would differ from the reference.
  SetTextStyle(TriplexFont, HorizDir, 4);
  SetColor(9);
  DrawStatusBar();
  // The colour has to be read before ExpectStatusBar, whose reference drawing sets colours itself.
  EXPECT_EQ(GetColor(), 0);
  ExpectStatusBar(ExpectedBarTexts(1, {"00002000", "", ""}, {"4", "", ""}));
  // The font is the small one again: its text is eight pixels a character.
  EXPECT_EQ(TextWidth("LIVES :"), 56);
}

}  // namespace
