#include "level_check.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <tuple>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <system_error>

#include "core/worm_moves.h"
#include "level_moves.h"
#include "menus/settings.h"
#include "platform/machine/key_script.h"
#include "platform/machine/png_shot.h"
#include "platform/machine/text_file.h"
#include "platform/replay/headless.h"
#include "playfield/level_files.h"

namespace {

namespace fs = std::filesystem;

// Gives nothing exactly when it has added a problem, so a caller can return at once. The size is
// tested before reading, which keeps an oversized file out of memory.
std::optional<std::string> ReadBytes(const fs::path& file, std::vector<Problem>& problems) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    problems.push_back({"", "no such file"});
    return std::nullopt;
  }
  const auto size = fs::file_size(file, ec);
  if (ec || size > MaxInputBytes) {
    problems.push_back({"", "too large to be a level (" + std::to_string(size) + " bytes, at most " +
                                std::to_string(MaxInputBytes) + ")"});
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A file that fails to open leaves failbit set without eofbit and yields no bytes. An empty file
  // that did open passes this test as an empty string, and FileProblems reports it later.
  if (!in && !in.eof()) {
    problems.push_back({"", "cannot be read"});
    return std::nullopt;
  }
  return bytes;
}

// The lines of a level file that hold a value (a byte above 32), up to the
// end of its data, by line number.
std::vector<int> ValueLines(std::string_view bytes) {
  std::vector<int> lines;
  // Byte 0x1A ends the data, as in DOS text files; bytes after it count neither as values nor as
  // lines.
  if (const auto end = bytes.find('\x1a'); end != std::string_view::npos) bytes = bytes.substr(0, end);
  int line = 1;
  bool hasValue = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == '\r' || b == '\n') {
      if (hasValue) lines.push_back(line);
      hasValue = false;
      if (b == '\n' || i + 1 >= bytes.size() || bytes[i + 1] != '\n') ++line;
    } else if (b > 32) {
      hasValue = true;
    }
  }
  // The last line may have no line end, so its value is still pending here.
  if (hasValue) lines.push_back(line);
  return lines;
}

// Must count line ends as ValueLines does, or the quoted text would come from another line than
// the one named.
std::string LineText(std::string_view bytes, int line) {
  int at = 1;
  std::size_t i = 0;
  while (at < line && i < bytes.size()) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) ++at;
    ++i;
  }
  std::string text;
  // The limit is tested before each byte, so an escape of four characters can take the text to 27
  // at most.
  for (; i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n' && text.size() < 24; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b >= 32 && b < 127) {
      text += static_cast<char>(b);
    } else {
      static constexpr char hex[] = "0123456789abcdef";
      text += "\\x";
      text += hex[b >> 4];
      text += hex[b & 15];
    }
  }
  return text;
}

// The problems of a level file as a file: values that are not numbers, a
// file that ends early, values that are never read.
void FileProblems(std::string_view bytes, const DecodedLevel& report, std::vector<Problem>& problems) {
  const auto lines = ValueLines(bytes);
  const int values = static_cast<int>(lines.size());
  // Values are numbered from 0 and index the list directly, so the argument must lie below the
  // number of values.
  const auto lineOf = [&](int value) { return "line " + std::to_string(lines[static_cast<std::size_t>(value)]); };
  if (report.malformed) {
    // The game's own number reader finds the first value that is not one.
    TextFile file;
    file.OpenBytes(std::string(bytes));
    for (int i = 0; i < values; ++i) {
      // One read per listed line keeps i in step with the reader: the read that first fails
      // belongs to line entry i. The reader's own verdict is used, so the line named is the one at
      // which its reading breaks.
      file.ReadNumber();
      if (!file.Failed()) continue;
      const int line = lines[static_cast<std::size_t>(i)];
      problems.push_back({"line " + std::to_string(line), "\"" + LineText(bytes, line) +
                                                               "\" is not a number: it and every value after it read as 0"});
      return;
    }
  }
  // The 15 start values follow the cells. With 100 cell values, 99 values end within the cells,
  // 100 to 114 within the start records, 115 fit exactly, and with 116 the value numbered 115 is
  // the first unread one.
  const int needed = report.cellValues + 15;
  if (values < report.cellValues)
    problems.push_back({values == 0 ? "" : lineOf(values - 1),
                        values == 0 ? "an empty file"
                                    : "the file ends within the cells: the cells after it are empty, the start records 0"});
  else if (values < needed)
    problems.push_back({values == 0 ? "" : lineOf(values - 1), "the file ends within the start records: " +
                                                                   std::to_string(values - report.cellValues) +
                                                                   " of their 15 values"});
  else if (values > needed)
    problems.push_back({lineOf(needed), std::to_string(values - needed) + " values after the start records are never read"});
}

