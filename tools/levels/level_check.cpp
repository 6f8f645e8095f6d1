#include "level_check.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <system_error>

#include "core/worm_moves.h"
#include "platform/machine/text_file.h"
#include "playfield/level_files.h"

namespace {

namespace fs = std::filesystem;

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
  if (!in && !in.eof()) {
    problems.push_back({"", "cannot be read"});
    return std::nullopt;
  }
  return bytes;
}

// A game directory of its own, removed again, for reading a level the tool
// made itself with the game's reader.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "kiemurakilpa-levels-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Reads the named file of dir with the game's reader, with `layers` in play.
LevelReadReport LoadWithGame(const fs::path& dir, const std::string& name, int layers) {
  SetGameDirectory(dir);
  SetBundledLevelDirectory({});
  Game.LayerCount = static_cast<std::int16_t>(layers);
  return LoadLevelFile(name);
}

Level LevelFromGame(const LevelReadReport& report) {
  Level level;
  for (int z = 0; z < FieldLayers; ++z)
    for (int r = 1; r <= FieldRows; ++r)
      for (int c = 1; c <= FieldColumns; ++c) level.At(c, r, z) = Game.Field[c][r][static_cast<std::size_t>(z)];
  for (std::size_t p = 0; p < level.starts.size(); ++p) {
    const auto& v = report.startValues[p];
    level.starts[p] = {v[0], v[1], v[2], v[3], v[4]};
  }
  return level;
}

// The lines of a level file that hold a value (a byte above 32), up to the
// end of its data, by line number.
std::vector<int> ValueLines(std::string_view bytes) {
  std::vector<int> lines;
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
  if (hasValue) lines.push_back(line);
  return lines;
}

std::string LineText(std::string_view bytes, int line) {
  int at = 1;
  std::size_t i = 0;
  while (at < line && i < bytes.size()) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) ++at;
    ++i;
  }
  std::string text;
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
// file that ends early, values that are never read. The file was just read
// from the game directory under `name`.
void FileProblems(std::string_view bytes, const std::string& name, const LevelReadReport& report,
                  std::vector<Problem>& problems) {
  const auto lines = ValueLines(bytes);
  const int values = static_cast<int>(lines.size());
  const auto lineOf = [&](int value) { return "line " + std::to_string(lines[static_cast<std::size_t>(value)]); };
  if (report.malformed) {
    // The game's own number reader finds the first value that is not one.
    TextFile file;
    file.OpenRead(name);
    for (int i = 0; i < values; ++i) {
      file.ReadNumber();
      if (!file.Failed()) continue;
      const int line = lines[static_cast<std::size_t>(i)];
      problems.push_back({"line " + std::to_string(line), "\"" + LineText(bytes, line) +
                                                               "\" is not a number: it and every value after it read as 0"});
      return;
    }
  }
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

bool StartInField(const StartRecord& s) {
  return s.column >= 1 && s.column <= FieldColumns && s.row >= 1 && s.row <= FieldRows && s.layer >= 0 &&
         s.layer < FieldLayers;
}

bool OneStep(const StartRecord& s) { return std::abs(s.stepX) + std::abs(s.stepY) == 1; }

constexpr std::array<std::array<int, 2>, 4> Directions{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};

// The cells of the layers in play that a worm can reach from `from` as worms
// move: the four directions with edges that kill, the layer keys with the
// layer jump. The strictest edges, so the reach holds with wrapping too.
std::vector<bool> Reach(const Level& level, const RingCell& from, int layers) {
  std::vector<bool> seen(FieldCells, false);
  std::vector<RingCell> todo{from};
  seen[Level::Index(from.column, from.row, from.layer)] = true;
  while (!todo.empty()) {
    const RingCell cell = todo.back();
    todo.pop_back();
    for (const int layerKey : {0, -1, 1}) {
      const int layer = HeldLayer(cell.layer + layerKey, layers, true);
      for (const auto& [dx, dy] : Directions) {
        const NextHead next = NextHeadCell(cell, dx, dy, layer, false, layers);
        if (next.hitEdge) continue;
        const RingCell& to = next.cell;
        const auto i = Level::Index(to.column, to.row, to.layer);
        if (seen[i] || level.cells[i] != EmptyCell) continue;
        seen[i] = true;
        todo.push_back(to);
      }
    }
  }
  return seen;
}

}  // namespace

ReadResult ReadLevelInput(const fs::path& file) {
  ReadResult result;
  const auto bytes = ReadBytes(file, result.problems);
  if (!bytes) return result;
  if (file.extension() == ".map") {
    const ParsedMap map = ParseMap(*bytes);
    if (!map.level) {
      const auto& e = map.error;
      std::string place;
      if (e.line > 0) place = "line " + std::to_string(e.line);
      if (e.column > 0) place += ", column " + std::to_string(e.column);
      result.problems.push_back({place, e.what});
      return result;
    }
    // What the game reads from the level file the map makes.
    ScratchDirectory scratch;
    std::ofstream(scratch.Path() / "taso1o.dat", std::ios::binary) << EncodeLevel(*map.level);
    result.level = LevelFromGame(LoadWithGame(scratch.Path(), "taso1o.dat", FieldLayers));
    return result;
  }
  if (bytes->find('\0') != std::string::npos) {
    result.problems.push_back({"", "a binary file, not a level file"});
    return result;
  }
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const std::string name = file.filename().string();
  const LevelReadReport report = LoadWithGame(dir, name, FieldLayers);
  if (!report.opened) {
    result.problems.push_back({"", "cannot be read"});
    return result;
  }
  result.level = LevelFromGame(report);
  FileProblems(*bytes, name, report, result.problems);
  return result;
}

