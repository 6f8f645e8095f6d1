// Level files taso<N><letter>.dat and how the next level is found.
#pragma once

#include <string>
#include <string_view>

// True when the named file can be opened for reading. A level file of a set
// counts only where that set's levels come from (see LevelSetInGameDirectory).
// An empty name is never a file.
bool FileExists(std::string_view name);
// "taso" + level text + LevelSetLetter + ".dat".
std::string LevelFileName(std::string_view levelText);
// The same name for the set of the given letter.
std::string LevelFileName(std::string_view levelText, std::string_view setLetter);
// The letter of level set 1..6 in file names ("a".."e", "o"); "a" for any other number.
std::string_view SetLetter(int levelSet);
// The number N of a level file name taso<N><letter>.dat of the given set, in
// any case, N 1..999 written without leading zeros; 0 for any other name.
int LevelNumberOfFile(std::string_view name, char setLetter);
// taso<N><letter>.dat in any case, N any run of digits and the letter any of
// a to z: a level file's name, of a set the game plays or not.
bool IsLevelFileName(std::string_view name);
// A set's levels come from the game directory alone when it holds any level
// file of the set, otherwise from the bundled levels alone. The own levels
// ("o") are only ever the game directory's.
bool LevelSetInGameDirectory(char setLetter);
// The highest level number N of the set's files in the game directory; 0
// when it has none.
int HighestLevelInGameDirectory(char setLetter);

// Reads the named file of the game directory (or the bundled levels) into
// Field and the worms' start cells, directions and layers, as LoadLevel does.
void LoadLevelFile(std::string_view fileName);
// Reads the level file of the current set into Field and the worms' start
// cells, directions and layers. Draws nothing; a missing or damaged file gives
// empty cells and start values made sound.
void LoadLevel(std::string_view levelText);
// Finds the first level file of the set at or above LevelNumber, loads it and
// draws the field screen. After the last level the level just cleared is
// played again; a set without any file sets LevelsMissing.
void FindAndLoadLevel();