std::string Place(int column, int row, int layer) {
  return "layer " + std::to_string(layer) + ", row " + std::to_string(row) + ", column " + std::to_string(column);
}

std::string Worm(std::size_t index) { return "worm " + std::to_string(index + 1); }

// Columns and rows run from 1 to their limit, layers from 0 to one below it.
bool StartInField(const StartRecord& s) {
  return s.column >= 1 && s.column <= FieldColumns && s.row >= 1 && s.row <= FieldRows && s.layer >= 0 &&
         s.layer < FieldLayers;
}

// Accepts a step of one cell along one axis. A diagonal 1 1 sums to 2 and a standing 0 0 to 0, so
// both are refused.
bool OneStep(const StartRecord& s) { return std::abs(s.stepX) + std::abs(s.stepY) == 1; }

std::string Count(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// "1 layer", "2–5 layers", "1, 3 and 5 layers".
std::string LayersText(const std::set<int>& layers) {
  std::vector<std::string> spans;
  // The inner loop moves the iterator past a whole run of consecutive numbers, so the outer loop
  // has no step of its own. The set 1, 3, 4, 5 becomes the spans "1" and "3–5".
  for (auto it = layers.begin(); it != layers.end();) {
    const int low = *it;
    int high = low;
    while (++it != layers.end() && *it == high + 1) high = *it;
    spans.push_back(low == high ? std::to_string(low) : std::to_string(low) + "\u2013" + std::to_string(high));
  }
  std::string text;
  for (std::size_t i = 0; i < spans.size(); ++i) text += (i == 0 ? "" : i + 1 == spans.size() ? " and " : ", ") + spans[i];
  // The singular is for the set holding just 1; "1 and 3 layers" stays plural.
  return text + (layers == std::set<int>{1} ? " layer" : " layers");
}

std::string EdgeText(bool wrap) { return wrap ? "wrapping edges" : "killing edges"; }
std::string JumpText(bool jump) { return jump ? "with the layer jump" : "without the layer jump"; }

// The rule settings a finding holds for, as briefly as they can be said:
// " at 1–5 layers", " at 1 layer with killing edges", and so on.
std::string RulesText(const std::set<Rules>& rules) {
  // Works in two turns: first the layers for each pair of edge and jump settings, then the pairs
  // that share the same layers, so each group makes one phrase.
  std::map<std::pair<bool, bool>, std::set<int>> layersOf;  // (wrap, jump): layers
  for (const Rules& r : rules) layersOf[{r.wrap, r.jump}].insert(r.layers);
  // One layer plays the same with and without the layer jump.
  for (auto& [key, layers] : layersOf)
    if (layers.contains(1) && !layersOf.contains({key.first, !key.second})) layersOf[{key.first, !key.second}];
  // Example: a finding seen at 1 layer with wrapping edges and the jump gets an empty partner
  // entry without the jump. That partner borrows the 1 below, both pairs land under the layer set
  // 1, and the text is " at 1 layer with wrapping edges".
  std::map<std::set<int>, std::set<std::pair<bool, bool>>> settingsOf;
  for (const auto& [key, layers] : layersOf) {
    // A copy, since adding to the stored set would change what the partner entry sees on its own
    // turn.
    std::set<int> shown = layers;
    if (const auto other = layersOf.find({key.first, !key.second}); other != layersOf.end() && other->second.contains(1))
      shown.insert(1);
    // An entry made just above for a partner can be left without layers, and such a set has no
    // text.
    if (!shown.empty()) settingsOf[shown].insert(key);
  }
  std::vector<std::string> parts;
  for (const auto& [layers, settings] : settingsOf) {
    std::string part = " at " + LayersText(layers);
    const bool allWraps = std::set<bool>{settings.begin()->first, settings.rbegin()->first}.size() == 2;
    // All four combinations need no qualification, so the branch is empty and the phrase ends with
    // the layers.
    if (settings.size() == 4) {
    } else if (settings.size() == 2 && settings.begin()->first == settings.rbegin()->first) {
      part += " with " + EdgeText(settings.begin()->first);
    } else if (settings.size() == 2 && settings.begin()->second == settings.rbegin()->second && allWraps) {
      part += " " + JumpText(settings.begin()->second);
    } else if (settings.size() == 3) {
      // With three of the four present it is shorter to name the one that is absent.
      for (const bool wrap : {true, false})
        for (const bool jump : {true, false})
          if (!settings.contains({wrap, jump})) part += " except with " + EdgeText(wrap) + " " + JumpText(jump);
    } else {
      // What remains is a single combination, or two that differ in both edge and jump, so no
      // shared word can be drawn out and each is spelled in full.
      std::string each;
      for (const auto& [wrap, jump] : settings) each += std::string(each.empty() ? "" : " or ") + EdgeText(wrap) + " " + JumpText(jump);
      part += " with " + each;
    }
    parts.push_back(part);
  }
  std::string text;
  // Each part begins with a space, so a bare semicolon is enough between them.
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : ";") + parts[i];
  return text;
}

