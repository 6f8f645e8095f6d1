#include "results/high_scores.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/worm_ring.h"
#include "platform/machine/graphics.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/program.h"
#include "platform/machine/text_file.h"
#include "playfield/bevel_box.h"
#include "playfield/level_files.h"
#include "results/name_typing.h"

OneBased<HighScoreEntry, HighScoreEntries> HighScoreTable{};

namespace {

constexpr char EndOfData = 26;
constexpr int NameX = 150;
constexpr int NameColour = 8, ScoreColour = 3, TypedColour = 14, TitleColour = 0;
// A name takes another character only while it is narrower than this.
constexpr int NameWidthLimit = 323;
// The cursor mark after a name being typed.
constexpr char CursorMark = '\xFE';
// The rows of pixels our triplex glyphs at size 4 reach around a text placed
// at y: accents rise to y - 5, descenders reach y + 32. The wipe of a name
// being typed runs from the top of that reach down to y + 38.
constexpr int NameWipeTop = -5, NameWipeBottom = 38;
constexpr int NameWipeRight = 500;

int RowY(int position) { return 30 * position + 100; }

// A decimal integer with leading blanks; anything else is 0.
std::int64_t DecimalValue(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > 18) return 0;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

std::string ReadAllBytes(std::string_view name) {
  TextFile file;
  std::string bytes;
  if (!file.OpenRead(name)) return bytes;
  while (!file.AtEnd()) bytes += static_cast<char>(file.ReadByte());
  return bytes;
}

void AddEntry(std::string& text, std::string_view name, std::int32_t score) {
  text += name;
  text += "\r\n";
  text += std::to_string(score);
  text += "\r\n";
}

// The default table's entries from the top: 1000 - i for i = 1..19, each
// under both names in turn.
template <typename Take>
void ForEachDefaultEntry(Take take) {
  for (int i = 1; i <= 19; ++i) {
    for (const auto name : DefaultHighScoreNames) take(name, 1000 - i);
  }
}

void WriteDefaultTable() {
  std::string text;
  ForEachDefaultEntry([&text](std::string_view name, std::int32_t score) { AddEntry(text, name, score); });
  WriteWithChecksum(HighScoreFile, text);
}

// The ten entries of the file; false when it cannot be opened.
bool ReadTable() {
  TextFile file;
  if (!file.OpenRead(HighScoreFile)) return false;
  for (auto& entry : HighScoreTable) {
    entry.Name = file.ReadLine();  // the first 40 characters
    entry.Score = file.ReadNumber();
  }
  return true;
}

// The table as the file holds it; the default table when the file is missing
// or damaged (the file is then written anew with it) or cannot be read.
void LoadTable() {
  if (!FileExists(HighScoreFile) || !ChecksumValid(HighScoreFile)) WriteDefaultTable();
  if (ReadTable()) return;
  int position = 1;
  ForEachDefaultEntry([&position](std::string_view name, std::int32_t score) {
    if (position <= HighScoreEntries) HighScoreTable[position++] = {ShortText<HighScoreNameLength>(name), score};
  });
}

void WriteTable() {
  std::string text;
  for (const auto& entry : HighScoreTable) AddEntry(text, entry.Name, entry.Score);
  WriteWithChecksum(HighScoreFile, text);
}

// The first position whose score is lower than this one; 0 when none is.
int PositionFor(std::int32_t score) {
  int position = 1;
  while (position <= HighScoreEntries && HighScoreTable[position].Score >= score) ++position;
  return position > HighScoreEntries ? 0 : position;
}

// The entry at the position, the ones from there moved a place down (the
// last drops out).
void InsertAt(int position, const HighScoreEntry& entry) {
  for (int k = HighScoreEntries; k > position; --k) HighScoreTable[k] = HighScoreTable[k - 1];
  HighScoreTable[position] = entry;
}

// The table written back with this game's new entries inserted, by the same
// rule, into the table as the file holds it now: another game in the same
// directory may have written its own entries since this one read it. A file
// that cannot be read is left as it is.
void MergeAndWriteTable(const std::vector<HighScoreEntry>& added) {
  const SharedFileUpdate update;
  if (CannotBeRead(HighScoreFile)) return;
  if (FileExists(HighScoreFile) && ChecksumValid(HighScoreFile) && ReadTable()) {
    for (const HighScoreEntry& entry : added)
      if (const int position = PositionFor(entry.Score)) InsertAt(position, entry);
  }
  WriteTable();
}

void DrawRow(int position) {
  const int y = RowY(position);
  const auto& entry = HighScoreTable[position];
  SetColor(NameColour);
  OutTextXY(NameX, y, entry.Name);
  SetColor(ScoreColour);
  const std::string score = std::to_string(entry.Score);
  OutTextXY(700 - 20 * static_cast<int>(score.size()), y, score);
  OutTextXY(position == 10 ? 85 : 105, y, std::to_string(position) + ".");
}

// The name of the row being typed, cursor mark included. The wipe clears
// every pixel row the glyphs of this row can reach and, to the right, all that
// the text drawn before covered; the rows above and below, and this row's
// score, are drawn again, so whatever of theirs lay in the wiped band comes
// back. drawnWidth is the width of the text last drawn in the row.
void RepaintTypedName(int position, int& drawnWidth) {
  const int y = RowY(position);
  const int right = std::max(NameWipeRight, NameX + drawnWidth);
  SetColor(BevelFillColour);
  for (int v = y + NameWipeTop; v <= y + NameWipeBottom; ++v) Line(NameX, v, right, v);
  if (position > 1) DrawRow(position - 1);
  if (position < HighScoreEntries) DrawRow(position + 1);
  DrawRow(position);
  const std::string shown = std::string(HighScoreTable[position].Name) + CursorMark;
  SetColor(TypedColour);
  OutTextXY(NameX, y, shown);
  drawnWidth = TextWidth(shown) + 1;
}

std::string DefaultName(int player) { return "Player" + std::to_string(player); }

void EnterName(int position, int player) {
  DrawTopTen();
  std::string name = DefaultName(player);
  int drawnWidth = TextWidth(HighScoreTable[position].Name) + 1;  // the moved entry's name
  HighScoreTable[position].Name = name;
  RepaintTypedName(position, drawnWidth);
  for (;;) {
    const std::uint8_t key = ReadKey();
    if (key == Key::Enter) break;
    // The last character taken may carry the name past the width limit.
    TypeIntoName(name, key, name.size() < HighScoreNameLength && TextWidth(name) < NameWidthLimit);
    HighScoreTable[position].Name = name;
    RepaintTypedName(position, drawnWidth);
  }
}

}  // namespace

