// Level files taso<N><letter>.dat and how the next level is found.
#pragma once

#include <string_view>

bool FileExists(std::string_view name);
void LoadLevel(std::string_view levelText);
void FindAndLoadLevel();
