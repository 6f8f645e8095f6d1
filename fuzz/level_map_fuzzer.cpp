// A level map from outside, as the level tool and the page take a dropped
// one: parsed, checked for play (one map in eight, by its bytes: the checks
// play every rule setting and cost a hundred parses), shown as a map again
// and that map parsed once more, which must give the same level under the
// same name and show the same again. A refused map says where and why in
// one line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "level_check.h"
#include "level_map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The tool reads no larger map.
  if (size > MaxInputBytes) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ParsedMap map = ParseMap(text);
  if (!map.level) {
    Require(!map.errors.empty(), "a refused map says why");
    // The lines as the reader counts them (the last one may lack its line end);
    // a map that ends too soon is told at the line after its last.
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) +
                       static_cast<int>(!text.empty() && text.back() != '\n');
    for (const MapError& error : map.errors) {
      Require(!error.what.empty(), "each reason says why");
      Require(error.what.find('\n') == std::string::npos, "each reason is one line");
      Require(error.line >= 0 && error.line <= lines + 1, "the line named is in the map");
      Require(error.column >= 0, "the column named is in the line");
    }
    return 0;
  }
  if (InputHash(data, size) % 8 == 0)
    for (const Problem& problem : CheckLevel(*map.level)) Require(!problem.what.empty(), "a problem says what it is");

  const std::string shown = ShowLevel(*map.level, map.name);
  const ParsedMap again = ParseMap(shown);
  Require(again.level.has_value(), "a level shown as a map is taken again");
  if (!again.level) return 0;
  Require(*again.level == *map.level, "a level shown as a map gives the same cells and starts");
  Require(again.name == map.name, "a level shown as a map keeps its name");
  Require(ShowLevel(*again.level, again.name) == shown, "a map shown again is shown the same");
  return 0;
}
