// The save and load screens, run in-process on key scripts: their layout, the
// cursor, the name entry, the panels and what each screen does to the files
// and the game state.
#include <gtest/gtest.h>

#include <functional>

#include "menus/menu_screen.h"
#include "platform/machine/cp437.h"
#include "platform/machine/graphics.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/program.h"
#include "playfield/bevel_box.h"
#include "results/save_files.h"
#include "results/save_screens.h"
#include "results_files.h"
#include "results_screens.h"
#include "support/png_reader.h"
#include "support/test_support.h"

namespace {

// Key scripts drive the save and load screens in-process, and the tests judge them by screen
// shots, by the files left in the test's directory and by the global Game. A test first writes its
// save.cfg, save.00N and level files, hands the script to FreshGame, sets the Game fields it needs
// and then calls the screen, which runs until a key leaves it. Shots taken on the way are compared
// with the same picture drawn here from graphics primitives. Most scripts must be used up exactly,
// so a key too many or too few fails the test as well.
const std::string FiveFree = CrLfLines({"vapaa", "vapaa", "vapaa", "vapaa", "vapaa"});

// Both screens' frame, texts and names with the cursor on the given row.
void ReferenceScreen(int titleX, const char* title, const std::vector<std::string>& names, int cursorRow) {
  SetColor(14);
  // Rows 1 to 5 are the slots and row 6 is POISTU. The frame is 60 pixels lower for each row: row
  // 1 spans y 108 to 152, row 6 spans 408 to 452.
  Rectangle(248, 60 * cursorRow + 48, 551, 60 * cursorRow + 92);
  DrawMenuButtons(6);
  DrawBevelBox(10, 110, 220, 335);
  DrawBevelBox(580, 110, 790, 335);
  SetTextStyle(TriplexFont, HorizDir, 8);
  SetColor(26);
  OutTextXY(titleX, 1, title);
  SetTextStyle(DefaultFont, HorizDir, 1);
  OutTextXY(150, 565, HelpLineText());
  SetColor(6);
  OutTextXY(350, 425, "   POISTU");
  SetColor(0);
  // Slot m's name stands at y = 60m + 65, so slot 1 is at 125 and slot 5 at 365; POISTU's 425 is
  // the same formula for row 6. The vector counts from 0 and must hold five names.
  for (int m = 1; m <= 5; ++m) OutTextXY(320, 60 * m + 65, names[static_cast<std::size_t>(m - 1)]);
}

// The right panel's lines for the label/value pairs given, from y = 135 on.
void ReferencePanel(const std::vector<std::pair<int, std::pair<std::string, std::string>>>& rows) {
  // Only the colour is set, so the text style is the one already in force on the surface drawn to.
  SetColor(0);
  for (const auto& [y, row] : rows) {
    // Labels such as "P1 elämät :" hold letters outside ASCII and are converted to the machine's
    // character set before drawing. The values are plain ASCII and go in as they are.
    OutTextXY(610, y, Cp437(row.first));
    OutTextXY(700, y, row.second);
  }
}

class SlotScreens : public ScreenTest {
 protected:
  // Call this after the screen has returned and only once the script should be spent: ReadKey
  // takes from the same script, so a leftover key is returned instead of ScriptEnded being thrown.
  // A failed ASSERT leaves only this helper, and the calling test goes on.
  static void ExpectClearedAndAllKeysTaken() {
    for (const auto pixel : ScreenPixels()) ASSERT_EQ(pixel, 0) << "the screen is cleared on leaving";
    EXPECT_THROW(ReadKey(), ScriptEnded) << "every key of the script was taken";
  }
  // A running game, as the save screen finds it.
  static void RunningGame() {
    // These values come back in the order of a save's lines: level, speed, saves left, game mode,
    // score and lives of players 1 to 3, layer count, level set. SavingIntoASlot expects them as
    // 2, 40, 2, 1, 4321, 2, 0, 5, 0, 5, 5, 1, with one save used up.
    Game.LevelNumber = 2;
    Game.Speed = 40;
    Game.SavesLeft = 3;
    Game.GameMode = 1;
    Game.Score[1] = 4321;
    Game.Lives[1] = 2;
    Game.Lives[2] = 5;
    Game.Lives[3] = 5;
    Game.LayerCount = 5;
    Game.LevelSet = 1;
  }
};

TEST_F(SlotScreens, SaveScreenLayoutAndEscLeavesWithoutSaving) {
  dir_.Write("save.cfg", CrLfLines({"vapaa", "Aamu", "vapaa", "vapaa", "vapaa"}));
  // Slot 2 needs a save behind its name, because the screen frees a slot whose save file is gone
  // and save.cfg would then change.
  dir_.Write("save.002", SaveFile({1, 50, 4, 1, 0, 5, 0, 5, 0, 5, 5, 1}));
  dir_.Write("taso1a.dat", WallLevel(1, 1, 100));
  FreshGame("wait 10\n" + ShotCommand("save.png") + "\nkey Esc");
  RunningGame();
  SaveGameScreen();
  ExpectClearedAndAllKeysTaken();
  EXPECT_EQ(Differences(Shot("save.png"), Drawn([] {
              // The shot is taken before any key, so row 6 also checks that the cursor starts on
              // POISTU.
              ReferenceScreen(149, "Tallenna peli", {"vapaa", "Aamu", "vapaa", "vapaa", "vapaa"}, 6);
            })),
            0);
  EXPECT_EQ(Game.SavesLeft, 3);
  EXPECT_EQ(dir_.Read("save.cfg"), CrLfLines({"vapaa", "Aamu", "vapaa", "vapaa", "vapaa"}));
}

TEST_F(SlotScreens, LoadScreenLayoutCreatesSaveCfg) {
  // No save.cfg is written beforehand; the screen has to create it with five free slots.
  FreshGame("wait 10\n" + ShotCommand("load.png") + "\nkey Esc");
  LoadGameScreen();
  ExpectClearedAndAllKeysTaken();
  EXPECT_EQ(Differences(Shot("load.png"), Drawn([] {
              ReferenceScreen(209, "Lataa peli", {"vapaa", "vapaa", "vapaa", "vapaa", "vapaa"}, 6);
            })),
            0);
  EXPECT_EQ(dir_.Read("save.cfg"), FiveFree);
  EXPECT_FALSE(Game.GameLoaded);
}

TEST_F(SlotScreens, CursorWrapsBothWaysAndTypedCapitalsAct) {
  // Up from POISTU to slot 5, down from POISTU to slot 1; "H" is up, "P" down.
  struct Case {
    std::string keys;
    int row;
  };
  // The cursor starts on row 6. "HH" goes 6, 5, 4 and "PPP" goes 6, 1, 2, 3. In the last case x
  // and Space are no cursor keys, so the row stays at the 4 that two Ups reached.
  const Case cases[] = {{"key Up", 5}, {"key Down", 1}, {"key Down\nkey Up", 6}, {"text HH", 4}, {"text PPP", 3},
                        {"key Up\nkey Up\nkey x\nkey Space", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    FreshGame(c.keys + "\nwait 10\n" + ShotCommand("cursor.png") + "\nkey Esc");
    LoadGameScreen();
    const PngImage shot = Shot("cursor.png");
    // All six rows are probed, so a frame left behind on an earlier row is caught too. The first
    // pixel lies on the frame's left edge, the second is its top right corner.
    for (int row = 1; row <= 6; ++row) {
      EXPECT_EQ(shot.At(248, 60 * row + 70), row == c.row ? 14 : 0) << "frame of row " << row;
      EXPECT_EQ(shot.At(551, 60 * row + 48), row == c.row ? 14 : 0) << "frame of row " << row;
    }
  }
}

TEST_F(SlotScreens, SavingIntoASlot) {
  struct Case {
    const char* what;
    std::string keys;
    std::string name;
  };
  const std::vector<Case> cases{
      {"a typed name", "text Ilta", "Ilta"},
      {"25 characters keep the first 20", "text abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrst"},
      {"Backspace, also on an empty name", "key Backspace\ntext ab\nkey Backspace\ntext c", "ac"},
      {"extended keys between the letters leave nothing", "text a\nkey Up\nkey Home\ntext b\nkey Del\nkey F1\nkey F5\ntext c",
       "abc"},
      {"a scan code is never taken as Enter", "text a\nbyte 0\nbyte 13\ntext b", "ab"},
      {"control bytes leave nothing", "text a\nbyte 10\nbyte 26\nkey Tab\nbyte 1\nbyte 31\nbyte 127\ntext b", "ab"},
      {"letters beyond ASCII are taken", "text Åke Öljä", "\x8Fke \x99lj\x84"},
      {"an empty name", "", ""},
      {"vapaa typed: saved, yet a free slot", "text vapaa", "vapaa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.Write("save.cfg", CrLfLines({"vanha", "vapaa", "vapaa", "vapaa", "vapaa"}));
    dir_.Write("save.001", "roskaa");
    FreshGame("key Down\nkey Enter\n" + c.keys + "\nkey Enter");
    RunningGame();
    SaveGameScreen();
    EXPECT_EQ(Game.SavesLeft, 2);
    EXPECT_EQ(dir_.Read("save.cfg"), CrLfLines({c.name, "vapaa", "vapaa", "vapaa", "vapaa"}));
    EXPECT_EQ(dir_.Read("save.001"), SaveFile({2, 40, 2, 1, 4321, 2, 0, 5, 0, 5, 5, 1}));
    ExpectClearedAndAllKeysTaken();
  }
}

TEST_F(SlotScreens, NameEntryShowsTheTextCursorAndEscBringsTheOldNameBack) {
  dir_.Write("save.cfg", CrLfLines({"vapaa", "vanha", "vapaa", "vapaa", "vapaa"}));
  dir_.Write("save.002", SaveFile({1, 50, 4, 1, 0, 5, 0, 5, 0, 5, 5, 1}));
  dir_.Write("taso1a.dat", WallLevel(1, 1, 100));
  // The first Esc ends only the name entry and the second leaves the screen, so each state can be
  // shot in between.
  FreshGame("text PP\nkey Enter\ntext uusi\nwait 10\n" + ShotCommand("typing.png") +
            "\nkey Esc\nwait 10\n" + ShotCommand("back.png") + "\nkey Esc");
  RunningGame();
  SaveGameScreen();
  EXPECT_EQ(Game.SavesLeft, 3) << "nothing saved";
  EXPECT_EQ(dir_.Read("save.cfg"), CrLfLines({"vapaa", "vanha", "vapaa", "vapaa", "vapaa"}));
  EXPECT_EQ(dir_.Read("save.002"), SaveFile({1, 50, 4, 1, 0, 5, 0, 5, 0, 5, 5, 1}));
  ExpectClearedAndAllKeysTaken();

  // While typing: the slot's band holds the new text and the "_" in light red.
  const PngImage typing = Shot("typing.png");
  EXPECT_EQ(Differences(typing, Drawn([] {
              SetColor(26);
              // Slot 2's text stands at y = 60 * 2 + 65 = 185. The band from 183 to 192 is filled
              // first, as the old name under it must not show through.
              for (int y = 183; y <= 192; ++y) Line(320, y, 500, y);
              SetColor(12);
              OutTextXY(320, 185, "uusi_");
            }),
                        320, 183, 500, 192),
            0);
  // After Esc: the old name on its button, the cursor still on it, the screen open.
  const PngImage back = Shot("back.png");
  // The region takes in the buttons and the cursor frame but stops short of both side panels.
  // Those are filled for the used slot 2, while ReferenceScreen draws them empty.
  EXPECT_EQ(Differences(back, Drawn([] {
              ReferenceScreen(149, "Tallenna peli", {"vapaa", "vanha", "vapaa", "vapaa", "vapaa"}, 2);
            }),
                        240, 100, 560, 520),
            0);
}

TEST_F(SlotScreens, PanelsShowTheSlotsValuesByPlayerCount) {
  struct Case {
    const char* what;
    std::vector<int> save;
    std::string set;
    std::string players;
    int playerLines;
  };
  // Each player shown takes two lines, score and lives. Game modes 5 and 6 are not player counts:
  // they stand for 2 and 3 players. In the first case players 2 and 3 hold values as well, which
  // must stay off the panel.
  const std::vector<Case> cases{
      {"one player", {3, 45, 4, 1, 2100, 4, 7, 7, 8, 8, 5, 3}, "C", "1", 2},
      {"three players", {3, 45, 1, 3, 2100, 4, 300, 3, 12, 0, 5, 3}, "C", "3", 6},
      {"PIIRITYS 2", {3, 45, 1, 5, 0, 1, 0, 2, 0, 0, 5, 3}, "C", "2", 4},
      {"own levels", {3, 45, 1, 6, 0, 1, 0, 2, 0, 0, 5, 6}, "OMAT", "3", 6},
      // Only a hand edit makes an eleven-character score; the panel shows ten.
      {"a value too long for the panel", {3, 45, 1, 1, -2147483647 - 1, 1, 0, 2, 0, 0, 5, 3}, "C", "1", 2},
  };
  // Level 3 of set 3 is taso3c.dat and of set 6 taso3o.dat, the two level files the cases refer
  // to.
  dir_.Write("taso3c.dat", WallLevel(1, 1, 100));
  dir_.Write("taso3o.dat", WallLevel(1, 1, 100));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.Write("save.cfg", CrLfLines({"vapaa", "vapaa", "vapaa", "Peli", "vapaa"}));
    dir_.Write("save.004", SaveFile(c.save));
    // Onto slot 4 (shot), then onto the free slot 3 (shot).
    FreshGame("key Up\nkey Up\nwait 10\n" + ShotCommand("used.png") + "\nkey Up\nwait 10\n" +
              ShotCommand("free.png") + "\nkey Esc");
    Game.LevelSet = 1;  // the menu's set does not matter
    Game.LayerCount = 5;
    LoadGameScreen();
    // Lines of the save count from 1. The cut matters only for -2147483648, whose eleven
    // characters become "-214748364".
    const auto text = [&c](int line) { return std::to_string(c.save[static_cast<std::size_t>(line - 1)]).substr(0, 10); };
    std::vector<std::pair<int, std::pair<std::string, std::string>>> rows{
        {135, {"Tasot     :", c.set}},      {150, {"Taso      :", text(1)}},
        {165, {"Nopeus    :", text(2)}},    {180, {"Savekerta :", text(3)}},
        {195, {"Pelaajia  :", c.players}},  {210, {"P1 pisteet:", text(5)}},
        {225, {"P1 elämät :", text(6)}}};
    const std::pair<const char*, int> more[] = {{"P2 pisteet:", 7}, {"P2 elämät :", 8}, {"P3 pisteet:", 9},
                                                {"P3 elämät :", 10}};
    // The seven rows above already cover player 1. Three players add four rows at y 240, 255, 270
    // and 285, PIIRITYS 2 only the first two.
    for (int i = 0; i < c.playerLines - 2; ++i)
      rows.push_back({240 + 15 * i, {more[i].first, text(more[i].second)}});
    EXPECT_EQ(Differences(Shot("used.png"), Drawn([&] {
                DrawBevelBox(580, 110, 790, 335);
                ReferencePanel(rows);
              }),
                          580, 110, 790, 335),
              0);
    // A free slot: both panels empty again.
    EXPECT_EQ(Differences(Shot("free.png"), Drawn([] {
                DrawBevelBox(10, 110, 220, 335);
                DrawBevelBox(580, 110, 790, 335);
              }),
                          0, 110, 230, 335) +
                  Differences(Shot("free.png"), Drawn([] { DrawBevelBox(580, 110, 790, 335); }), 580, 110, 790, 335),
              0);
  }
}

TEST_F(SlotScreens, PreviewDrawsTheSavedLevelInEitherView) {
  // Level 2 of set B with walls on layers 0 and 1; the save plays two layers.
  dir_.Write("taso2b.dat", LevelFile({{1, 1, 0, 100}, {69, 16, 0, 120}, {10, 5, 1, 60}, {20, 3, 2, 70}},
                                     {{{30, 8, 0, 1, 0}, {30, 10, 0, 1, 0}, {30, 12, 0, 1, 0}}}));
  for (const bool top : {true, false}) {
    SCOPED_TRACE(top ? "from above" : "from the side");
    dir_.Write("save.cfg", CrLfLines({"Peli", "vapaa", "vapaa", "vapaa", "vapaa"}));
    // The save names two layers and set 2, while Game is given five layers and set 1 below. The
    // preview must follow the save, so the wall on layer 2 must not appear.
    dir_.Write("save.001", SaveFile({2, 45, 1, 1, 0, 5, 0, 5, 0, 5, 2, 2}));
    FreshGame("key Down\nwait 10\n" + ShotCommand("preview.png") + "\nkey Esc");
    Game.TopView = top;
    Game.LevelSet = 1;
    Game.LayerCount = 5;
    LoadGameScreen();
    // Cell (x, y, z) is the two pixels from x0 = 2x + 44 (from above) or
    // 2x - 2y + 56 (from the side) on row 20z + y + 165.
    const auto expected = Drawn([top] {
      DrawBevelBox(10, 110, 220, 335);
      for (int z = 0; z < 2; ++z)
        for (int y = 1; y <= 16; ++y)
          for (int x = 1; x <= 69; ++x) {
            // An empty cell is drawn in 255, not left as background. The worms' starting cells get
            // no colour of their own.
            int colour = 255;
            if (z == 0 && x == 1 && y == 1) colour = 100;
            if (z == 0 && x == 69 && y == 16) colour = 120;
            if (z == 1 && x == 10 && y == 5) colour = 60;
            // The wall at (10, 5, 1) starts at x = 64 from above and at 20 - 10 + 56 = 66 from the
            // side, on row 190 in both views.
            const int x0 = top ? 2 * x + 44 : 2 * x - 2 * y + 56;
            PutPixel(x0, 20 * z + y + 165, colour);
            PutPixel(x0 + 1, 20 * z + y + 165, colour);
          }
    });
    EXPECT_EQ(Differences(Shot("preview.png"), expected, 10, 110, 220, 335), 0);
  }
}

TEST_F(SlotScreens, PreviewOfAHandEditedLayerCountStaysInTheField) {
  dir_.Write("taso1a.dat", WallLevel(1, 1, 100));
  FreshGame();
  // Of the 99 layers asked for, five are drawn, 0 to 4. The last row of layer 4 is y = 261; the
  // first row of a layer 5 would be y = 266 and must stay background.
  DrawSlotPreview("1", 99, 1);
  EXPECT_EQ(GetPixel(2 * 5 - 2 * 16 + 56, 20 * 4 + 16 + 165), 255) << "layer 4 drawn";
  EXPECT_EQ(GetPixel(2 * 5 - 2 * 1 + 56, 20 * 5 + 1 + 165), 0) << "no layer 5";
  // The second preview needs an empty screen again, or the pixels of the first would fail the
  // check below.
  FreshGame();
  DrawSlotPreview("1", 5, 9);
  for (const auto pixel : ScreenPixels()) ASSERT_EQ(pixel, 0) << "a set outside 1..6 has no level to show";
}

TEST_F(SlotScreens, WithoutAReadableSaveCfgEverySlotIsFree) {
  // save.cfg cannot be created where a directory of that name stands.
  std::filesystem::create_directory(dir_.Path() / "save.cfg");
  // The save itself is whole and its level exists, so only the missing list of names can make the
  // slot free.
  dir_.Write("save.001", SaveFile({1, 50, 4, 1, 0, 5, 0, 5, 0, 5, 5, 1}));
  dir_.Write("taso1a.dat", WallLevel(1, 1, 100));
  // Enter on a free slot leaves the screen open, so Esc is still needed. Had slot 1 been loaded,
  // that Esc would be left over and the key check would fail as well.
  FreshGame("key Down\nkey Enter\nkey Esc");
  LoadGameScreen();
  EXPECT_FALSE(Game.GameLoaded) << "slot 1 is free: Enter does nothing";
  ExpectClearedAndAllKeysTaken();
}

TEST_F(SlotScreens, LoadingASlot) {
  dir_.Write("save.cfg", CrLfLines({"vapaa", "vapaa", "vapaa", "vapaa", "Ilta"}));
  // Player 1 has 0 lives in this save, which loading turns into PlayerOut[1] = 1. Player 3's
  // score, 7000, is the ninth value.
  dir_.Write("save.005", SaveFile({2, 30, 1, 3, 9000, 0, 8000, 2, 7000, 1, 4, 1}));
  dir_.Write("taso2a.dat", WallLevel(1, 1, 100));
  FreshGame("key Up\nkey Enter");
  LoadGameScreen();
  EXPECT_TRUE(Game.GameLoaded);
  EXPECT_EQ(Game.LevelNumber, 2);
  EXPECT_EQ(Game.GameMode, 3);
  EXPECT_EQ(Game.Score[3], 7000);
  EXPECT_EQ(Game.PlayerOut[1], 1);
  EXPECT_EQ(Game.LayerCount, 4);
  ExpectClearedAndAllKeysTaken();
}

TEST_F(SlotScreens, NothingIsLoadedFromAFreeSlotOrWithEsc) {
  // The scripts press Enter on the free slot 1, Esc while on the used slot 5, and Enter on POISTU,
  // where the cursor starts. Right is no command and changes nothing.
  for (const std::string keys : {"key Down\nkey Enter\nkey Right\nkey Esc", "key Up\nkey Esc", "key Enter"}) {
    SCOPED_TRACE(keys);
    dir_.Write("save.cfg", CrLfLines({"vapaa", "vapaa", "vapaa", "vapaa", "Ilta"}));
    dir_.Write("save.005", SaveFile({2, 30, 1, 3, 9000, 0, 8000, 2, 7000, 1, 4, 1}));
    dir_.Write("taso2a.dat", WallLevel(1, 1, 100));
    FreshGame(keys);
    LoadGameScreen();
    EXPECT_FALSE(Game.GameLoaded);
    EXPECT_EQ(Game.LevelNumber, 0);
    ExpectClearedAndAllKeysTaken();
  }
}

TEST_F(SlotScreens, DamagedSavesAreFreedOnTheLoadScreenOnly) {
  std::string damaged = SaveFile({1, 50, 4, 1, 0, 5, 0, 5, 0, 5, 5, 1});
  // Changing the level without the trailer leaves the two at odds, which marks the save as
  // damaged.
  damaged[0] = '2';  // level 2, trailer unchanged
  const std::string cfg = CrLfLines({"hyva", "vioittunut", "tila 9", "vapaa", "vapaa"});
  dir_.Write("save.cfg", cfg);
  dir_.Write("save.001", SaveFile({1, 50, 4, 1, 0, 5, 0, 5, 0, 5, 5, 1}));
  dir_.Write("save.002", damaged);
  dir_.Write("save.003", SaveFile({1, 50, 4, 9, 0, 5, 0, 5, 0, 5, 5, 1}));  // game mode 9
  dir_.Write("taso1a.dat", WallLevel(1, 1, 100));
  // Level 2 exists too, so slot 2 cannot be freed merely because its level is missing.
  dir_.Write("taso2a.dat", WallLevel(1, 1, 100));

  // Three Downs from POISTU stop on slot 3, passing the damaged slot 2 on the way without freeing
  // it.
  FreshGame("key Down\nkey Down\nkey Down\nwait 10\n" + ShotCommand("mode9.png") + "\nkey Esc");
  RunningGame();
  SaveGameScreen();
  EXPECT_EQ(dir_.Read("save.cfg"), cfg) << "the save screen still lists them";
  // The panel of the game mode 9 slot names no player count it cannot have.
  EXPECT_EQ(Differences(Shot("mode9.png"), Drawn([] {
              DrawBevelBox(580, 110, 790, 335);
              ReferencePanel({{135, {"Tasot     :", "A"}}, {150, {"Taso      :", "1"}},
                              {165, {"Nopeus    :", "50"}}, {180, {"Savekerta :", "4"}},
                              {195, {"Pelaajia  :", "9"}}, {210, {"P1 pisteet:", "0"}},
                              {225, {"P1 elämät :", "5"}}});
            }),
                        580, 110, 790, 335),
            0);

  // Esc is the only key, so the slots are freed on opening the load screen, without the cursor
  // ever reaching them. Slot 1 keeps its name because its save is whole.
  FreshGame("key Esc");
  LoadGameScreen();
  EXPECT_EQ(dir_.Read("save.cfg"), CrLfLines({"hyva", "vapaa", "vapaa", "vapaa", "vapaa"}));
  EXPECT_EQ(dir_.Read("save.002"), damaged) << "a freed slot's file is not deleted";
}

}  // namespace
