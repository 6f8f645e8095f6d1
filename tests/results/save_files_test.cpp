// The save slots' files: save.cfg, save.001 .. save.005, the check that frees
// slots whose files are gone, the writing and the loading of a save.
#include <gtest/gtest.h>

#include "results/save_files.h"
#include "results_files.h"
#include "support/test_support.h"

namespace {

// The tests write save files into a temporary directory, call the slot functions and compare the
// global Game, SlotNames and the files byte for byte. A slot's state lives in its name in
// save.cfg: "vapaa" marks it free, and any other name, even an empty one, marks it used. The game
// itself is twelve numbers in save.00N, followed by a byte sum. FreshGame and the directory are
// set up before each call, so that no case sees what an earlier one left behind.
const std::string FiveFree = CrLfLines({"vapaa", "vapaa", "vapaa", "vapaa", "vapaa"});

TEST(SaveFiles, WriteNamesTheSlotAndWritesTwelveLinesWithTheirTrailer) {
  FreshGame();
  TempGameDir dir;
  dir.Write("save.cfg", FiveFree);
  // Loads the five names first; the four slots not written must keep theirs in the new save.cfg.
  ReadSlotNames();
  Game.LevelNumber = 7;
  Game.Speed = 35;
  Game.SavesLeft = 5;
  Game.GameMode = 2;
  Game.Score = {};
  Game.Score[1] = 12345;
  Game.Score[2] = 0;
  Game.Score[3] = 77;  // a one-player or two-player game still writes player 3
  Game.Lives[1] = 4;
  Game.Lives[2] = 0;
  Game.Lives[3] = -2;
  Game.LayerCount = 3;
  Game.LevelSet = 6;
  WriteSaveFile(2, "Illan peli");
  EXPECT_EQ(Game.SavesLeft, 4);
  EXPECT_EQ(dir.Read("save.cfg"), CrLfLines({"vapaa", "Illan peli", "vapaa", "vapaa", "vapaa"}));
  // The order is level, speed, saves left, mode, then score and lives for players 1 to 3, then
  // layer count and level set. The third value is 4, not 5: the save being made is already
  // deducted in its own file.
  EXPECT_EQ(dir.Read("save.002"), SaveFile({7, 35, 4, 2, 12345, 4, 0, 0, 77, -2, 3, 6}));
}

TEST(SaveFiles, SlotNamesAreCutAtTwentyAndAShortFileGivesEmptyNames) {
  FreshGame();
  TempGameDir dir;
  dir.Write("save.cfg", "Pitka nimi joka jatkuu ja jatkuu\r\nvapaa\r\n");
  ReadSlotNames();
  // The cut falls inside a word: "Pitka nimi joka " is 16 characters and "jatk" makes 20.
  EXPECT_EQ(SlotNames[1], "Pitka nimi joka jatk");
  EXPECT_TRUE(SlotFree(2));
  // The file has only two lines, so slots 3 to 5 get no name.
  for (int slot : {3, 4, 5}) {
    EXPECT_EQ(SlotNames[slot], "") << slot;
    EXPECT_FALSE(SlotFree(slot)) << "an empty name is a used slot";
  }
}

TEST(SaveFiles, CheckFreesSlotsWhoseFilesAreGone) {
  struct Case {
    const char* what;
    std::string cfg;                                   // "" : no save.cfg
    std::vector<std::pair<std::string, std::string>> files;  // besides save.cfg
    std::string expectedCfg;
  };
  // Levels 1, 2 and 5 of set A and level 1 of set C exist.
  const std::vector<std::pair<std::string, std::string>> levels{
      {"taso1a.dat", WallLevel(1, 1, 100)}, {"taso2a.dat", WallLevel(1, 1, 100)},
      {"taso5a.dat", WallLevel(1, 1, 100)}, {"taso1c.dat", WallLevel(1, 1, 100)}};
  // Only the first and last values matter to these cases: together they name the level file, so
  // level 5 of set 1 needs taso5a.dat and level 1 of set 3 needs taso1c.dat.
  const auto save = [](int level, int set) { return SaveFile({level, 50, 4, 1, 0, 5, 0, 5, 0, 5, 5, set}); };
  const auto plus = [&levels](std::vector<std::pair<std::string, std::string>> more) {
    more.insert(more.end(), levels.begin(), levels.end());
    return more;
  };
  // A used slot survives only if both its save file and the level named in it exist. In the short
  // save.cfg case slots 4 and 5 have empty names and so count as used: slot 4 has no save file and
  // becomes "vapaa", while save.005 points to the existing taso2a.dat and slot 5 keeps its empty
  // name.
  const std::vector<Case> cases{
      {"no save.cfg: five free slots", "", {}, FiveFree},
      {"every save in place", CrLfLines({"yksi", "kaksi", "vapaa", "vapaa", "C-sarja"}),
       plus({{"save.001", save(1, 1)}, {"save.002", save(5, 1)}, {"save.005", save(1, 3)}}),
       CrLfLines({"yksi", "kaksi", "vapaa", "vapaa", "C-sarja"})},
      {"save file missing", CrLfLines({"yksi", "vapaa", "kolme", "vapaa", "vapaa"}),
       plus({{"save.001", save(1, 1)}}), CrLfLines({"yksi", "vapaa", "vapaa", "vapaa", "vapaa"})},
      {"only the saved number is looked for: 3 of 1, 2, 5", CrLfLines({"vapaa", "vapaa", "kolmas", "vapaa", "vapaa"}),
       plus({{"save.003", save(3, 1)}}), FiveFree},
      {"the level of another set", CrLfLines({"vapaa", "bee", "vapaa", "vapaa", "vapaa"}),
       plus({{"save.002", save(1, 2)}}), FiveFree},
      {"a level set outside 1..6", CrLfLines({"seitsemas", "vapaa", "vapaa", "vapaa", "vapaa"}),
       plus({{"save.001", save(1, 7)}}), FiveFree},
      {"a short save.cfg: the empty names are used slots", CrLfLines({"vapaa", "vapaa", "vapaa"}),
       plus({{"save.005", save(2, 1)}}), CrLfLines({"vapaa", "vapaa", "vapaa", "vapaa", ""})},
      {"a slot named vapaa is free however its file stands", CrLfLines({"vapaa", "vapaa", "vapaa", "vapaa", "vapaa"}),
       plus({{"save.001", "roskaa"}}), FiveFree},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreshGame();
    TempGameDir dir;
    if (!c.cfg.empty()) dir.Write("save.cfg", c.cfg);
    for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
    CheckSaveSlots();
    EXPECT_EQ(dir.Read("save.cfg"), c.expectedCfg);
    // Freeing a slot changes its name alone; the save file stays on disk, even when its content is
    // not a save.
    for (const auto& [name, bytes] : c.files) EXPECT_EQ(dir.Read(name), bytes) << name << " is never deleted";
  }
}

TEST(SaveFiles, LoadRestoresTheGame) {
  FreshGame();
  TempGameDir dir;
  // A two-player siege game saved on level 4 of set E with player 2 out.
  dir.Write("save.003", SaveFile({4, 20, 2, 5, 31000, 3, 123456, 0, 9, 5, 2, 5}));
  // These three are not among the twelve values. Setting them beforehand shows which ones the load
  // leaves alone (Growth, TopView) and which it clears (SiegeMode).
  Game.Growth = 33;
  Game.TopView = true;
  Game.SiegeMode = true;
  LoadSaveFile(3);
  EXPECT_EQ(Game.LevelNumber, 4);
  EXPECT_EQ(Game.Speed, 20);
  // The delay is not stored but follows from the speed, 15 for each unit: 20 * 15 = 300.
  EXPECT_EQ(Game.TickDelay, 300);
  EXPECT_EQ(Game.SavesLeft, 2);
  EXPECT_EQ(Game.GameMode, 5);
  EXPECT_EQ(Game.Score[1], 31000);
  EXPECT_EQ(Game.Score[2], 123456) << "scores are 32-bit";
  EXPECT_EQ(Game.Score[3], 9);
  EXPECT_EQ(Game.Lives[1], 3);
  EXPECT_EQ(Game.Lives[2], 0);
  EXPECT_EQ(Game.Lives[3], 5);
  EXPECT_EQ(Game.LayerCount, 2);
  EXPECT_EQ(Game.LevelSet, 5);
  EXPECT_EQ(Game.PlayerOut[1], 0);
  EXPECT_EQ(Game.PlayerOut[2], 1) << "out from lives 0";
  EXPECT_EQ(Game.PlayerOut[3], 0);
  EXPECT_TRUE(Game.GameLoaded);
  EXPECT_FALSE(Game.SiegeMode) << "the menu sets it from the game mode";
  EXPECT_EQ(Game.Growth, 33) << "not stored, not restored";
  EXPECT_TRUE(Game.TopView);
}

TEST(SaveFiles, LoadTakesTheLowSixteenBitsAndReadsValuesByTheNumberRule) {
  FreshGame();
  TempGameDir dir;
  // 65539 - 65536 leaves level 3, the words after the number are ignored, and $32 is hexadecimal
  // for 50. The score 65541 would become 5 if it were cut to 16 bits too.
  dir.Write("save.001", "  65539 and words\r\n$32\r\n\r\n1\r\n-5\r\n65541\r\n");
  LoadSaveFile(1);
  EXPECT_EQ(Game.LevelNumber, 3);
  EXPECT_EQ(Game.Speed, 50);
  EXPECT_EQ(Game.SavesLeft, 1) << "a blank line is skipped";
  EXPECT_EQ(Game.GameMode, -5);
  EXPECT_EQ(Game.Score[1], 65541) << "a score keeps 32 bits";
  EXPECT_EQ(Game.Lives[1], 0) << "missing values read as 0";
  EXPECT_EQ(Game.PlayerOut[1], 1);
}

// A hand-edited save: a speed outside the settings' range (-1 gave a step of
// 65.5 s) takes the default speed, as in setup.cfg; a layer count outside
// 1..5 is held to it, so it neither bars the top ten nor stays for later games.
TEST(SaveFiles, LoadHoldsSpeedAndLayerCountToTheirRanges) {
  struct Case {
    int speed, layers;
    std::int16_t expectedSpeed, expectedLayers;
  };
  // Speed and layers are corrected differently: a speed outside 0..100 becomes 50, while a layer
  // count moves to the nearest limit, 9 to 5 and -3 to 1. The bounds 0 and 100 are themselves
  // accepted. The low 16 bits of 70050 are 4514, still too high, so it gives 50 as well.
  for (const Case c : {Case{-1, 0, 50, 1}, Case{101, 9, 50, 5}, Case{0, -3, 0, 1}, Case{100, 5, 100, 5},
                       Case{70050, 3, 50, 3}}) {
    SCOPED_TRACE(::testing::Message() << "speed " << c.speed << ", layers " << c.layers);
    FreshGame();
    TempGameDir dir;
    dir.Write("save.002", SaveFile({1, c.speed, 4, 1, 0, 5, 0, 5, 0, 5, c.layers, 1}));
    LoadSaveFile(2);
    EXPECT_EQ(Game.Speed, c.expectedSpeed);
    // The delay must come from the corrected speed: for -1 it is 50 * 15 = 750.
    EXPECT_EQ(Game.TickDelay, c.expectedSpeed * 15);
    EXPECT_EQ(Game.LayerCount, c.expectedLayers);
  }
}

}  // namespace