// Findings gathered under every rule setting, each told once.
class Findings {
 public:
  // Findings are the same when severity, place and text all match. A number inside the text
  // therefore keeps findings apart: a worm reaching 40 cells under one setting and 50 under
  // another gives two lines.
  void Add(Problem problem, const Rules& rules) {
    auto& [rulesSeen, order] = found_[{problem.warning, problem.place, problem.what}];
    // A set without rules marks a new entry, because each call adds one below; the entry keeps the
    // place of its first sighting.
    if (rulesSeen.empty()) order = next_++;
    rulesSeen.insert(rules);
  }
  void AddUnderEveryEdgeAndJump(const Problem& problem, int layers) {
    for (const bool wrap : {true, false})
      for (const bool jump : {true, false}) Add(problem, {layers, wrap, jump});
  }
  // The map is sorted by its key, which puts errors before warnings and then goes by text. The
  // stored numbers restore the order of discovery; they are all different, so the sort has no
  // ties.
  void Into(std::vector<Problem>& problems) const {
    std::vector<std::pair<int, Problem>> ordered;
    for (const auto& [key, seen] : found_) {
      const auto& [warning, place, what] = key;
      ordered.push_back({seen.second, {place, what + RulesText(seen.first), warning}});
    }
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [order, problem] : ordered) problems.push_back(std::move(problem));
  }

 private:
  // Key: warning flag, place, text. Value: the rule settings under which it was seen, and its
  // order number.
  std::map<std::tuple<bool, std::string, std::string>, std::pair<std::set<Rules>, int>> found_;
  int next_ = 0;
};

// Straight-line distance on the palette's own components, before Component8 widens them, so
// LookAlikeDistance is counted in those units too.
double Distance(const Rgb6& a, const Rgb6& b) {
  const auto sq = [](int d) { return static_cast<double>(d * d); };
  return std::sqrt(sq(a.red - b.red) + sq(a.green - b.green) + sq(a.blue - b.blue));
}

