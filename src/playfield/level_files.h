// Level files taso<N><letter>.dat and how the next level is found.
#pragma once

#include <string>
#include <string_view>

// True when the named file can be opened for reading (level files are also
// looked for in the bundled level directory). An empty name is never a file.
bool FileExists(std::string_view name);
// "taso" + level text + LevelSetLetter + ".dat".
std::string LevelFileName(std::string_view levelText);
// The same name for the set of the given letter.
std::string LevelFileName(std::string_view levelText, std::string_view setLetter);
// The letter of level set 1..6 in file names ("a".."e", "o"); "a" for any other number.
std::string_view SetLetter(int levelSet);
// Reads the level file of the current set into Field and the worms' start
// cells, directions and layers. Draws nothing; a missing or damaged file gives
// empty cells and start values made sound.
void LoadLevel(std::string_view levelText);
// Finds the first level file of the set at or above LevelNumber, loads it and
// draws the field screen. After the last level the level just cleared is
// played again; a set without any file sets LevelsMissing.
void FindAndLoadLevel();