std::int32_t ByteSum(std::string_view bytes) {
  std::uint32_t sum = 0;
  for (const char c : bytes) {
    if (c == EndOfData) break;
    sum += static_cast<unsigned char>(c);
  }
  return static_cast<std::int32_t>(sum);
}

bool ChecksumValid(std::string_view name) {
  std::string last;
  {
    TextFile file;
    if (!file.OpenRead(name)) return false;
    while (!file.AtEnd()) last = file.ReadLine();
  }
  const std::int64_t stored = DecimalValue(last);
  std::int64_t sum = 0;
  for (const char c : ReadAllBytes(name)) {
    sum += static_cast<unsigned char>(c);
    if (sum == stored) return true;
  }
  return false;
}

bool WriteWithChecksum(std::string_view name, std::string_view body) {
  TextFile file;
  if (!file.Create(name)) return false;
  file.Write(body);
  file.WriteNumber(ByteSum(body));
  return file.Close();
}

void DrawTopTen() {
  SetTextStyle(TriplexFont, HorizDir, 4);
  DrawBevelBox(50, 70, 750, 460);
  SetColor(TitleColour);
  OutTextXY(330, 90, "TOP TEN");
  for (int position = 1; position <= HighScoreEntries; ++position) DrawRow(position);
}

namespace {

// A player's score put in the table at its place, with the default name;
// the place, or 0 when the score does not reach the table.
int PlaceWithDefaultName(int player) {
  const int position = PositionFor(Game.Score[player]);
  if (position != 0) InsertAt(position, {ShortText<HighScoreNameLength>(DefaultName(player)), Game.Score[player]});
  return position;
}

// The name entry under way, for a quit that comes in the middle of it.
struct NameEntry {
  int player = 0, position = 0;  // whose name is being typed, and where
  std::vector<HighScoreEntry> added;
};
NameEntry entry;

// A quit while a name is typed (the window closed, a signal) keeps every
// qualifying score: the name typed so far, the default names after it.
void KeepEntriesOnQuit() {
  entry.added.push_back(HighScoreTable[entry.position]);
  for (int player = entry.player + 1; player <= PlayersInPlay(); ++player)
    if (const int position = PlaceWithDefaultName(player)) entry.added.push_back(HighScoreTable[position]);
  MergeAndWriteTable(entry.added);
}

}  // namespace

void ShowHighScores() {
  LoadTable();

  entry = NameEntry{};
  struct QuitKeepsEntries {
    QuitKeepsEntries() { SetBeforeQuit(KeepEntriesOnQuit); }
    ~QuitKeepsEntries() { SetBeforeQuit(nullptr); }
  };
  {
    const QuitKeepsEntries keeps;
    for (int player = 1; player <= PlayersInPlay(); ++player) {
      const int position = PlaceWithDefaultName(player);
      if (position == 0) continue;
      entry.player = player;
      entry.position = position;
      EnterName(position, player);
      entry.added.push_back(HighScoreTable[position]);
    }
  }

  MergeAndWriteTable(entry.added);
  DrawTopTen();
  ReadKey();
}
