// The pause box tells the keys: each playing player's six steering keys as
// setup.cfg and the key editor bind them now, and the keys of the window and
// of play, in the game's font and colours. Judged against the same box drawn
// on the headless screen by the graphics kernel.
#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>
#include <vector>

#include "core/game_flow.h"
#include "core/game_state.h"
#include "menus/settings.h"
#include "platform/machine/cp437.h"
#include "platform/machine/graphics.h"
#include "platform/machine/pause_overlay.h"
#include "playfield/bevel_box.h"
#include "support/game_files.h"
#include "support/test_support.h"

namespace {

// setup.cfg with the given game mode, background colour and keys (each
// player's six in the file's order: left, right, up, down, layer up, layer down).
std::string SetupCfg(int mode, std::array<int, 3> background, const std::array<std::string, 3>& keys) {
  std::vector<std::string> lines{std::to_string(mode), "20", "50"};
  for (const int c : background) lines.push_back(std::to_string(c));
  for (const int c : {5, 20, 25, 63, 0, 63, 0, 63, 0, 63, 0, 0}) lines.push_back(std::to_string(c));
  for (const auto& player : keys)
    for (const char k : player) lines.emplace_back(1, k);
  lines.emplace_back("1");
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// The box as the kernel draws it at the screen's top-left corner, for the
// given players' glyphs in the columns up, down, left, right, layer up, layer
// down (none: no table of steering keys), and the keys listed below.
ScreenBuffer ReferenceBox(const std::vector<std::string>& glyphs, std::span<const KeyHelp> listed = OtherKeys) {
  const int players = static_cast<int>(glyphs.size());
  const int firstListed = players > 0 ? 86 + 14 * players : 62;
  const int height = firstListed + 14 * static_cast<int>(listed.size() - 1) + 32;
  ResetGraphics();
  DrawBevelBox(0, 0, 479, height - 1);
  SetTextStyle(DefaultFont, HorizDir, 3);
  SetColor(12);
  OutTextXY(180, 24, "TAUKO");
  SetTextStyle(DefaultFont, HorizDir, 1);
  const std::array<const char*, 6> words{"YLÖS", "ALAS", "VAS", "OIK", "T.YLÖS", "T.ALAS"};
  for (int c = 0; players > 0 && c < 6; ++c) {
    const std::string word = Cp437(words[static_cast<std::size_t>(c)]);
    const int x = 128 + 56 * c;
    SetColor(0);
    OutTextXY(x, 62, word);
    for (int p = 1; p <= players; ++p) {
      SetColor(0);
      OutTextXY(24, 62 + 14 * p, "PLAYER " + std::to_string(p));
      SetColor(4);
      OutTextXY(x + (TextWidth(word) - 8) / 2, 62 + 14 * p,
                std::string(1, glyphs[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(c)]));
    }
  }
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const int y = firstListed + 14 * static_cast<int>(i);
    SetColor(4);
    OutTextXY(24, y, listed[i].key);
    SetColor(0);
    OutTextXY(128, y, Cp437(listed[i].action));
  }
  return ScreenPixels();
}

int Differences(const PauseOverlay& box, const ScreenBuffer& screen) {
  int n = 0;
  for (int y = 0; y < box.height; ++y)
    for (int x = 0; x < box.width; ++x)
      n += box.pixels[static_cast<std::size_t>(y * box.width + x)] != screen[static_cast<std::size_t>(y * ScreenWidth + x)];
  return n;
}

}  // namespace

TEST(PauseBox, ShowsThePlayingPlayersKeysAsBoundNow) {
  std::vector<std::string_view> listed;
  for (const auto& k : OtherKeys) listed.push_back(k.key);
  EXPECT_EQ(listed, (std::vector<std::string_view>{"Pause", "F3", "F11", "PrintScreen", "s", "Esc"}));

  struct Case {
    const char* what;
    int mode;
    std::array<std::string, 3> keys;
    std::uint8_t reboundUp;  // player 1's up key changed after the start, as the key editor does; 0: none
    std::vector<std::string> glyphs;
  };
  const std::array<std::string, 3> defaultKeys{Cp437("4685åä"), "dgrfqa", Cp437("köoluj")};
  const std::vector<Case> cases{
      {"three players, the default keys", 3, defaultKeys, 0,
       {Cp437("8546åä"), "rfdgqa", Cp437("olköuj")}},
      {"a siege of one: the arrows shown as arrows", 4, {"KMHP+-", "dgrfqa", "koluj."}, 0,
       {"\x18\x19\x1B\x1A+-"}},
      {"two players, a key rebound in play", 2, {"4685;a", "1234zx", "qwerty"}, 'w', {"w546;a", "3412zx"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempGameDir dir;
    dir.Write("setup.cfg", SetupCfg(c.mode, {10, 20, 30}, c.keys));
    FreshGame();
    InitSettings();
    SetPauseKeysSource(KeysOfThePlayers);
    if (c.reboundUp != 0) Game.KeyBindings[KeyUp][1] = c.reboundUp;

    const PauseOverlay box = MakePauseOverlay();
    ASSERT_EQ(box.width, 480);
    ASSERT_EQ(box.height, 188 + 14 * static_cast<int>(c.glyphs.size()));
    const Palette palette = ScreenPalette();
    EXPECT_EQ(Differences(box, ReferenceBox(c.glyphs)), 0);

    // In the palette's colours: the words in the background colour of setup.cfg.
    for (std::size_t i = 0; i < box.pixels.size(); ++i) ASSERT_EQ(box.argb[i], Argb(palette[box.pixels[i]])) << i;
    std::size_t inWord = 62 * 480 + 128;  // the top row of "YLÖS"
    while (box.pixels[inWord] != 0) ++inWord;
    EXPECT_EQ(box.argb[inWord], Argb(Rgb6{10, 20, 30}));
  }
}

// A watched replay's box lists what its watcher can press, not the players'
// keys (those are the replay's own).
TEST(PauseBox, AWatchedReplayListsItsOwnKeys) {
  std::vector<std::string_view> listed;
  for (const auto& k : ReplayKeys) listed.push_back(k.key);
  EXPECT_EQ(listed, (std::vector<std::string_view>{"Pause", "Space", "+", "-", "F11", "PrintScreen", "Esc"}));

  TempGameDir dir;
  FreshGame();
  InitSettings();
  const PauseOverlay box = DrawReplayPauseOverlay(ScreenPalette());
  ASSERT_EQ(box.width, 480);
  ASSERT_EQ(box.height, 62 + 14 * 6 + 32);
  EXPECT_EQ(Differences(box, ReferenceBox({}, ReplayKeys)), 0);
}
