#include "playfield/level_files.h"

bool FileExists(std::string_view) { return false; }
void LoadLevel(std::string_view) {}
void FindAndLoadLevel() {}
