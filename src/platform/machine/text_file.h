// Text files in the game directory. Bytes are kept as they are; nothing is
// ever thrown at the game. A file being written reaches the disk whole, when
// it is closed (or, while another program holds the game directory's lock,
// with a later write), or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/game_files.h"
#include "platform/machine/verdict.h"

// Where every file is read and written (default: the current directory).
// These set the machine's files on disk; files kept elsewhere stay in use.
void SetGameDirectory(const std::filesystem::path& dir, OtherGames others = OtherGames::MayShareIt);
const std::filesystem::path& GameDirectory();
// The bundled level files: a level file not in the game directory is read
// from here when the reader asks for it (LookIn::AlsoBundledLevels). Which
// names are levels, and which sets are played from here, is the level
// reader's business.
void SetBundledLevelDirectory(const std::filesystem::path& dir);
// Removes what writes killed half-way left in the game directory on disk.
void RemoveLeftoverTemporaryFiles();
// The quit: writes what was kept while another program held the game
// directory (see DiskFiles).
void WriteKeptFiles();

// A plain file name: nothing that could reach outside the directory.
bool PlainFileName(std::string_view name);
// Which names are the game's own files (its settings, saves, scores and
// levels): the game says so at its start, so that its naming is written in
// the game alone. Until then no name is; nullptr: none again.
using OwnFileTest = bool (*)(std::string_view name);
void SetOwnFileNames(OwnFileTest test);
bool IsOwnFileName(std::string_view name);

// Where a file read by name is looked for.
enum class LookIn { GameDirectory, AlsoBundledLevels };

class TextFile {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();  // closes

  // Names are matched without regard to case. Each returns false (and sets
  // the error state) when the file cannot be opened. Only plain files are
  // opened, and read up to their first megabyte: a longer file reads as that
  // much, and is not appended to.
  bool OpenRead(std::string_view name, LookIn where = LookIn::GameDirectory);
  // Reads the given bytes by the same rules, as if they were a file's.
  void OpenBytes(std::string bytes);
  bool Create(std::string_view name);  // create or empty
  bool Append(std::string_view name);
  // Failed when bytes to be written did not reach the file (and are not kept
  // to be written once another game lets go of the directory); the failure
  // is said once on stderr.
  Verdict Close();

  // Reading. A byte 26 ends the data like the end of the file.
  // A number: bytes up to 32 skipped, an optional sign, decimal digits or "$"
  // and hexadecimal digits, then the rest of the line skipped. A missing
  // number reads as 0; one that is not a number (or does not fit 32 bits)
  // reads as 0 and puts the file in its error state, after which every number
  // reads as 0 and every byte as 26.
  std::int32_t ReadNumber();
  // A number by the same rule, but nothing when the data has ended or the
  // run is not a number, and no error state: each line stands alone.
  std::optional<std::int32_t> ReadNumberOrNothing();
  // The next byte (26 at the end); the rest of the line is not skipped.
  std::uint8_t ReadByte();
  // The rest of the current line without its line end, which is consumed.
  std::string ReadLine();
  void SkipLine();
  bool AtEnd() const;
  bool Failed() const;

  // Writing.
  void Write(std::string_view bytes);
  void WriteNumber(std::int32_t value);  // decimal, "-" when negative
  void WriteLineEnd();                   // CR LF

 private:
  enum class Mode { Closed, Reading, Writing };
  bool StartWriting(std::string_view name, bool keepContents);
  // The next run of the number rule: nothing at the end of the data; an
  // empty optional inside when the run is not a number.
  std::optional<std::optional<std::int32_t>> NextRun();
  void SkipLineEnd();

  Mode mode_ = Mode::Closed;
  bool failed_ = false;
  std::string data_;  // the file read, or the bytes to be written
  std::size_t pos_ = 0;
  std::string target_;  // the game file the written bytes go to on Close
};

// Opens the named file for reading and closes it again.
bool CanOpenForReading(std::string_view name, LookIn where = LookIn::GameDirectory);
// The bytes OpenRead would read from the named file; nothing when it cannot
// be opened.
std::optional<std::string> ReadGameFile(std::string_view name, LookIn where = LookIn::GameDirectory);

// The named game file exists but cannot be read (any error but "no such
// file"). Such a file, once met, is never written over while the game
// directory is in use: Create and Append refuse it.
bool CannotBeRead(std::string_view name);

// While it lives, the game directory is held for this game: another game's
// update of the same directory waits (a few seconds at most; see DiskFiles).
// Taken around the re-read, merge and rewrite of a file that games in one
// directory share.
class SharedFileUpdate {
 public:
  SharedFileUpdate();
  SharedFileUpdate(const SharedFileUpdate&) = delete;
  SharedFileUpdate& operator=(const SharedFileUpdate&) = delete;

 private:
  std::unique_ptr<GameDirectoryLock> lock_;
};

// The names of the regular files in the game directory and in the bundled
// level directory, in name order; none when the directory cannot be read.
std::vector<std::string> GameFileNames();
std::vector<std::string> BundledLevelFileNames();

// While set, every file of the game is read from and written to these and
// the disk is never touched; std::nullopt puts the disk back.
void KeepGameFilesInMemory(std::optional<MemoryGameFiles> files);
const MemoryGameFiles* GameFilesInMemory();  // nullptr while they are on the disk
