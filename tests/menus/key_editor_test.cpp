#include <gtest/gtest.h>

#include <array>
#include <string>

#include "menu_fixture.h"
#include "menus/key_editor.h"
#include "platform/machine/cp437.h"

namespace {

class KeyEditorTest : public MenuTest {};

// The key slot of each grid column: up, down, left, right, layer up, layer down.
constexpr std::array<std::size_t, 6> Slot{2, 3, 0, 1, 4, 5};

// The whole box with the selected player's name in 12 and the glyphs given
// row by row, column by column.
void ExpectedEditor(int selected, const std::array<std::string, 3>& glyphs) {
  ExpectedBevel(130, 140, 670, 415);
  for (int p = 1; p <= 3; ++p) {
    for (int c = 1; c <= 6; ++c) {
      const int x = 200 + 60 * c, y = 170 + 45 * p;
      SetColor(7);
      Rectangle(x, y, x + 50, y + 25);
      Rectangle(x + 1, y + 1, x + 49, y + 24);
      SetColor(15);
      Rectangle(x + 2, y + 2, x + 48, y + 23);
    }
  }
  ExpectedText(260, 190, " YL\x99S    ALAS    VAS    OIK   T.YL\x99S  T.ALAS", 156);
  for (int p = 1; p <= 3; ++p) ExpectedText(160, 179 + 45 * p, "PLAYER " + std::to_string(p), p == selected ? 12 : 156);
  ExpectedText(147, 380, "ESC - POISTU   ENTER - VAIHDA N\x8ePP\x8eIN   CTRL-P - PALAUTA OLETUS", 0);
  for (int p = 1; p <= 3; ++p) {
    for (int c = 1; c <= 6; ++c)
      ExpectedText(222 + 60 * c, 179 + 45 * p, glyphs[static_cast<std::size_t>(p - 1)].substr(static_cast<std::size_t>(c - 1), 1), 4);
  }
}

// The defaults, column order: up, down, left, right, layer up, layer down.
const std::array<std::string, 3> DefaultGlyphs{"8546\x86\x84", "rfdgqa", "olk\x94uj"};

std::string Bound(int player) {
  std::string keys;
  for (const auto slot : Slot) keys += static_cast<char>(Game.KeyBindings[slot][player]);
  return keys;
}

TEST_F(KeyEditorTest, ShowsEveryPlayersKeys) {
  Start("");
  Run(KeyEditor);
  const ScreenBuffer shown = TakeScreen();
  ExpectedEditor(1, DefaultGlyphs);
  EXPECT_TRUE(SameRegion(shown, ScreenPixels()));
}

// Extended keys are stored as their scan codes, the arrows shown as arrows.
TEST_F(KeyEditorTest, NewKeysForPlayerTwo) {
  Start("key Down\nkey Enter\nkey Up\nkey Down\nkey Left\nkey Right\nkey q\nkey a\n");
  Run(KeyEditor);
  EXPECT_EQ(Game.KeyBindings[2][2], 'H');
  EXPECT_EQ(Game.KeyBindings[3][2], 'P');
  EXPECT_EQ(Game.KeyBindings[0][2], 'K');
  EXPECT_EQ(Game.KeyBindings[1][2], 'M');
  EXPECT_EQ(Game.KeyBindings[4][2], 'q');
  EXPECT_EQ(Game.KeyBindings[5][2], 'a');
  EXPECT_EQ(Bound(1), "8546\x86\x84");
  EXPECT_EQ(Bound(3), "olk\x94uj");
  const ScreenBuffer shown = TakeScreen();
  ExpectedEditor(2, {DefaultGlyphs[0], "\x18\x19\x1b\x1aqa", DefaultGlyphs[2]});
  EXPECT_TRUE(SameRegion(shown, ScreenPixels()));
}

// Each key is in force as soon as it is typed, drawn in 12 in an emptied
// cell; the row's other cells stay empty until they get theirs.
TEST_F(KeyEditorTest, EachKeyAsItIsTyped) {
  Start("key Enter\nkey F1\nkey Esc\n");
  Run(KeyEditor);
  EXPECT_EQ(Bound(1), std::string(";\x1b") + "46\x86\x84");
  const ScreenBuffer shown = TakeScreen();
  ExpectedEditor(1, DefaultGlyphs);
  SetColor(26);
  for (int c = 1; c <= 6; ++c)
    for (int y = 218; y <= 237; ++y) Line(203 + 60 * c, y, 247 + 60 * c, y);
  ExpectedText(282, 224, ";", 12);
  ExpectedText(342, 224, "\x1b", 12);
  EXPECT_TRUE(SameRegion(shown, ScreenPixels()));
}

// Esc and Enter are keys like any other while entering; Ctrl-Z would end
// setup.cfg where it stands and is passed over.
TEST_F(KeyEditorTest, WhatEnteringTakes) {
  struct Case {
    const char* what;
    const char* keys;
    std::string bound;
  };
  const Case cases[] = {
      {"Esc and Enter", "key Enter\nkey Esc\nkey Enter\ntext zxcv\n", "\x1b\rzxcv"},
      {"Ctrl-Z passed over", "key Enter\nkey Ctrl-Z\ntext zx\nkey Ctrl-Z\ntext cvbn\n", "zxcvbn"},
      {"a key twice, and the other player's", "key Enter\ntext rrrrrr\n", "rrrrrr"},
      {"capitals as the arrows", "key Enter\ntext HPKMhp\n", "HPKMhp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.keys);
    Run(KeyEditor);
    EXPECT_EQ(Bound(1), c.bound);
  }
}

TEST_F(KeyEditorTest, SelectionWrapsAndCtrlPRestores) {
  Start("key Up\nkey Enter\ntext zzzzzz\nkey Ctrl-P\n");
  Run(KeyEditor);
  EXPECT_EQ(Bound(3), "olk\x94uj");
  const ScreenBuffer shown = TakeScreen();
  ExpectedEditor(3, DefaultGlyphs);
  EXPECT_TRUE(SameRegion(shown, ScreenPixels()));

  Start("key Down\nkey Down\nkey Down\nkey Left\nkey Right\n");
  Run(KeyEditor);
  const ScreenBuffer again = TakeScreen();
  ExpectedEditor(1, DefaultGlyphs);
  EXPECT_TRUE(SameRegion(again, ScreenPixels()));
}

TEST_F(KeyEditorTest, EscLeavesTheBoxOnTheScreen) {
  Start("key Esc\n");
  EXPECT_EQ(Run(KeyEditor, true), std::nullopt);
  const ScreenBuffer shown = TakeScreen();
  ExpectedEditor(1, DefaultGlyphs);
  EXPECT_TRUE(SameRegion(shown, ScreenPixels()));
}

}  // namespace
