// The 80 x 25 colour text screen: kept as a buffer of cells and, when the
// program runs in a terminal, mirrored there with ANSI sequences.
#include "platform/machine/text_screen.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/machine/backend.h"
#include "platform/machine/cp437.h"
#include "platform/machine/machine.h"

namespace {

constexpr int Columns = TextScreenState::Columns, Rows = TextScreenState::Rows;
using Cell = TextScreenState::Cell;

TextScreenState& Screen() { return TheMachine().text; }

// The PC's colour numbers in the order of the ANSI ones.
constexpr std::array<int, 8> AnsiColour{0, 4, 2, 6, 1, 5, 3, 7};

void Emit(const std::string& s) {
  if (Screen().terminal) std::fwrite(s.data(), 1, s.size(), stdout);
}

void EmitColours() {
  const TextScreenState& screen = Screen();
  const int fg = screen.foreground;
  const int ansiFg = (fg >= 8 ? 90 : 30) + AnsiColour[static_cast<std::size_t>(fg & 7)];
  Emit("\x1b[0;" + std::to_string(ansiFg) + ";" + std::to_string(40 + AnsiColour[static_cast<std::size_t>(screen.background)]) + "m");
}

void EmitCursor() {
  const TextScreenState& screen = Screen();
  Emit("\x1b[" + std::to_string(screen.row) + ";" + std::to_string(screen.column) + "H");
}

void NewLine() {
  TextScreenState& screen = Screen();
  screen.column = 1;
  if (screen.row < Rows) {
    ++screen.row;
    return;
  }
  // The bottom line moves the screen up by one.
  std::rotate(screen.cells.begin(), screen.cells.begin() + 1, screen.cells.end());
  screen.cells.back().fill(Cell{' ', static_cast<std::uint8_t>(screen.background << 4 | screen.foreground)});
  Emit("\n");
}

}  // namespace

void SetTextScreenToTerminal(bool on) { Screen().terminal = on; }
bool TextModeEntered() { return Screen().used; }

void TextMode() {
  TextScreenState& screen = Screen();
  const bool terminal = screen.terminal;
  screen = TextScreenState{};
  screen.terminal = terminal;
  screen.used = true;
  Emit("\x1b[0m\x1b[2J\x1b[H");
}

void TextColor(int colour) {
  Screen().foreground = colour & 15;  // the blink bit is dropped
  EmitColours();
}

void TextBackground(int colour) {
  Screen().background = colour & 7;
  EmitColours();
}

void GotoXY(int column, int row) {
  // A place off the screen leaves the cursor where it is.
  if (column < 1 || column > Columns || row < 1 || row > Rows) return;
  TextScreenState& screen = Screen();
  screen.column = column;
  screen.row = row;
  EmitCursor();
}

void WriteText(std::string_view text) {
  TextScreenState& screen = Screen();
  for (const char b : text) {
    if (b == '\r') {
      screen.column = 1;
      EmitCursor();
      continue;
    }
    if (b == '\n') {
      NewLine();
      EmitCursor();
      continue;
    }
    auto& cell = screen.cells[static_cast<std::size_t>(screen.row - 1)][static_cast<std::size_t>(screen.column - 1)];
    cell.byte = b;
    cell.attribute = static_cast<std::uint8_t>(screen.background << 4 | screen.foreground);
    Emit(Utf8FromCp437(std::string_view(&b, 1)));
    if (++screen.column > Columns) {
      NewLine();
      EmitCursor();
    }
  }
  if (screen.terminal) std::fflush(stdout);
}

std::string TextScreenDump() {
  std::string out;
  for (const auto& line : Screen().cells) {
    std::string bytes;
    for (const auto& cell : line) bytes += cell.byte;
    bytes.erase(bytes.find_last_not_of(' ') + 1);
    out += Utf8FromCp437(bytes);
    out += '\n';
  }
  return out;
}
