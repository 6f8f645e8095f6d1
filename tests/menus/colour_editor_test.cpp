/*
 * Feeds the colour editor scripted keys and compares the screen, the palette and
 * Game.ColourSettings with what they should be. TakeScreen keeps the editor's own picture before
 * ExpectedChoosing draws the box anew, so the two can be compared by region. ExpectKnobAt probes
 * single pixels of the sliders instead. The tests follow the editor's two states, choosing one of
 * five colours and adjusting its three components.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "menu_fixture.h"
#include "menus/colour_editor.h"
#include "platform/machine/cp437.h"

namespace {

class ColourEditorTest : public MenuTest {};

using Colour = std::array<std::int16_t, 3>;

Rgb6 Entry(int index) { return ScreenPalette()[static_cast<std::size_t>(index)]; }

// Top line of the red, green and blue bands; the two rails lie 5 and 10 lines below it, at 260 and
// 265 for red.
constexpr std::array<int, 3> BandTop{255, 285, 315};

// The box as it opens, choosing the given colour: names, empty rails, sample.
void ExpectedChoosing(int choice) {
  ExpectedBevel(150, 100, 650, 410);
  ExpectedText(480, 135, Cp437("SÄÄDETTÄVÄ VÄRI"), 0);
  ExpectedText(163, 380, Cp437("ESC - POISTU  ENTER - VALITSE VÄRI  CTRL-P - PALAUTA OLETUS"), 0);
  SetColor(0);
  for (const int y : {260, 265, 290, 295, 320, 325}) Line(300, y, 515, y);
  ExpectedText(180, 260, "PUNAINEN", 0);
  ExpectedText(180, 290, Cp437("VIHREÄ"), 0);
  ExpectedText(180, 320, "SININEN", 0);
  const char* names[] = {"TAUSTA VÄRI", "KENTÄN POHJAVÄRI", "MADON 1 VÄRI", "MADON 2 VÄRI", "MADON 3 VÄRI"};
  for (int n = 1; n <= 5; ++n) ExpectedText(180, 120 + 20 * n, Cp437(names[n - 1]), n == choice ? 65 : 0);
  // Choices 1 to 5 use palette entries 0, 255, 1, 2 and 3, so the sample is drawn in the chosen
  // entry itself and follows its colour.
  const int entries[] = {0, 255, 1, 2, 3};
  SetColor(entries[choice - 1]);
  for (int y = 151; y <= 170; ++y) Line(500, y, 550, y);
}

// The knob of a component at value v: five rectangles in 50, 53, 56, 59, 62.
void ExpectKnobAt(const ScreenBuffer& shown, int component, int v) {
  const int top = BandTop[static_cast<std::size_t>(component - 1)];
  const auto at = [&](int x, int y) { return shown[static_cast<std::size_t>(y * ScreenWidth + x)]; };
  // Three pixels a step: v = 0 stands at 310, v = 63 at 499. After a step to the right, the old
  // knob began at x - 3, so the probe at x - 1 would find what was not wiped.
  const int x = 310 + 3 * v;
  EXPECT_EQ(at(x, top), 50);
  EXPECT_EQ(at(x + 8, top + 15), 50);
  EXPECT_EQ(at(x + 4, top + 7), 62);
  EXPECT_EQ(at(x - 1, top + 1), 26) << "nothing left of the knob";
  EXPECT_EQ(at(x + 9, top + 1), 26) << "nothing right of the knob";
}

TEST_F(ColourEditorTest, OpensChoosingTheBackground) {
  Start("");
  Run(ColourEditor);
  const ScreenBuffer shown = TakeScreen();
  ExpectedChoosing(1);
  EXPECT_TRUE(SameRegion(shown, ScreenPixels(), 150, 100, 650, 410));
}

TEST_F(ColourEditorTest, ChoosingWrapsAndIgnoresLeftAndRight) {
  // H and P act as up and down. One up from choice 1 gives 5, five downs come round to 1, and two
  // ups end on 4.
  const std::pair<const char*, int> cases[] = {
      {"key Up\n", 5}, {"key Down\n", 2}, {"text PPPPP\n", 1}, {"key Left\nkey Right\nkey Space\n", 1}, {"text HH\n", 4}};
  for (const auto& [keys, choice] : cases) {
    SCOPED_TRACE(keys);
    Start(keys);
    Run(ColourEditor);
    EXPECT_EQ(Game.ColourSettings[1], (Colour{15, 15, 40})) << "nothing changed by the keys";
    const ScreenBuffer shown = TakeScreen();
    ExpectedChoosing(choice);
    EXPECT_TRUE(SameRegion(shown, ScreenPixels(), 150, 100, 650, 410));
  }
}

// Every step of the background's red reaches entry 0 at once, so the whole
// screen, outside the box too, changes with it.
TEST_F(ColourEditorTest, AdjustingChangesTheEntryAtEveryStep) {
  // The script is run afresh with one more Right each time, so the red is seen at 16, 17, 18 and
  // 19. The pixels stay 0 throughout; only the colour behind the entry changes.
  std::string keys = "key Enter\n";
  for (int step = 1; step <= 4; ++step) {
    keys += "key Right\n";
    SCOPED_TRACE(step);
    Start(keys);
    Run(ColourEditor);
    EXPECT_EQ(Entry(0), (Rgb6{static_cast<std::uint8_t>(15 + step), 15, 40}));
    EXPECT_EQ(Game.ColourSettings[1], (Colour{static_cast<std::int16_t>(15 + step), 15, 40}));
    EXPECT_EQ(GetPixel(10, 590), 0) << "outside the box, drawn in entry 0";
    EXPECT_EQ(GetPixel(500, 151), 0) << "the sample";
    ExpectKnobAt(ScreenPixels(), 1, 15 + step);
  }
}

// Two downs choose the first worm, kept in ColourSettings[3] and starting at 63, 0, 63. A step
// beyond 0 or 63 leaves the value as it is, and going up from red comes round to blue.
TEST_F(ColourEditorTest, KnobsStopAtZeroAndSixtyThree) {
  struct Case {
    const char* what;
    const char* keys;
    int component;
    Colour worm1;  // the first worm's colour, palette entry 1
  };
  const Case cases[] = {
      {"red at 63, right", "text PP\nkey Enter\nkey Right\n", 1, {63, 0, 63}},
      {"green at 0, left", "text PP\nkey Enter\nkey Down\nkey Left\n", 2, {63, 0, 63}},
      {"up on red chooses blue", "text PP\nkey Enter\nkey Up\nkey Right\n", 3, {63, 0, 63}},
      {"green up by one", "text PP\nkey Enter\nkey Down\nkey Right\n", 2, {63, 1, 63}},
      {"enter and Ctrl-P do nothing", "text PP\nkey Enter\nkey Down\nkey Enter\nkey Ctrl-P\nkey Right\n", 2, {63, 1, 63}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.keys);
    Run(ColourEditor);
    EXPECT_EQ(Game.ColourSettings[3], c.worm1);
    const Colour& v = c.worm1;
    EXPECT_EQ(Entry(1), (Rgb6{static_cast<std::uint8_t>(v[0]), static_cast<std::uint8_t>(v[1]), static_cast<std::uint8_t>(v[2])}));
    const ScreenBuffer shown = TakeScreen();
    for (int n = 1; n <= 3; ++n) ExpectKnobAt(shown, n, v[static_cast<std::size_t>(n - 1)]);
    // The chosen component's name in 66 and its value beside the rails.
    const int top = BandTop[static_cast<std::size_t>(c.component - 1)];
    SetColor(26);
    // The fill also wipes the rails and the knob from the expected picture, so only the strips
    // beside them are compared: 180 to 299, before the rails begin at 300, and 525 to 550, after
    // they end at 515.
    for (int y = top; y <= top + 15; ++y) Line(180, y, 550, y);
    const char* names[] = {"PUNAINEN", "VIHREÄ", "SININEN"};
    ExpectedText(180, top + 5, Cp437(names[c.component - 1]), 66);
    ExpectedText(525, top + 2, std::to_string(v[static_cast<std::size_t>(c.component - 1)]), 0);
    EXPECT_TRUE(SameRegion(shown, ScreenPixels(), 180, top + 5, 299, top + 12));
    EXPECT_TRUE(SameRegion(shown, ScreenPixels(), 525, top + 2, 550, top + 9));
  }
}

TEST_F(ColourEditorTest, CtrlPWhileChoosingRestoresTheDefaults) {
  // The Esc is needed, since Ctrl-P does nothing while adjusting. Background and first worm are
  // both off their defaults by then, so the restore has to reach more than the last colour edited.
  Start("key Enter\nkey Right\nkey Esc\nkey Ctrl-P\n");
  Game.ColourSettings[3] = {1, 2, 3};
  Run(ColourEditor);
  const Colour defaults[] = {{15, 15, 40}, {5, 20, 25}, {63, 0, 63}, {0, 63, 0}, {63, 0, 0}};
  const int entries[] = {0, 255, 1, 2, 3};
  for (int n = 1; n <= 5; ++n) {
    EXPECT_EQ(Game.ColourSettings[n], defaults[n - 1]);
    const Colour& d = defaults[n - 1];
    EXPECT_EQ(Entry(entries[n - 1]),
              (Rgb6{static_cast<std::uint8_t>(d[0]), static_cast<std::uint8_t>(d[1]), static_cast<std::uint8_t>(d[2])}));
  }
}

// Esc while adjusting clears the sliders and chooses again; Esc while
// choosing closes the editor and gives the settings menu its screen.
TEST_F(ColourEditorTest, EscBackToChoosingThenOut) {
  Start("key Down\nkey Enter\nkey Right\nkey Esc\n");
  Run(ColourEditor);
  EXPECT_EQ(Game.ColourSettings[2], (Colour{6, 20, 25}));
  ScreenBuffer shown = TakeScreen();
  ExpectedChoosing(2);
  EXPECT_TRUE(SameRegion(shown, ScreenPixels(), 150, 100, 650, 410));

  // The second Esc leaves the editor, so the whole screen is compared, not just the box.
  Start("key Enter\nkey Esc\nkey Esc\n");
  Run(ColourEditor, true);
  shown = TakeScreen();
  ExpectedTitle("Asetukset", 213, 8);
  ExpectedButtons(7);
  EXPECT_TRUE(SameRegion(shown, ScreenPixels()));
}

}  // namespace
