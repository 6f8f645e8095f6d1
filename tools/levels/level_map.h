// Readable level maps: text with a legend, the three worm starts and up to
// five layers of 16 rows x 69 characters, turned into level files and back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "playfield/level_format.h"

// A map's error, with its line and column (1-based; column 0 when the whole
// line is meant, line 0 when the whole map is).
struct MapError {
  int line = 0, column = 0;
  std::string what;
};

// The most errors a map's reading tells; a line after them says there are more.
inline constexpr std::size_t MostMapErrors = 20;

struct ParsedMap {
  std::optional<Level> level;     // only when there is no error
  std::vector<MapError> errors;   // in the order of the map's lines
  std::string name;  // the first line's text after "# ", when it is a comment
};

// The largest map or level file the tool takes.
inline constexpr std::size_t MaxInputBytes = 1 << 20;

ParsedMap ParseMap(std::string_view text);
// The map of a level; building it gives the same cells and starts.
std::string ShowLevel(const Level& level, std::string_view title);