// Relative luminance and the contrast ratio of two colours, as screens are judged.
double Luminance(const Rgb6& c) {
  // Undoes the sRGB curve, because the luminance weights apply to linear light and not to stored
  // values.
  const auto linear = [](int v6) {
    const double v = Component8(static_cast<std::uint8_t>(v6)) / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}
double Contrast(const Rgb6& a, const Rgb6& b) {
  const double la = Luminance(a), lb = Luminance(b);
  // Lighter over darker, so the order of arguments does not matter. The added 0.05 keeps black
  // from dividing by zero; the ratio runs from 1 for equal luminance to 21 for black against
  // white.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string Fixed(double v, int decimals) {
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(decimals);
  out << v;
  return out.str();
}

// The colours of the walls: how many cells of each, where the first is, and
// where the first on the edge ring is.
struct ColourUse {
  int cells = 0;
  std::string first, firstOnEdge;
};

void ColourProblems(const Level& level, std::vector<Problem>& problems) {
  std::map<int, ColourUse> uses;
  for (int z = 0; z < FieldLayers; ++z)
    for (int r = 1; r <= FieldRows; ++r)
      for (int c = 1; c <= FieldColumns; ++c) {
        const int v = level.At(c, r, z);
        if (v == EmptyCell) continue;
        ColourUse& use = uses[v];
        // The count is tested before it is raised, so the place is set at the first cell. The scan
        // goes by layer, then row, then column, which decides what "first" means in the messages.
        if (use.cells++ == 0) use.first = Place(c, r, z);
        const bool edge = r == 1 || r == FieldRows || c == 1 || c == FieldColumns;
        if (edge && use.firstOnEdge.empty()) use.firstOnEdge = Place(c, r, z);
      }
  const Palette& colours = GameColours();
  constexpr int Base = 255;
  // The layer frame is drawn in white, light grey and dark grey.
  constexpr std::array<int, 3> FrameColours{15, 7, 8};
  for (const auto& [v, use] : uses) {
    const std::string cells = "colour " + std::to_string(v) + " (" + Count(use.cells, "cell", "cells") + ")";
    // Cells in these colours are reported as errors, and the likeness and contrast tests are
    // skipped, since the colour is already that of a worm or the food.
    if (v == 1 || v == 2 || v == 3 || v == FoodCell) {
      problems.push_back({use.first, cells + " is " + (v == FoodCell ? "the food's" : "worm " + std::to_string(v) + "'s") +
                                         " colour (the first here)"});
      continue;
    }
    const Rgb6& rgb = colours[static_cast<std::size_t>(v)];
    // A colour may lie close to more than one of these and then gets a warning for each.
    for (const int like : {1, 2, 3, Base}) {
      const double d = Distance(rgb, colours[static_cast<std::size_t>(like)]);
      if (d > LookAlikeDistance) continue;
      problems.push_back({use.first, cells + " looks like " + (like == Base ? std::string("the empty cells and the food") : "worm " + std::to_string(like)) +
                                         " (colour " + std::to_string(like) + ", RGB distance " + Fixed(d, 1) + ")", true});
    }
    const double contrast = Contrast(rgb, colours[Base]);
    if (contrast < ContrastWanted)
      problems.push_back({use.first, cells + " has a contrast of " + Fixed(contrast, 2) + " against the field base (at least " +
                                         Fixed(ContrastWanted, 1) + " wanted)", true});
    if (!use.firstOnEdge.empty())
      for (const int frame : FrameColours)
        if (Distance(rgb, colours[static_cast<std::size_t>(frame)]) <= LookAlikeDistance) {
          // One frame colour is enough to say that the wall merges; the break avoids a warning for
          // each similar grey.
          problems.push_back({use.firstOnEdge, "colour " + std::to_string(v) + " on the edge ring merges with the layer frame (colour " + std::to_string(frame) + ")", true});
          break;
        }
  }
}

// "5, 8 and 69".
std::string Figures(const std::vector<std::string>& figures) {
  std::string text;
  for (std::size_t i = 0; i < figures.size(); ++i) text += (i == 0 ? "" : i + 1 == figures.size() ? " and " : ", ") + figures[i];
  return text;
}

// Needs at least one value, as both ends are dereferenced. The comparison multiplies instead of
// dividing, so a list of zeros is fair. If FairPercent were 10, figures of 100 and 110 would pass
// and 100 and 111 would not.
bool Fair(const std::vector<double>& values) {
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  return *high * 100.0 <= *low * (100.0 + FairPercent);
}

// How far each worm gets from its start to the cells where food can land.
struct FoodReach {
  std::vector<std::size_t> foodCells;
  std::vector<std::vector<int>> distances;  // per worm, per cell
  std::vector<bool> lastingAt;              // a worm there can still live on
  std::vector<int> reach;                   // per worm: the food cells it reaches
  std::vector<double> meanPath;             // per worm: its mean path to them
  std::vector<bool> shutIn;                 // per worm: it reaches too few of them
  bool AnyShutIn() const { return std::find(shutIn.begin(), shutIn.end(), true) != shutIn.end(); }
  bool Reached(std::size_t p, std::size_t cell) const { return distances[p][cell] != Unreached; }
};

FoodReach ReachOfFood(const Level& level, const Rules& rules) {
  const LevelMoves moves(level, rules);
  FoodReach r;
  for (std::size_t i = 0; i < static_cast<std::size_t>(FieldCells); ++i)
    if (moves.FoodCell(i)) r.foodCells.push_back(i);
  r.lastingAt.assign(FieldCells, false);
  const int food = static_cast<int>(r.foodCells.size());
  for (std::size_t p = 0; p < PlayerSlots; ++p) {
    const auto states = moves.Distances(level.starts[p]);
    for (std::size_t s = 0; s < states.size(); ++s)
      if (states[s] != Unreached && moves.Lasting()[s]) r.lastingAt[s / 4] = true;
    r.distances.push_back(CellDistances(states));
    int reach = 0;
    long total = 0;
    for (const std::size_t i : r.foodCells)
      if (const int d = r.distances[p][i]; d != Unreached) ++reach, total += d;
    r.reach.push_back(reach);
    r.meanPath.push_back(reach > 0 ? static_cast<double>(total) / reach : 0);
    r.shutIn.push_back(reach * 100 < food * ShutInPercent);
  }
  return r;
}

void ShutInProblems(const FoodReach& r, const Rules& rules, Findings& findings) {
  for (std::size_t p = 0; p < PlayerSlots; ++p) {
    if (!r.shutIn[p]) continue;
    std::vector<bool> reached(FieldCells, false);
    for (const std::size_t i : r.foodCells) reached[i] = r.Reached(p, i);
    const auto regions = Regions(reached);
    findings.Add({Worm(p),
                  "is shut in" + (regions.empty() ? std::string() : " " + regions.front().Name()) + ": it reaches " +
                      std::to_string(r.reach[p]) + " of the " + std::to_string(r.foodCells.size()) +
                      " cells where food can land",
                  p != 0},
                 rules);
  }
}

// Food cells not reached by every worm that is not shut in, by who misses
// them; cells only a shut-in worm reaches are its own finding.
void MissedFoodProblems(const FoodReach& r, const Rules& rules, Findings& findings) {
  std::map<std::vector<std::size_t>, std::vector<bool>> missedBy;
  for (const std::size_t i : r.foodCells) {
    bool any = false, byShutIn = false;
    std::vector<std::size_t> missing;
    for (std::size_t p = 0; p < PlayerSlots; ++p) {
      any = any || r.Reached(p, i);
      byShutIn = byShutIn || (r.shutIn[p] && r.Reached(p, i));
      if (!r.shutIn[p] && !r.Reached(p, i)) missing.push_back(p);
    }
    if (!any) missing = {PlayerSlots};  // no worm at all
    if (missing.empty() || (byShutIn && missing.size() + 1 >= PlayerSlots)) continue;
    auto& marked = missedBy[missing];
    if (marked.empty()) marked.assign(FieldCells, false);
    marked[i] = true;
  }
  for (const auto& [missing, marked] : missedBy)
    for (const Region& region : Regions(marked)) {
      if (missing.front() == PlayerSlots) {
        findings.Add({region.Name(), "food can land here and no worm reaches it"}, rules);
        continue;
      }
      std::vector<std::string> worms;
      for (const std::size_t p : missing) worms.push_back(std::to_string(p + 1));
      findings.Add({region.Name(), "food can land here and " + std::string(worms.size() == 1 ? "worm " : "worms ") +
                                       Figures(worms) + " cannot reach it", true},
                   rules);
    }
}

// Food cells a worm can reach but not leave alive.
void DeadEndProblems(const FoodReach& r, const Rules& rules, Findings& findings) {
  std::vector<bool> deadEnd(FieldCells, false);
  bool anyDeadEnd = false;
  for (const std::size_t i : r.foodCells) {
    bool reached = false;
    for (std::size_t p = 0; p < PlayerSlots; ++p) reached = reached || r.Reached(p, i);
    if (reached && !r.lastingAt[i]) deadEnd[i] = anyDeadEnd = true;
  }
  if (anyDeadEnd)
    for (const Region& region : Regions(deadEnd))
      findings.Add({region.Name(), "a dead end: a worm that goes in for the food cannot come out alive", true}, rules);
}

// Fair starts: the worms reach as much and are as near the food. A shut-in
// worm is its own finding, and unfair by that alone.
void FairStartProblems(const FoodReach& r, const Rules& rules, Findings& findings) {
  if (r.AnyShutIn()) return;
  if (!Fair(std::vector<double>(r.reach.begin(), r.reach.end()))) {
    std::vector<std::string> figures;
    for (const int reach : r.reach) figures.push_back(std::to_string(reach));
    findings.Add({"starts", "unequal reach: the worms reach " + Figures(figures) + " cells where food can land (more than " +
                                std::to_string(FairPercent) + " % apart)", true},
                 rules);
  } else if (!Fair(r.meanPath)) {
    std::vector<std::string> figures;
    for (const double m : r.meanPath) figures.push_back(Fixed(m, 0));
    findings.Add({"starts", "unequal mean paths to the food: " + Figures(figures) + " steps (more than " +
                                std::to_string(FairPercent) + " % apart)", true},
                 rules);
  }
}

void RunwayProblems(const Level& level, const Rules& rules, Findings& findings) {
  for (std::size_t p = 0; p < PlayerSlots; ++p) {
    const int runway = Runway(level, level.starts[p], rules);
    if (runway < RunwayWanted)
      findings.Add({Worm(p), "a runway of " + Count(runway, "cell", "cells") + " (at least " + std::to_string(RunwayWanted) +
                                 " wanted, the same for every worm)", true},
                   rules);
  }
}

// How the three worms reach the food under one rule setting, and how far
// each can go straight from its start.
void ReachProblems(const Level& level, const Rules& rules, Findings& findings) {
  const FoodReach reach = ReachOfFood(level, rules);
  if (reach.foodCells.empty()) return;
  ShutInProblems(reach, rules, findings);
  MissedFoodProblems(reach, rules, findings);
  DeadEndProblems(reach, rules, findings);
  FairStartProblems(reach, rules, findings);
  RunwayProblems(level, rules, findings);
}

// Worms that nobody steers go straight on along their layer. One that enters,
// within its first UnsteeredSteps steps, a cell another worm has passed
// through by then (or enters in the same step) runs into that worm's way: a
// player who does not steer at once can die in the first second.
void CrossingProblems(const Level& level, const Rules& rules, const std::array<StartRecord, PlayerSlots>& starts,
                      Findings& findings) {
  std::array<std::vector<RingCell>, PlayerSlots> ways;  // the head's cell after each step, the start first
  for (std::size_t p = 0; p < PlayerSlots; ++p) {
    RingCell cell{starts[p].column, starts[p].row, starts[p].layer};
    ways[p].push_back(cell);
    for (int step = 1; step <= UnsteeredSteps; ++step) {
      const NextHead next = NextHeadCell(cell, starts[p].stepX, starts[p].stepY, cell.layer, rules.wrap, rules.layers);
      if (next.hitEdge || level.At(next.cell.column, next.cell.row, next.cell.layer) != EmptyCell) break;
      cell = next.cell;
      ways[p].push_back(cell);
    }
  }
  for (std::size_t p = 0; p < PlayerSlots; ++p) {
    bool found = false;
    for (std::size_t step = 1; step < ways[p].size() && !found; ++step)
      for (std::size_t q = 0; q < PlayerSlots && !found; ++q) {
        if (q == p) continue;
        const auto& other = ways[q];
        const auto until = other.begin() + static_cast<std::ptrdiff_t>(std::min(step + 1, other.size()));
        if (std::find(other.begin(), until, ways[p][step]) == until) continue;
        const RingCell& c = ways[p][step];
        findings.Add({Worm(p), "runs into the way of worm " + std::to_string(q + 1) + " at " + Place(c.column, c.row, c.layer) +
                                   " after " + Count(static_cast<int>(step), "step", "steps") + " if nobody steers"},
                     rules);
        found = true;
      }
  }
}

}  // namespace

