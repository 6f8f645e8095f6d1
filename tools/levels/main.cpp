// kiemurakilpa-levels: makes level files from readable maps, shows level
// files as maps, checks levels, gives their figures and draws them.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "level_check.h"
#include "level_map.h"
#include "level_render.h"
#include "level_stats.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view Usage =
    "Usage: kiemurakilpa-levels build MAP... [-o DIR] [--strict] [--no-check]\n"
    "       kiemurakilpa-levels show FILE\n"
    "       kiemurakilpa-levels check [--strict] [--set] FILE...\n"
    "       kiemurakilpa-levels stats [--csv] FILE...\n"
    "       kiemurakilpa-levels render FILE -o PNG [--view side|top] [--layers N]\n"
    "\n"
    "  build   writes the level file of each map into DIR (default: the current\n"
    "          directory; made when missing), named after the map: taso1o.map\n"
    "          gives taso1o.dat.\n"
    "          A map whose check fails is not written, unless --no-check.\n"
    "  show    prints any level file (or map) as a map.\n"
    "  check   checks level files and maps (names ending in .map) and prints\n"
    "          each problem as FILE: PLACE: WHAT; warnings as FILE: warning: ...\n"
    "          --strict: warnings fail too. --set: the files are one set, and a\n"
    "          layer that copies a layer of another level fails.\n"
    "  stats   the figures of each level at 1 to 5 layers, its difficulty, each\n"
    "          layer's split share and layer shortcut, and the layers that copy\n"
    "          another level's. --csv: the figures only, as\n"
    "          comma-separated lines under a line of column names.\n"
    "  render  draws the field screen as the game does into a PNG file (default:\n"
    "          the side view, five layers).\n"
    "\n"
    "Exit status: 0 when every file passed, 1 when one did not, 2 for a bad\n"
    "command line.\n";

#ifndef KIEMURA_MAP_FORMAT_FROM_BINDIR
#define KIEMURA_MAP_FORMAT_FROM_BINDIR "../share/doc/kiemurakilpa/levels/README.md"
#endif

// Where the map format is told: the installed document beside the tool, or
// the sources' one for a tool run from its build.
std::string MapFormatPlace() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path doc = exe.parent_path() / KIEMURA_MAP_FORMAT_FROM_BINDIR;
    if (fs::is_regular_file(doc, ec)) return fs::weakly_canonical(doc, ec).string();
  }
  return "levels/README.md of the game's sources, installed as share/doc/kiemurakilpa/levels/README.md";
}

// Returns the exit status for a bad command line, so that callers can report and leave in one
// return statement.
int BadCommandLine(const std::string& reason) {
  std::fprintf(stderr, "kiemurakilpa-levels: %s (try --help)\n", reason.c_str());
  return 2;
}

// Prints the problems; true when one of them fails the file.
bool Report(std::FILE* to, const fs::path& file, const std::vector<Problem>& problems, bool strict) {
  bool failed = false;
  for (const auto& p : problems) {
    std::string line = file.string() + ": ";
    if (p.warning) line += "warning: ";
    if (!p.place.empty()) line += p.place + ": ";
    line += p.what + "\n";
    std::fputs(line.c_str(), to);
    // An error fails the file in any case, a warning only under strict. The loop goes on after a
    // failure so that every problem is printed.
    failed = failed || !p.warning || strict;
  }
  return failed;
}

// Shared by all commands. main sets only the options that the given command accepts; the rest keep
// these defaults. outGiven is kept apart from out because build falls back to the current
// directory while render insists on a path.
struct Options {
  fs::path out;
  bool outGiven = false, check = true, strict = false, set = false, topView = false, csv = false;
  int layers = FieldLayers;
};

// The level and the verdict of its checks, after its problems are reported.
struct Checked {
  // Empty when no level could be read. A level can be present and failed still be true.
  std::optional<Level> level;
  bool failed = false;
};
// Works in two stages: the problems of reading are reported first, then, if there is a level and
// check is set, those of its name and contents together.
Checked ReadAndCheck(std::FILE* to, const fs::path& file, const Options& options, bool check) {
  ReadResult read = ReadLevelInput(file);
  // Reading problems are reported as strict whatever the options say, so even a warning here fails
  // the file, with --no-check too.
  Checked result{read.level, Report(to, file, read.problems, true)};
  if (!read.level || !check) return result;
  auto problems = NameProblems(file, read);
  const auto level = CheckLevel(*read.level);
  problems.insert(problems.end(), level.begin(), level.end());
  // Report comes first in the condition: the other way round, a file that had already failed would
  // skip it and its problems would not be printed.
  result.failed = Report(to, file, problems, options.strict) || result.failed;
  return result;
}

