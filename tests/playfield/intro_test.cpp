#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/font_tables.h"
#include "platform/machine/graphics.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/timer.h"
#include "playfield/intro.h"
#include "support/test_support.h"

namespace {

// Long enough for the whole intro and its hold.
constexpr const char* Afterwards = "wait 60000\n";

unsigned ClockAfterFrames(int frames) { return frames * IntroFrameMilliseconds + IntroHoldMilliseconds; }

struct Box {
  int left, top, right, bottom;
  bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Every pixel of the given colour lies inside the box.
bool ColourOnlyInside(std::uint8_t colour, const Box& box) {
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x)
      if (GetPixel(x, y) == colour && !box.Holds(x, y)) return false;
  return true;
}

bool AnyInRows(std::uint8_t colour, int x, int y1, int y2) {
  for (int y = y1; y <= y2; ++y)
    if (GetPixel(x, y) == colour) return true;
  return false;
}

bool AnyInColumns(std::uint8_t colour, int y, int x1, int x2) {
  for (int x = x1; x <= x2; ++x)
    if (GetPixel(x, y) == colour) return true;
  return false;
}

bool AnyIn(std::uint8_t colour, const Box& box) {
  for (int y = box.top; y <= box.bottom; ++y)
    if (AnyInColumns(colour, y, box.left, box.right)) return true;
  return false;
}

std::vector<std::uint8_t> KeysLeft() {
  std::vector<std::uint8_t> keys;
  while (KeyPressed()) keys.push_back(ReadKey());
  return keys;
}

TEST(IntroMotion, GrowsFor267FramesThenTumblesUprightIn447) {
  IntroMotion m;
  int frames = 0, unturned = 0;
  IntroMotion last;
  do {
    ++frames;
    if (!m.Tumbling) ++unturned;
    EXPECT_LE(m.Tip, 540) << "frame " << frames;
    last = m;
    m.Advance();
  } while (!m.Finished());
  EXPECT_EQ(unturned, 267);
  EXPECT_EQ(frames, 447);
  EXPECT_EQ(last.Turn, 540);
  EXPECT_EQ(last.Swing, 540);
  EXPECT_NEAR(last.Divisor, 1.0, 0.006);
}

TEST(Intro, WithoutKeysEndsUprightAtNaturalSizeAfter447Frames) {
  FreshGame(Afterwards);
  PlayIntro();
  EXPECT_EQ(ClockMilliseconds(), ClockAfterFrames(447));

  // The frame, from (-350, -163)..(350, 162) about the centre, a pixel either way.
  for (int x = 60; x <= 740; x += 5) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(AnyInRows(15, x, 136, 138));
    EXPECT_TRUE(AnyInRows(15, x, 461, 463));
  }
  for (int y = 150; y <= 450; y += 5) {
    SCOPED_TRACE(y);
    EXPECT_TRUE(AnyInColumns(15, y, 49, 51));
    EXPECT_TRUE(AnyInColumns(15, y, 749, 751));
  }
  // The erasing left nothing of the earlier, larger pictures behind.
  EXPECT_TRUE(ColourOnlyInside(15, {49, 136, 751, 463}));
  // Upright and unmirrored: the first letter's stem stands at model x 50, on
  // the left; the last row's right half has no stroke at model x 600.
  EXPECT_TRUE(AnyInColumns(15, 200, 99, 101)) << "K of the first row";
  EXPECT_FALSE(AnyInColumns(15, 350, 649, 651)) << "nothing right of the second row";
  const auto& pixels = ScreenPixels();
  EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](auto p) { return p == 0 || p == 12 || p == 15; }));
}

TEST(Intro, AKeyEndsTheAnimationAfterItsFrameAndIsDiscarded) {
  struct Case {
    const char* name;
    std::string script;
    int frames;
    std::vector<std::uint8_t> keysLeft;
  };
  const std::vector<Case> cases{
      {"a key before the first frame", "key a\n", 1, {}},
      {"an extended key, both codes", "key Up\n", 1, {}},
      {"keys during the zoom", "wait 1000\nkey Left\nkey b\nkey Enter\n", 63, {}},
      {"keys during the hold stay waiting", "wait 500\nkey a\nwait 3000\nkey z\nkey Down\n", 32, {'z', 0, Key::Down}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    FreshGame(tc.script + Afterwards);
    PlayIntro();
    EXPECT_EQ(ClockMilliseconds(), ClockAfterFrames(tc.frames));
    EXPECT_EQ(KeysLeft(), tc.keysLeft);
  }
}

TEST(Intro, AKeyOnTheFirstFrameLeavesASpeckAtTheCentre) {
  FreshGame(std::string("key Esc\n") + Afterwards);
  PlayIntro();
  // At 1/80 of its size the frame spans about 9 x 4 pixels.
  EXPECT_TRUE(ColourOnlyInside(15, {394, 296, 406, 304}));
  EXPECT_EQ(GetPixel(396, 298), 15) << "the frame's top left corner";
  EXPECT_EQ(GetPixel(404, 302), 15) << "the frame's bottom right corner";
}

bool FontHasGlyphs() {
  const auto& k = DefaultFontGlyphs['K'];
  return std::any_of(k.begin(), k.end(), [](auto row) { return row != 0; });
}

std::vector<int> CreditPixels() {
  std::vector<int> at;
  for (int y = 570; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x)
      if (GetPixel(x, y) == 12) at.push_back(y * ScreenWidth + x);
  return at;
}

TEST(Intro, CreditLineIsWrittenOverTheLines) {
  if (!FontHasGlyphs()) GTEST_SKIP() << "the default font has no glyphs yet";
  FreshGame(Afterwards);
  PlayIntro();
  const auto credit = CreditPixels();
  ASSERT_FALSE(credit.empty());
  for (const int at : credit) {
    EXPECT_GE(at % ScreenWidth, 20);
    EXPECT_GE(at / ScreenWidth, 580);
    EXPECT_LE(at / ScreenWidth, 587);
  }

  // Stopped on the largest picture, whose lines cross the credit line, the
  // credit line is whole.
  FreshGame("wait 4260\nkey a\n" + std::string(Afterwards));
  PlayIntro();
  ASSERT_EQ(ClockMilliseconds(), ClockAfterFrames(267));
  // The stem of the second row's L stands at about x = 150 and reaches past the bottom.
  EXPECT_TRUE(AnyIn(15, {145, 560, 155, 579}) && AnyIn(15, {145, 588, 155, 599})) << "a stroke crosses the credit line";
  EXPECT_EQ(CreditPixels(), credit);
}

}  // namespace