const Palette& GameColours() {
  static const Palette colours = [] {
    StartHeadless(KeyScript{});
    DefaultColours();
    return ScreenPalette();
  }();
  return colours;
}

ReadResult ReadLevelInput(const fs::path& file) {
  ReadResult result;
  const auto bytes = ReadBytes(file, result.problems);
  if (!bytes) return result;
  if (file.extension() == ".map") {
    const ParsedMap map = ParseMap(*bytes);
    if (!map.level) {
      for (const MapError& e : map.errors) {
        std::string place;
        if (e.line > 0) place = "line " + std::to_string(e.line);
        if (e.column > 0) place += ", column " + std::to_string(e.column);
        result.problems.push_back({place, e.what});
      }
      return result;
    }
    result.name = map.name;
    // What the game reads from the level file the map makes.
    result.level = DecodeLevel(EncodeLevel(*map.level)).level;
    return result;
  }
  if (bytes->find('\0') != std::string::npos) {
    result.problems.push_back({"", "a binary file, not a level file"});
    return result;
  }
  const DecodedLevel decoded = DecodeLevel(*bytes);
  result.level = decoded.level;
  FileProblems(*bytes, decoded, result.problems);
  return result;
}


std::vector<Problem> CheckLevel(const Level& level) {
  std::vector<Problem> problems;
  ColourProblems(level, problems);

  for (int z = 0; z < FieldLayers; ++z) {
    int empty = 0;
    for (int r = 1; r <= FieldRows; ++r)
      for (int c = 1; c <= FieldColumns; ++c) empty += level.At(c, r, z) == EmptyCell;
    if (empty < FoodRoom)
      problems.push_back({"layer " + std::to_string(z),
                          std::to_string(empty) + " empty cells: food needs room (at least " + std::to_string(FoodRoom) + ")"});
  }

  bool startsSound = true;
  for (std::size_t p = 0; p < level.starts.size(); ++p) {
    const StartRecord& s = level.starts[p];
    if (!StartInField(s)) {
      problems.push_back({Worm(p), "starts outside the field (column " + std::to_string(s.column) + ", row " +
                                       std::to_string(s.row) + ", layer " + std::to_string(s.layer) + ")"});
      startsSound = false;
    }
    if (!OneStep(s)) {
      problems.push_back({Worm(p), "steps " + std::to_string(s.stepX) + " " + std::to_string(s.stepY) +
                                       ": one of 1 0, -1 0, 0 1, 0 -1 is needed"});
      startsSound = false;
    }
  }
  if (!startsSound) return problems;

  // The game lowers a start layer above the last one in play; each rule
  // setting is judged with the starts the game then plays.
  Findings findings;
  for (const Rules& rules : AllRules()) {
    const int layers = rules.layers;
    std::array<StartRecord, PlayerSlots> starts{};
    for (std::size_t p = 0; p < starts.size(); ++p) starts[p] = PlayedStart(level.starts[p], rules);
    const auto headOf = [&](std::size_t p) { return RingCell{starts[p].column, starts[p].row, starts[p].layer}; };
    std::map<std::size_t, std::size_t> runwayOf;  // cell: worm
    bool startsFree = true;
    for (std::size_t p = 0; p < starts.size(); ++p) {
      RingCell cell = headOf(p);
      for (std::size_t q = 0; q < p; ++q)
        if (headOf(q) == cell) findings.Add({Worm(p), "starts in the cell of worm " + std::to_string(q + 1)}, rules);
      for (int step = 0; step < RunwayNeeded; ++step) {
        if (step > 0) {
          const NextHead next = NextHeadCell(cell, starts[p].stepX, starts[p].stepY, cell.layer, rules.wrap, layers);
          if (next.hitEdge) {
            findings.Add({Worm(p), "meets the edge within " + std::to_string(RunwayNeeded) + " cells of its start"}, rules);
            break;
          }
          cell = next.cell;
        }
        if (level.At(cell.column, cell.row, cell.layer) != EmptyCell) {
          findings.Add({Worm(p), "runs into a wall at " + Place(cell.column, cell.row, cell.layer) + " within " +
                                     std::to_string(RunwayNeeded) + " cells of its start"},
                       rules);
          startsFree = startsFree && step > 0;
          break;
        }
        const auto i = Level::Index(cell.column, cell.row, cell.layer);
        if (const auto other = runwayOf.find(i); other != runwayOf.end() && other->second != p) {
          findings.Add({Worm(p), "starts in the way of worm " + std::to_string(other->second + 1) + " at " +
                                     Place(cell.column, cell.row, cell.layer)},
                       rules);
          break;
        }
        runwayOf.emplace(i, p);
      }
    }

    // Two worms heading straight at each other along one row or column of
    // a layer, with nothing between them, meet head on.
    for (std::size_t p = 0; p < starts.size(); ++p)
      for (std::size_t q = p + 1; q < starts.size(); ++q) {
        const RingCell a = headOf(p), b = headOf(q);
        const StartRecord &sp = starts[p], &sq = starts[q];
        if (a.layer != b.layer || sp.stepX != -sq.stepX || sp.stepY != -sq.stepY) continue;
        const bool sameRow = sp.stepY == 0 && a.row == b.row && (b.column - a.column) * sp.stepX > 0;
        const bool sameColumn = sp.stepX == 0 && a.column == b.column && (b.row - a.row) * sp.stepY > 0;
        if (!sameRow && !sameColumn) continue;
        bool open = true;
        for (RingCell c = a; c != b && open;) {
          c.column += sp.stepX, c.row += sp.stepY;
          open = level.At(c.column, c.row, c.layer) == EmptyCell;
        }
        if (open) findings.Add({Worm(q), "faces worm " + std::to_string(p + 1) + " with nothing between them"}, rules);
      }

    CrossingProblems(level, rules, starts, findings);
    if (startsFree) ReachProblems(level, rules, findings);
  }
  findings.Into(problems);
  return problems;
}

std::vector<Problem> NameProblems(const fs::path& map, const ReadResult& read) {
  std::vector<Problem> problems;
  // A level file has no name line and already bears its final name, so both tests concern maps
  // alone.
  if (map.extension() != ".map") return problems;
  if (read.name.empty())
    problems.push_back({"line 1", "no name line: a map begins with \"# \" and the level's name", true});
  const std::string built = map.stem().string() + ".dat";
  const std::string stem = map.stem().string();
  // The last character of the stem is taken as the set's letter; the fallback keeps back() from
  // being called on an empty string.
  const char letter = stem.empty() ? 'o' : stem.back();
  // The built name is tested against its own last letter. For "taso1o" that letter is o. For
  // "taso1" it is the digit 1, which fails the letter test whatever number is found. The cast is
  // needed because isalpha is undefined for negative values.
  if (LevelNumberOfFile(built, letter) == 0 || !std::isalpha(static_cast<unsigned char>(letter)))
    problems.push_back({"", "builds " + built + ", which the game never looks for: a level file is taso<N><letter>.dat, "
                            "N 1..999 and the set's letter (o for your own levels), so name the map taso1o.map",
                        true});
  return problems;
}
