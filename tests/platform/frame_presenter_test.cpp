#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/machine/graphics.h"
#include "platform/machine/png_shot.h"
#include "platform/window/frame_presenter.h"
#include "support/test_support.h"

namespace {

std::uint32_t Argb(int index) {
  const Rgb6 c = ScreenPalette()[static_cast<std::size_t>(index)];
  return 0xFF000000u | std::uint32_t{Component8(c.red)} << 16 | std::uint32_t{Component8(c.green)} << 8 |
         Component8(c.blue);
}

// A screen with something everywhere: bands of colour and a diagonal.
void BusyScreen() {
  FreshGame();
  for (int y = 0; y < ScreenHeight; ++y) {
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
  for (int y = 300; y < 306; ++y) changes.columns[static_cast<std::size_t>(y)] = {400, 410};
  return changes;
}

TEST(ScaledFrame, WholeMultiplesAreExactWithBars) {
  BusyScreen();
  ScaledFrame frame;
  ASSERT_TRUE(frame.Resize(1700, 1200));  // 2 x, bars of 50 left and right
  EXPECT_EQ(frame.Draw({}, true), (std::vector<RowBand>{{0, 1200, 0, 1700}}));
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {123, 456}, {799, 599}, {400, 17}})
    for (int d = 0; d < 4; ++d)
      ASSERT_EQ(frame.At(50 + 2 * x + d % 2, 2 * y + d / 2), Argb(GetPixel(x, y))) << x << "," << y;
  EXPECT_EQ(frame.At(49, 600), 0xFF000000u);
  EXPECT_EQ(frame.At(1650, 600), 0xFF000000u);
  EXPECT_EQ(frame.Draw(ChangeACell(), false), (std::vector<RowBand>{{600, 612, 850, 870}}));
  EXPECT_EQ(frame.At(50 + 800, 600), Argb(4));
}

// At any size a change redraws only the output rows it reaches, and they
// come out as a redraw of everything would draw them.
TEST(ScaledFrame, AChangedBandIsSmoothedAloneAndAsTheWhole) {
  struct Case {
    int width, height;
  };
  for (const Case& c : {Case{1000, 750}, Case{2000, 1500}, Case{1920, 1080}, Case{640, 480}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    BusyScreen();
    ScaledFrame frame;
    frame.Resize(c.width, c.height);
    frame.Draw({}, true);
    const std::vector<RowBand> bands = frame.Draw(ChangeACell(), false);
    ASSERT_EQ(bands.size(), 1u);
    const double scale = c.height / 600.0;
    EXPECT_GE(bands[0].top, static_cast<int>(299 * scale) - 2);
    EXPECT_LE(bands[0].bottom, static_cast<int>(307 * scale) + 2);
    const int x = (c.width - c.height * 4 / 3) / 2;  // the left bar
    EXPECT_GE(bands[0].left, x + static_cast<int>(399 * scale) - 2);
    EXPECT_LE(bands[0].right, x + static_cast<int>(411 * scale) + 2);
    ScaledFrame whole;
    whole.Resize(c.width, c.height);
    whole.Draw({}, true);
    int differing = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) differing += frame.At(x, y) != whole.At(x, y);
    EXPECT_EQ(differing, 0);
  }
}

class CountingOutput final : public FrameOutput {
 public:
  explicit CountingOutput(std::vector<std::vector<RowBand>>& puts) : puts_(puts) {}
  void Size(int& width, int& height) override {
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
