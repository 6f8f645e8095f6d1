// Text files in the game directory. Bytes are kept as they are; nothing is
// ever thrown at the game. A file being written reaches the disk whole, when
// it is closed, or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/game_files.h"

// Where every file is read and written (default: the current directory).
// These set the machine's files on disk; files kept elsewhere stay in use.
void SetGameDirectory(const std::filesystem::path& dir);
const std::filesystem::path& GameDirectory();
// The bundled level files (taso<N><letter>.dat): a level file not in the game
// directory is read from here. Which sets are played from here is the level
// reader's choice.
void SetBundledLevelDirectory(const std::filesystem::path& dir);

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
  bool OpenRead(std::string_view name);
  // Reads the given bytes by the same rules, as if they were a file's.
  void OpenBytes(std::string bytes);
  bool Create(std::string_view name);  // create or empty
  bool Append(std::string_view name);
  void Close();

  // Reading. A byte 26 ends the data like the end of the file.
  // A number: bytes up to 32 skipped, an optional sign, decimal digits or "$"
  // and hexadecimal digits, then the rest of the line skipped. A missing
  // number reads as 0; one that is not a number (or does not fit 32 bits)
  // reads as 0 and puts the file in its error state, after which every number
  // reads as 0 and every byte as 26.
  std::int32_t ReadNumber();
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
  void SkipLineEnd();

  Mode mode_ = Mode::Closed;
  bool failed_ = false;
  std::string data_;  // the file read, or the bytes to be written
  std::size_t pos_ = 0;
  std::string target_;  // the game file the written bytes go to on Close
};

// Opens the named file for reading and closes it again.
bool CanOpenForReading(std::string_view name);
// The bytes OpenRead would read from the named file; nothing when it cannot
// be opened.
std::optional<std::string> ReadGameFile(std::string_view name);

// The names of the regular files in the game directory and in the bundled
// level directory, in name order; none when the directory cannot be read.
std::vector<std::string> GameFileNames();
std::vector<std::string> BundledLevelFileNames();

// While set, every file of the game is read from and written to these and
// the disk is never touched; std::nullopt puts the disk back.
void KeepGameFilesInMemory(std::optional<MemoryGameFiles> files);
const MemoryGameFiles* GameFilesInMemory();  // nullptr while they are on the disk
