// Replays: a key script with the random seed and the game's files in it, read
// as untrusted input, and played in game files of its own held in memory, so
// it never reads or changes the player's files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/machine/key_script.h"

// The largest replay read: far above a real one (a few embedded files of a
// megabyte at most, escaped), so a huge or sparse file is refused unread.
inline constexpr std::size_t ReplayReadCap = std::size_t{64} << 20;

// The longest wait a replay may give: a day of game time.
inline constexpr std::uint32_t LongestWait = 24 * 60 * 60 * 1000;

// The most shots a replay may give of its own.
inline constexpr std::uint32_t MostReplayShots = 1000;

struct ReplayRead {
  KeyScript script;
  Verdict verdict;  // well when whole, otherwise one line
};

// A key script taken whole; a script may carry a replay's commands too (a
// seed, say): both tables of commands.
KeyScript ParseKeyScript(std::string_view text);

// A replay's text taken as a whole: a damaged one (an embedded file garbled,
// the end line missing) gives the reason. Its shots are plain names of PNG
// files, a thousand at most, and its waits a day at most.
ReplayRead ParseReplay(std::string_view text);

// A script or replay file's text: only a regular file of at most `cap` bytes
// is read; otherwise the one-line reason.
struct ScriptFile {
  std::string text;
  Verdict verdict;
};
ScriptFile ReadScriptFile(const std::filesystem::path& file, std::size_t cap = ReplayReadCap);

// A shot name a replay may give: a plain file name of printable ASCII, no
// "/", ending in ".png" (in any case).
bool ReplayShotName(std::string_view name);

// The replay's own commands (seed, listed, file, data, last, end), and what
// ends an embedded file once its data lines are over.
CommandTable ReplayCommands();
Verdict CloseEmbeddedFile(ScriptReading& reading);

// A replay's lines for what it holds.
std::string ListedFileLine(FilePlace place, std::string_view name);
std::string EmbeddedFileLines(FilePlace place, std::string_view name, std::string_view bytes);

// From now on the game's files are the replay's, in memory; they are moved
// out of the replay, which is left with its keys.
void UseReplayFiles(KeyScript& replay);
