// The command line: its options and the help text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine/verdict.h"

struct Options {
  std::optional<std::filesystem::path> dir;
  bool desktop = false;
  bool headless = false;
  std::optional<std::filesystem::path> script;
  std::optional<std::filesystem::path> record;
  std::optional<std::filesystem::path> replay;
  std::optional<unsigned> shotsEvery;
  std::filesystem::path shotsDir;
  // A net game: host on a port, or join a host.
  std::optional<std::uint16_t> host;
  std::optional<std::string> join;
  std::uint16_t joinPort = 0;
  bool joinWebSocket = false;
  int players = 0;
  bool help = false;
  bool version = false;
};

extern const std::string_view Usage;

// Reads the options; failed, with the reason, when the command line is wrong.
Verdict ParseCommandLine(int argc, char** argv, Options& options);
