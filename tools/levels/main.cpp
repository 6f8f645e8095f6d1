// kiemurakilpa-levels: makes level files from readable maps, shows level
// files as maps and checks levels.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "level_check.h"
#include "level_map.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view Usage =
    "Usage: kiemurakilpa-levels build MAP... [-o DIR] [--no-check]\n"
    "       kiemurakilpa-levels show FILE\n"
    "       kiemurakilpa-levels check FILE...\n"
    "\n"
    "  build   writes the level file of each map into DIR (default: the current\n"
    "          directory), named after the map: taso1o.map gives taso1o.dat.\n"
    "          A map whose check fails is not written, unless --no-check.\n"
    "  show    prints any level file (or map) as a map.\n"
    "  check   checks level files and maps (names ending in .map) and prints\n"
    "          each problem as FILE: PLACE: WHAT.\n"
    "\n"
    "Exit status: 0 when every file passed, 1 when one did not, 2 for a bad\n"
    "command line. See levels/README.md for the map format.\n";

int BadCommandLine(const std::string& reason) {
  std::fprintf(stderr, "kiemurakilpa-levels: %s (try --help)\n", reason.c_str());
  return 2;
}

void Report(std::FILE* to, const fs::path& file, const std::vector<Problem>& problems) {
  for (const auto& p : problems) {
    std::string line = file.string() + ": ";
    if (!p.place.empty()) line += p.place + ": ";
    line += p.what + "\n";
    std::fputs(line.c_str(), to);
  }
}

// The level, or nothing after its problems are reported.
std::optional<Level> Read(std::FILE* to, const fs::path& file, bool& failed) {
  ReadResult read = ReadLevelInput(file);
  Report(to, file, read.problems);
  if (!read.problems.empty()) failed = true;
  return read.level;
}

int Build(const std::vector<fs::path>& maps, const fs::path& out, bool check) {
  std::error_code ec;
  if (!fs::is_directory(out, ec)) {
    std::fprintf(stderr, "kiemurakilpa-levels: %s: no such directory\n", out.string().c_str());
    return 1;
  }
  bool failed = false;
  for (const auto& map : maps) {
    bool bad = false;
    const auto level = Read(stderr, map, bad);
    if (!level || bad) {
      failed = true;
      continue;
    }
    if (check) {
      const auto problems = CheckLevel(*level);
      Report(stderr, map, problems);
      if (!problems.empty()) {
        failed = true;
        continue;
      }
    }
    const fs::path target = out / (map.stem().string() + ".dat");
    const std::string name = target.filename().string();
    const fs::path temporary = out / ("." + name + ".tmp");
    {
      std::ofstream file(temporary, std::ios::binary);
      file << EncodeLevel(*level);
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

int Show(const fs::path& file) {
  bool failed = false;
  const auto level = Read(stderr, file, failed);
  if (!level) return 1;
  const std::string map = ShowLevel(*level, file.filename().string());
  std::fwrite(map.data(), 1, map.size(), stdout);
  return failed ? 1 : 0;
}

int Check(const std::vector<fs::path>& files) {
  bool failed = false;
  for (const auto& file : files) {
    const auto level = Read(stdout, file, failed);
    if (!level) continue;
    const auto problems = CheckLevel(*level);
    Report(stdout, file, problems);
    if (!problems.empty()) failed = true;
  }
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return BadCommandLine("a command is needed");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fwrite(Usage.data(), 1, Usage.size(), stdout);
    return 0;
  }
  std::vector<fs::path> files;
  fs::path out = ".";
  bool check = true;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (command == "build" && (args[i] == "-o" || args[i] == "--out")) {
      if (i + 1 >= args.size()) return BadCommandLine(args[i] + " needs a directory");
      out = args[++i];
    } else if (command == "build" && args[i] == "--no-check") {
      check = false;
    } else if (args[i].starts_with("-") && args[i] != "-") {
      return BadCommandLine("unknown option " + args[i]);
    } else {
      files.emplace_back(args[i]);
    }
  }
  try {
    if (command == "build") return files.empty() ? BadCommandLine("build needs a map") : Build(files, out, check);
    if (command == "show") return files.size() != 1 ? BadCommandLine("show takes one file") : Show(files[0]);
    if (command == "check") return files.empty() ? BadCommandLine("check needs a file") : Check(files);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kiemurakilpa-levels: %s\n", e.what());
    return 1;
  }
  return BadCommandLine("unknown command " + command);
}
