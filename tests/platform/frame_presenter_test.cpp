#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/machine/graphics.h"
#include "platform/machine/png_shot.h"
#include "platform/window/frame_presenter.h"
#include "support/test_support.h"

namespace {

// The palette's components run from 0 to 63; Component8 widens each before they are packed under
// an opaque alpha byte.
std::uint32_t Argb(int index) {
  const Rgb6 c = ScreenPalette()[static_cast<std::size_t>(index)];
  return 0xFF000000u | std::uint32_t{Component8(c.red)} << 16 | std::uint32_t{Component8(c.green)} << 8 |
         Component8(c.blue);
}

// A screen with something everywhere: bands of colour and a diagonal.
void BusyScreen() {
  FreshGame();
  for (int y = 0; y < ScreenHeight; ++y) {
    // Each colour covers 7 rows: rows 0..6 get 16, rows 7..13 get 17, and row 599 gets 16 + 85 =
    // 101.
    SetColor(16 + (y / 7) % 200);
    Line(0, y, ScreenWidth - 1, y);
  }
  SetColor(15);
  Line(0, 0, 799, 599);
  (void)TakeScreenChanges();
}

// One cell of the field changed, rows 300..305, columns 400..409, as the
// window hands it on once it found what differs.
ScreenChanges ChangeACell() {
  SetColor(4);
  for (int y = 300; y < 306; ++y) Line(400, y, 409, y);
  ScreenChanges changes = TakeScreenChanges();
  // Column ranges are half open, so {400, 410} means columns 400..409.
  for (int y = 300; y < 306; ++y) changes.columns[static_cast<std::size_t>(y)] = {400, 410};
  return changes;
}

TEST(ScaledFrame, WholeMultiplesAreExactWithBars) {
  BusyScreen();
  ScaledFrame frame;
  ASSERT_TRUE(frame.Resize(1700, 1200));  // 2 x, bars of 50 left and right
  // A band reads top, bottom, left, right, with bottom and right exclusive. A full redraw covers
  // the bars as well.
  EXPECT_EQ(frame.Draw({}, true), (std::vector<RowBand>{{0, 1200, 0, 1700}}));
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {123, 456}, {799, 599}, {400, 17}})
    for (int d = 0; d < 4; ++d)
      ASSERT_EQ(frame.At(50 + 2 * x + d % 2, 2 * y + d / 2), Argb(GetPixel(x, y))) << x << "," << y;
  EXPECT_EQ(frame.At(49, 600), 0xFF000000u);
  EXPECT_EQ(frame.At(1650, 600), 0xFF000000u);
  // Rows 300..305 double to 600..611, and columns 400..409 to 850..869 after the bar of 50.
  EXPECT_EQ(frame.Draw(ChangeACell(), false), (std::vector<RowBand>{{600, 612, 850, 870}}));
  EXPECT_EQ(frame.At(50 + 800, 600), Argb(4));
}

// At any size a change redraws only the output rows it reaches, and they
// come out as a redraw of everything would draw them.
TEST(ScaledFrame, AChangedBandIsSmoothedAloneAndAsTheWhole) {
  struct Case {
    int width, height;
  };
  // The scales are 1.25, 2.5, 1.8 and 0.8, so shrinking is covered too; 1920 x 1080 also has bars.
  for (const Case& c : {Case{1000, 750}, Case{2000, 1500}, Case{1920, 1080}, Case{640, 480}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    BusyScreen();
    ScaledFrame frame;
    frame.Resize(c.width, c.height);
    frame.Draw({}, true);
    const std::vector<RowBand> bands = frame.Draw(ChangeACell(), false);
    ASSERT_EQ(bands.size(), 1u);
    const double scale = c.height / 600.0;
    // Smoothing may reach one screen pixel past the cell, plus two output pixels for rounding. At
    // 1080 rows the limit is 538 - 2 = 536.
    EXPECT_GE(bands[0].top, static_cast<int>(299 * scale) - 2);
    EXPECT_LE(bands[0].bottom, static_cast<int>(307 * scale) + 2);
    const int x = (c.width - c.height * 4 / 3) / 2;  // the left bar
    EXPECT_GE(bands[0].left, x + static_cast<int>(399 * scale) - 2);
    EXPECT_LE(bands[0].right, x + static_cast<int>(411 * scale) + 2);
    // Drawn whole from the same changed screen, so a pixel the partial redraw missed shows up as a
    // difference.
    ScaledFrame whole;
    whole.Resize(c.width, c.height);
    whole.Draw({}, true);
    int differing = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) differing += frame.At(x, y) != whole.At(x, y);
    EXPECT_EQ(differing, 0);
  }
}