std::vector<Problem> CheckLevel(const Level& level) {
  std::vector<Problem> problems;
  // Walls in the worms' or the food's colour.
  std::map<int, std::pair<int, std::string>> reserved;  // colour: count, first place
  for (int z = 0; z < FieldLayers; ++z)
    for (int r = 1; r <= FieldRows; ++r)
      for (int c = 1; c <= FieldColumns; ++c) {
        const int v = level.At(c, r, z);
        if (v != 1 && v != 2 && v != 3 && v != FoodCell) continue;
        auto& [count, first] = reserved[v];
        if (count++ == 0) first = Place(c, r, z);
      }
  for (const auto& [v, seen] : reserved)
    problems.push_back({seen.second, std::to_string(seen.first) + (seen.first == 1 ? " cell" : " cells") +
                                         " in colour " + std::to_string(v) + ", which is " +
                                         (v == FoodCell ? "the food's" : "worm " + std::to_string(v) + "'s") +
                                         " (the first here)"});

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

  // The game loads the level for each number of layers in play, lowering a
  // start layer above the last one; it is judged as the game loads it.
  ScratchDirectory scratch;
  std::ofstream(scratch.Path() / "taso1o.dat", std::ios::binary) << EncodeLevel(level);
  std::set<std::string> said;
  const auto once = [&](Problem problem) {
    if (said.insert(problem.place + problem.what).second) problems.push_back(std::move(problem));
  };
  for (int layers = 1; layers <= FieldLayers; ++layers) {
    LoadWithGame(scratch.Path(), "taso1o.dat", layers);
    const std::string inPlay = " (" + std::to_string(layers) + (layers == 1 ? " layer)" : " layers)");
    std::map<std::size_t, std::size_t> runwayOf;  // cell: worm
    for (std::size_t p = 0; p < level.starts.size(); ++p) {
      const int player = static_cast<int>(p) + 1;
      RingCell cell{Game.Column[player][3], Game.Row[player][3], Game.Layer[player][3]};
      for (std::size_t q = 0; q < p; ++q)
        if (RingEntry(static_cast<int>(q) + 1, 3) == cell) once({Worm(p), "starts in the cell of worm " + std::to_string(q + 1) + inPlay});
      for (int step = 0; step < Runway; ++step) {
        if (step > 0) {
          const NextHead next = NextHeadCell(cell, Game.DirX[player], Game.DirY[player], cell.layer, false, layers);
          if (next.hitEdge) {
            once({Worm(p), "meets the edge within " + std::to_string(Runway) + " cells of its start" + inPlay});
            break;
          }
          cell = next.cell;
        }
        if (level.At(cell.column, cell.row, cell.layer) != EmptyCell) {
          once({Worm(p), "runs into a wall at " + Place(cell.column, cell.row, cell.layer) + " within " +
                             std::to_string(Runway) + " cells of its start" + inPlay});
          break;
        }
        const auto i = Level::Index(cell.column, cell.row, cell.layer);
        if (const auto other = runwayOf.find(i); other != runwayOf.end() && other->second != p) {
          once({Worm(p), "starts in the way of worm " + std::to_string(other->second + 1) + " at " +
                             Place(cell.column, cell.row, cell.layer) + inPlay});
          break;
        }
        runwayOf.emplace(i, p);
      }
    }

    // Two worms heading straight at each other along one row or column of
    // a layer, with nothing between them, meet head on.
    for (int p = 1; p <= PlayerSlots; ++p)
      for (int q = p + 1; q <= PlayerSlots; ++q) {
        const RingCell a = RingEntry(p, 3), b = RingEntry(q, 3);
        if (a.layer != b.layer || Game.DirX[p] != -Game.DirX[q] || Game.DirY[p] != -Game.DirY[q]) continue;
        const bool sameRow = Game.DirY[p] == 0 && a.row == b.row && (b.column - a.column) * Game.DirX[p] > 0;
        const bool sameColumn = Game.DirX[p] == 0 && a.column == b.column && (b.row - a.row) * Game.DirY[p] > 0;
        if (!sameRow && !sameColumn) continue;
        bool open = true;
        for (RingCell c = a; c != b && open;) {
          c.column += Game.DirX[p], c.row += Game.DirY[p];
          open = level.At(c.column, c.row, c.layer) == EmptyCell;
        }
        if (open)
          once({"worm " + std::to_string(q), "faces worm " + std::to_string(p) + " with nothing between them" + inPlay});
      }

    const RingCell from{Game.Column[1][3], Game.Row[1][3], Game.Layer[1][3]};
    if (level.At(from.column, from.row, from.layer) != EmptyCell) continue;
    const auto seen = Reach(level, from, layers);
    int empty = 0, reached = 0;
    for (int z = 0; z < layers; ++z)
      for (int r = 1; r <= FieldRows; ++r)
        for (int c = 1; c <= FieldColumns; ++c) {
          if (level.At(c, r, z) != EmptyCell) continue;
          ++empty;
          reached += seen[Level::Index(c, r, z)];
        }
    if (reached * 100 < empty * ReachablePercent)
      once({"", "worm 1 reaches only " + std::to_string(reached) + " of " + std::to_string(empty) + " empty cells" + inPlay +
                    ", less than " + std::to_string(ReachablePercent) + " %"});
  }
  return problems;
}
