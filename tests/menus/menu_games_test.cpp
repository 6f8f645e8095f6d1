// Whole runs of the game in the test's process: settings chosen in the menus,
// games started with them, and the settings written when the game is quit.
#include <gtest/gtest.h>

#include <string>

#include "core/game_flow.h"
#include "menu_fixture.h"
#include "menus/settings.h"
#include "support/test_support.h"

namespace {

// The intro cut short and its hold waited out: the keys after it reach the menu.
constexpr std::string_view PastTheIntro = "key Space\nwait 6100\n";

class MenuGames : public MenuTest {
 protected:
  std::optional<int> Play(std::string_view keys) {
    Start(std::string(PastTheIntro) + std::string(keys));
    const auto status = Run(RunGame);
    SetQuitHandler(nullptr);
    return status;
  }
};

// Every stored setting changed in the menus reaches setup.cfg on the quit;
// the ones for this run only do not, and start from their defaults again.
TEST_F(MenuGames, EverySettingThroughTheMenusIntoSetupCfg) {
  const std::string keys =
      "key Down\nkey Right\n"                    // PELAAJIA : 2
      "key Down\nkey Left\n"                     // OMAT TASOT
      "key Down\nkey Enter\n"                    // Asetukset
      "key Left\n"                               // NOPEUS : 49
      "key Down\nkey Enter\n"                    // the key editor
      "key Up\nkey Enter\nkey Up\nkey Down\nkey Left\nkey Right\ntext xy\nkey Esc\n"
      "key Down\nkey Enter\n"                    // APURUUDUKKO : ON
      "key Down\nkey Left\n"                     // MADON KASVAMINEN : 19
      "key Down\nkey Enter\n"                    // the colour editor: worm 1
      "key Down\nkey Down\nkey Enter\nkey Left\nkey Down\nkey Right\nkey Down\nkey Left\nkey Esc\nkey Esc\n"
      "key Down\nkey Enter\n"                    // Lisäasetukset
      "key Enter\nkey Down\nkey Enter\nkey Down\nkey Enter\nkey Down\nkey Left\nkey Esc\n"
      "key Esc\n"                                // back in the main menu
      "key Esc\n";                               // quit
  ASSERT_EQ(Play(keys), 0);
  EXPECT_EQ(dir.Read("setup.cfg"),
            CrLfLines({"2",  "19", "49", "15", "15", "40", "5",  "20",   "25", "62", "1",  "62", "0",
                       "63", "0",  "63", "0",  "0",  "4",  "6",  "8",    "5",  "\x86", "\x84", "d", "g",
                       "r",  "f",  "q",  "a",  "K",  "M",  "H",  "P",    "x",  "y",  "6"}));
  EXPECT_TRUE(Game.TopView);
  EXPECT_FALSE(Game.WrapAtEdges);
  EXPECT_FALSE(Game.LayerJump);
  EXPECT_EQ(Game.LayerCount, 4);
  EXPECT_TRUE(Game.GridVisible);

  FreshGame();
  InitSettings();
  EXPECT_EQ(Game.GameMode, 2);
  EXPECT_EQ(Game.Growth, 19);
  EXPECT_EQ(Game.Speed, 49);
  EXPECT_EQ(Game.LevelSet, 6);
  EXPECT_EQ(Game.ColourSettings[3], (std::array<std::int16_t, 3>{62, 1, 62}));
  EXPECT_EQ(Game.KeyBindings[KeyUp][3], 'H');
  EXPECT_FALSE(Game.TopView);
  EXPECT_TRUE(Game.WrapAtEdges);
  EXPECT_TRUE(Game.LayerJump);
  EXPECT_EQ(Game.LayerCount, 5);
  EXPECT_FALSE(Game.GridVisible);
}

// One layer, edges that kill and the view from above, chosen in the menus,
// are what the game then plays with.
TEST_F(MenuGames, AGamePlaysWithTheExtraSettings) {
  dir.Write("taso1a.dat", LevelFile({{10, 5, 1, 100}}, {{{66, 8, 0, 1, 0}, {1, 1, 0, 1, 0}, {1, 1, 0, 1, 0}}}));
  const std::string keys =
      "text PPP\nkey Enter\n"                                      // Asetukset
      "text PPPPP\nkey Enter\n"                                    // Lisäasetukset
      "key Enter\nkey Down\nkey Enter\n"                           // from above, edges kill
      "key Down\nkey Down\nkey Left\nkey Left\nkey Left\nkey Left\n"  // KERROKSIA : 1
      "key Esc\nkey Esc\n"
      "text HHH\nkey Enter\n"                                      // ALOITA PELI
      "wait 5000\n";
  EXPECT_EQ(Play(keys), std::nullopt);
  EXPECT_EQ(Game.LayerCount, 1);
  EXPECT_EQ(Game.PlayerDied[1], 1) << "the worm ran into the right edge";
  EXPECT_EQ(Game.Column[1][Game.HeadIndex], 69);
  EXPECT_EQ(Game.Lives[1], 4);
  // From above, cell (c, r, z) covers x 6c + 26 .. 6c + 31, y 110z + 6r + 5 .. 110z + 6r + 10.
  EXPECT_EQ(GetPixel(6 * 68 + 28, 6 * 8 + 7), 1) << "the worm in the top view";
  EXPECT_EQ(GetPixel(6 * 10 + 28, 110 + 6 * 5 + 7), 0) << "the second layer is not in play";
}

// F2 during play opens the key editor on player 1; the keys entered there
// steer as soon as play goes on, over the redrawn field.
TEST_F(MenuGames, F2InPlayChangesTheKeysAndPlayGoesOn) {
  dir.Write("taso1a.dat", LevelFile({}, {{{20, 8, 0, 1, 0}, {1, 1, 0, 1, 0}, {1, 1, 0, 1, 0}}}));
  const std::string keys =
      "key Enter\nwait 800\n"
      "key F2\nwait 800\n"
      "key Enter\nkey Up\nkey Down\nkey Left\nkey Right\ntext qa\nkey Esc\nwait 800\n"
      "key Up\nwait 2300\n";
  EXPECT_EQ(Play(keys), std::nullopt);
  EXPECT_EQ(Game.KeyBindings[KeyUp][1], 'H');
  EXPECT_EQ(Game.KeyBindings[KeyLayerDown][1], 'a');
  EXPECT_EQ(Game.DirY[1], -1) << "the Up arrow steers player 1";
  EXPECT_EQ(Game.DirX[1], 0);
  EXPECT_FALSE(Game.SomeoneDied);
  int boxPixels = 0;
  for (int y = 150; y <= 405; ++y)
    for (int x = 140; x <= 660; ++x) boxPixels += GetPixel(x, y) == 26;
  EXPECT_EQ(boxPixels, 0) << "the key editor's box is gone";
}

}  // namespace