// Changes far apart and side by side, at the screen's top and bottom: the
// output rows they reach, and only those, are drawn again, each once, as a
// redraw of everything would draw them.
TEST(ScaledFrame, ChangesApartAreEachDrawnAsTheWhole) {
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{800, 600}, {1000, 750}, {1920, 1080}, {640, 480}, {2000, 1500}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    BusyScreen();
    ScaledFrame frame;
    frame.Resize(width, height);
    frame.Draw({}, true);
    const std::vector<std::uint32_t> before(frame.Pixels(), frame.Pixels() + width * height);
    SetColor(3);
    Line(0, 0, 9, 0);
    Line(790, 1, 799, 1);
    Line(100, 150, 104, 150);
    Line(102, 151, 107, 151);
    Line(400, 300, 401, 300);
    Line(0, 599, 799, 599);
    ScreenChanges changes = TakeScreenChanges();
    const std::vector<std::pair<int, ScreenChanges::Columns>> columns{
        {0, {0, 10}}, {1, {790, 800}}, {150, {100, 105}}, {151, {102, 108}}, {300, {400, 402}}, {599, {0, 800}}};
    for (const auto& [row, span] : columns) changes.columns[static_cast<std::size_t>(row)] = span;
    const std::vector<RowBand> bands = frame.Draw(changes, false);
    std::vector<bool> inBand(static_cast<std::size_t>(height), false);
    for (std::size_t i = 0; i < bands.size(); ++i) {
      ASSERT_LT(bands[i].top, bands[i].bottom);
      if (i > 0) {
        EXPECT_GT(bands[i].top, bands[i - 1].bottom) << "bands apart, top to bottom";
      }
      for (int y = bands[i].top; y < bands[i].bottom; ++y) inBand[static_cast<std::size_t>(y)] = true;
    }
    EXPECT_EQ(bands.size(), 4u) << "rows 0 and 1, 150 and 151, 300, 599";
    ScaledFrame whole;
    whole.Resize(width, height);
    whole.Draw({}, true);
    int differing = 0, outside = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        differing += frame.At(x, y) != whole.At(x, y);
        outside += !inBand[static_cast<std::size_t>(y)] && frame.At(x, y) != before[static_cast<std::size_t>(y * width + x)];
      }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(outside, 0);
  }
}

// Every pixel of the picture, smoothed or exact, as it has always been drawn:
// a fingerprint (FNV-1a) of the whole frame after a whole draw and after a
// change of one cell, for a screen of bands and one of a colour in each pixel.
std::uint64_t Fingerprint(const ScaledFrame& frame) {
  std::uint64_t h = 14695981039346656037ull;
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x) h = (h ^ frame.At(x, y)) * 1099511628211ull;
  return h;
}

void SpeckledScreen() {
  FreshGame();
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) PutPixel(x, y, (x * 7 + y * 13 + x * y % 5) & 0xFF);
  (void)TakeScreenChanges();
}

TEST(ScaledFrame, ThePictureIsDrawnAsItAlwaysWas) {
  struct Case {
    void (*screen)();
    int width, height;
    std::uint64_t whole, changed;
  };
  for (const Case& c : {
           Case{BusyScreen, 1000, 750, 3354634265391294671ull, 4940466090504734831ull},
           Case{BusyScreen, 1920, 1080, 8034575522650477040ull, 13059410547978352526ull},
           Case{BusyScreen, 1600, 1200, 6581681810199185809ull, 11228570352462589697ull},
           Case{SpeckledScreen, 1000, 750, 5434140931083118424ull, 12983214902452236875ull},
           Case{SpeckledScreen, 1920, 1080, 18399935019653170446ull, 3267222272768658927ull},
           Case{SpeckledScreen, 2000, 1500, 7066232013258085528ull, 16938526441100033079ull},
           Case{SpeckledScreen, 640, 480, 9996765532846108044ull, 11754517881512834513ull},
           Case{SpeckledScreen, 1700, 1200, 595865983723236821ull, 2173101736126573289ull},
       }) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    c.screen();
    ScaledFrame frame;
    frame.Resize(c.width, c.height);
    frame.Draw({}, true);
    EXPECT_EQ(Fingerprint(frame), c.whole);
    frame.Draw(ChangeACell(), false);
    EXPECT_EQ(Fingerprint(frame), c.changed);
  }
}

class CountingOutput final : public FrameOutput {
 public:
  // The presenter owns the output, so the record lives in the test's vector, which has to outlive
  // it.
  explicit CountingOutput(std::vector<std::vector<RowBand>>& puts) : puts_(puts) {}
  void Size(int& width, int& height) override {
    // The same size as the screen, so bands come out in screen coordinates.
    width = 800;
    height = 600;
  }
  void Put(const ScaledFrame&, const std::vector<RowBand>& bands) override { puts_.push_back(bands); }

 private:
  std::vector<std::vector<RowBand>>& puts_;
};

TEST(FramePresenter, SendsOnlyWhatChanged) {
  BusyScreen();
  std::vector<std::vector<RowBand>> puts;
  FramePresenter presenter(std::make_unique<CountingOutput>(puts));
  presenter.Present({}, false, true);
  presenter.Present({}, false, false);
  ASSERT_EQ(puts.size(), 1u) << "nothing changed: nothing sent";
  presenter.Present(ChangeACell(), false, false);
  ASSERT_EQ(puts.size(), 2u);
  EXPECT_EQ(puts[1], (std::vector<RowBand>{{300, 306, 400, 410}}));
  presenter.Present({}, true, false);
  ASSERT_EQ(puts.size(), 3u) << "the pause box is sent";
  presenter.Present({}, true, false);
  EXPECT_EQ(puts.size(), 3u) << "and not again while nothing changes";
  presenter.Present({}, false, false);
  ASSERT_EQ(puts.size(), 4u);
  EXPECT_EQ(puts[3], (std::vector<RowBand>{{0, 600, 0, 800}})) << "the box taken away: all of it again";
}

}  // namespace
