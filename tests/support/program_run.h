// Runs the built program headless in a game directory on a key script whose
// commands are given at absolute times of the virtual clock.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/game_files.h"

class TimedScript {
 public:
  // Commands at one time keep the order they were added in.
  TimedScript& At(int time, const std::string& command) {
    events_.emplace_back(time, command);
    return *this;
  }
  std::string Text() const {
    auto events = events_;
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string script;
    int now = 0;
    for (const auto& [time, command] : events) {
      if (time > now) script += "wait " + std::to_string(time - now) + "\n";
      now = std::max(now, time);
      script += command + "\n";
    }
    return script;
  }

 private:
  std::vector<std::pair<int, std::string>> events_;
};

// The exit status of the program run on the script (3: the script ran out).
inline int RunProgram(const TempGameDir& dir, const TimedScript& script) {
  dir.Write("s.txt", script.Text());
  const std::string command = "cd '" + dir.Path().string() + "' && '" KIEMURA_BINARY_DIR
                              "/kiemurakilpa' --dir . --script s.txt >/dev/null 2>&1 </dev/null";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The built program, with its bundled levels, copied where any user can run
// it: a test that runs the game as the user nobody cannot rely on the
// checkout being within its reach (under a home directory of mode 0700, say).
// Made once per test program and removed when it ends.
inline const std::string& ProgramAnyoneCanRun() {
  namespace fs = std::filesystem;
  static const struct Copy {
    fs::path dir;
    std::string program;
    Copy() : dir(fs::temp_directory_path() / ("kiemura-program-" + std::to_string(::getpid()))) {
      const fs::path built = KIEMURA_BINARY_DIR;
      std::error_code ec;
      fs::remove_all(dir, ec);
      fs::create_directories(dir);
      fs::copy_file(built / "kiemurakilpa", dir / "kiemurakilpa");
      if (fs::is_directory(built / "levels", ec)) fs::copy(built / "levels", dir / "levels", fs::copy_options::recursive);
      constexpr auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec;
      fs::permissions(dir, open);
      fs::permissions(dir / "kiemurakilpa", open);
      program = (dir / "kiemurakilpa").string();
    }
    ~Copy() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } copy;
  return copy.program;
}