int Build(const std::vector<fs::path>& maps, const Options& options) {
  const fs::path out = options.outGiven ? options.out : fs::path(".");
  std::error_code ec;
  // A missing directory is made, with its parents, as the game makes its own.
  if (!fs::is_directory(out, ec) && (fs::create_directories(out, ec), !fs::is_directory(out, ec))) {
    std::fprintf(stderr, "kiemurakilpa-levels: %s: cannot make the directory\n", out.string().c_str());
    return 1;
  }
  bool failed = false;
  for (const auto& map : maps) {
    const Checked checked = ReadAndCheck(stderr, map, options, options.check);
    if (!checked.level || checked.failed) {
      failed = true;
      continue;
    }
    const fs::path target = out / (map.stem().string() + ".dat");
    const std::string name = target.filename().string();
    const fs::path temporary = out / ("." + name + ".tmp");
    {
      std::ofstream file(temporary, std::ios::binary);
      file << EncodeLevel(*checked.level);
      if (!file.flush()) {
        std::fprintf(stderr, "kiemurakilpa-levels: %s: cannot be written\n", target.string().c_str());
        failed = true;
        continue;
      }
    }
    fs::rename(temporary, target, ec);
    if (ec) {
      std::fprintf(stderr, "kiemurakilpa-levels: %s: cannot be written\n", target.string().c_str());
      fs::remove(temporary, ec);
      failed = true;
    }
  }
  return failed ? 1 : 0;
}

// Problems go to stderr, so stdout holds the map alone and can be redirected to a file. A level
// read with problems is still shown, but the status is 1.
int Show(const fs::path& file) {
  ReadResult read = ReadLevelInput(file);
  const bool failed = Report(stderr, file, read.problems, true);
  if (!read.level) return 1;
  // A level without a name of its own is shown under its file name.
  const std::string map = ShowLevel(*read.level, read.name.empty() ? file.filename().string() : read.name);
  std::fwrite(map.data(), 1, map.size(), stdout);
  return failed ? 1 : 0;
}

// The problems are this command's result, so they go to stdout, unlike in the other commands.
int Check(const std::vector<fs::path>& files, const Options& options) {
  bool failed = false;
  std::vector<NamedLevel> levels;
  for (const auto& file : files) {
    const Checked checked = ReadAndCheck(stdout, file, options, true);
    failed = failed || checked.failed;
    // Levels that failed their checks still take part in the comparison for --set.
    if (checked.level) levels.push_back({file.filename().string(), *checked.level});
  }
  if (options.set)
    for (const auto& copy : Copies(levels)) {
      std::printf("%s\n", copy.c_str());
      // A near copy fails the set just as an exact one does.
      failed = true;
    }
  return failed ? 1 : 0;
}

// The format must take exactly one double. The text is cut at 31 characters, which leaves room for
// the closing zero.
std::string Format(const char* format, double value) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), format, value);
  return text.data();
}

// One level's figures at one number of layers, as the table rounds them.
std::vector<std::string> FigureCells(const LevelFigures& f) {
  // The order must match the column names and Widths in Stats: six figures, three paths, three
  // runways and the difficulty make 13 cells.
  std::vector<std::string> cells{std::to_string(f.layers), std::to_string(f.walledLayers), std::to_string(f.foodCells),
                                 Format("%.2f", f.openness), Format("%.2f", f.corridors), Format("%.2f", f.wallLandings)};
  for (const double path : f.meanPath) cells.push_back(Format("%.0f", path));
  for (const int runway : f.runway) cells.push_back(std::to_string(runway));
  cells.push_back(Format("%.1f", f.difficulty));
  return cells;
}

// A field of a comma-separated line, quoted when it holds a comma or a quote.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted(1, '"');
  // A quote inside the field is doubled: a"b becomes "a""b".
  for (const char c : text) quoted += c == '"' ? std::string(2, '"') : std::string(1, c);
  return quoted + '"';
}

