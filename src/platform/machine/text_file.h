// Text files in the game directory. Bytes are kept as they are; nothing is
// ever thrown at the game. A file being written reaches the disk whole, when
// it is closed, or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where every file is read and written (default: the current directory).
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
  std::filesystem::path target_;  // where the written bytes go on Close
};

// Opens the named file for reading and closes it again.
bool CanOpenForReading(std::string_view name);

// The file a name stands for in the game directory (or, for a level file not
// there, in the bundled level directory), matched without regard to case.
// Nothing when the name would leave the directory or no such file exists.
std::optional<std::filesystem::path> FindGameFile(std::string_view name);

// The names of the regular files in the game directory and in the bundled
// level directory, in name order; none when the directory cannot be read.
std::vector<std::string> GameFileNames();
std::vector<std::string> BundledLevelFileNames();

// Where a file of the game is kept: the game directory or the bundled levels.
enum class FilePlace { Game, Levels };

// Told of what the game does with its files, to record it: the names it
// listed, the bytes of each file it read, the files it wrote.
class FileWatcher {
 public:
  virtual ~FileWatcher() = default;
  virtual void Listed(FilePlace place, const std::vector<std::string>& names) = 0;
  virtual void Read(FilePlace place, const std::string& name, std::string_view bytes) = 0;
  virtual void Wrote(FilePlace place, const std::string& name) = 0;
};
void WatchGameFiles(FileWatcher* watcher);  // nullptr: nobody

// A game directory and bundled levels held in memory: name -> bytes; a
// name without bytes is listed but cannot be read.
struct MemoryGameFiles {
  std::map<std::string, std::optional<std::string>> game, levels;
};
// While set, every file of the game is read from and written to these and
// the disk is never touched; nothing puts the disk back.
void KeepGameFilesInMemory(std::optional<MemoryGameFiles> files);
const MemoryGameFiles* GameFilesInMemory();  // nullptr while they are on the disk

// Writes bytes to a file anywhere, through a temporary file renamed over
// it, so it holds its old bytes or all the new ones; false on failure.
bool WriteWholeFile(const std::filesystem::path& file, std::string_view bytes);