int Stats(const std::vector<fs::path>& files, bool csv) {
  constexpr std::array<int, 13> Widths{6, 5, 5, 5, 5, 5, 5, 5, 5, 4, 4, 4, 6};
  bool failed = false;
  std::vector<NamedLevel> levels;
  if (csv)
    std::puts("file,layers,walls,food,open,corr,land,path1,path2,path3,runway1,runway2,runway3,diff,"
              "split0,split1,split2,split3,split4,short0,short1,short2,short3,short4");
  else
    std::printf("%-14s %6s %5s %5s %5s %5s %5s %17s %14s %6s\n", "level", "layers", "walls", "food", "open", "corr", "land",
                "mean paths", "runways", "diff");
  for (const auto& file : files) {
    const ReadResult read = ReadLevelInput(file);
    if (Report(stderr, file, read.problems, true) || !read.level) {
      failed = true;
      continue;
    }
    const std::string name = file.filename().string();
    levels.push_back({name, *read.level});
    // The layers' split shares and shortcuts belong to the level, not to the
    // layers in play: the comma-separated lines repeat them on every line.
    const DepthFigures depth = Depth(*read.level);
    std::vector<std::string> depthCells;
    for (const double split : depth.split) depthCells.push_back(Format("%.2f", split));
    for (const double shortcut : depth.shortcut) depthCells.push_back(Format("%.2f", shortcut));
    for (int layers = 1; layers <= FieldLayers; ++layers) {
      auto cells = FigureCells(Figures(*read.level, layers));
      if (csv) cells.insert(cells.end(), depthCells.begin(), depthCells.end());
      std::string line = csv ? CsvField(name) : name + std::string(name.size() < 14 ? 14 - name.size() : 0, ' ');
      for (std::size_t i = 0; i < cells.size(); ++i) {
        line += csv ? "," : " ";
        if (!csv && cells[i].size() < static_cast<std::size_t>(Widths[i])) line.append(static_cast<std::size_t>(Widths[i]) - cells[i].size(), ' ');
        line += cells[i];
      }
      std::puts(line.c_str());
    }
    if (!csv) {
      std::string line = std::string(15, ' ') + "split share by layer";
      for (std::size_t z = 0; z < FieldLayers; ++z) line += " " + depthCells[z];
      line += ", layer shortcut by layer";
      for (std::size_t z = 0; z < FieldLayers; ++z) line += " " + depthCells[FieldLayers + z];
      line += depth.DepthMatters() ? ": depth matters" : ": depth does not matter";
      std::puts(line.c_str());
    }
  }
  // The copies are no rows of the comma-separated table; check --set tells them.
  if (!csv)
    for (const auto& copy : Copies(levels)) std::printf("%s\n", copy.c_str());
  return failed ? 1 : 0;
}

int Render(const fs::path& file, const Options& options) {
  // Tested before the file is read, so a missing -o gives status 2, not 1.
  if (!options.outGiven) return BadCommandLine("render needs -o PNG");
  const ReadResult read = ReadLevelInput(file);
  if (Report(stderr, file, read.problems, true) || !read.level) return 1;
  if (!RenderLevel(*read.level, options.out, options.topView, options.layers)) {
    std::fprintf(stderr, "kiemurakilpa-levels: %s: cannot be written\n", options.out.string().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return BadCommandLine("a command is needed");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fwrite(Usage.data(), 1, Usage.size(), stdout);
    std::printf("The map format: %s\n", MapFormatPlace().c_str());
    return 0;
  }
  std::vector<fs::path> files;
  Options options;
  const bool builds = command == "build", renders = command == "render", checks = command == "check",
             measures = command == "stats";
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if ((builds || renders) && (a == "-o" || a == "--out")) {
      if (!hasValue) return BadCommandLine(a + (builds ? " needs a directory" : " needs a file"));
      options.out = args[++i];
      options.outGiven = true;
    } else if (builds && a == "--no-check") {
      options.check = false;
    } else if ((builds || checks) && a == "--strict") {
      options.strict = true;
    } else if (checks && a == "--set") {
      options.set = true;
    } else if (measures && a == "--csv") {
      options.csv = true;
    } else if (renders && a == "--view") {
      if (!hasValue || (args[i + 1] != "side" && args[i + 1] != "top")) return BadCommandLine("--view is side or top");
      options.topView = args[++i] == "top";
    } else if (renders && a == "--layers") {
      if (!hasValue || args[i + 1].size() != 1 || args[i + 1][0] < '1' || args[i + 1][0] > '5')
        return BadCommandLine("--layers is 1 to 5");
      options.layers = args[++i][0] - '0';
    } else if (a.starts_with("-") && a != "-") {
      return BadCommandLine("unknown option " + a);
    } else {
      files.emplace_back(a);
    }
  }
  try {
    if (builds) return files.empty() ? BadCommandLine("build needs a map") : Build(files, options);
    if (command == "show") return files.size() != 1 ? BadCommandLine("show takes one file") : Show(files[0]);
    if (checks) return files.empty() ? BadCommandLine("check needs a file") : Check(files, options);
    if (measures) return files.empty() ? BadCommandLine("stats needs a file") : Stats(files, options.csv);
    if (renders) return files.size() != 1 ? BadCommandLine("render takes one file") : Render(files[0], options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kiemurakilpa-levels: %s\n", e.what());
    return 1;
  }
  return BadCommandLine("unknown command " + command);
}
