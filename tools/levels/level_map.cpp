#include "level_map.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>

namespace {

constexpr int LayerCells = FieldColumns * FieldRows;
constexpr char32_t Empty = U'.';

// The words are views into the line, so they hold only as long as its text does. A run of blanks
// or tabs counts as one gap: "wall  #  7" gives three words.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Blanks at the end of the line leave an empty word here, which is dropped; a blank line thus
    // gives no words at all.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The whole word must be a decimal number that fits an int: "12x", an empty word and a number too
// large all give nothing.
std::optional<int> Integer(std::string_view word) {
  int value = 0;
  // std::from_chars takes a minus sign but no plus, so the plus of a step such as "+1" comes off
  // first.
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// The characters of a row, one UTF-8 sequence each; nothing when the row is
// not UTF-8, with the column of the first bad byte.
std::optional<std::vector<char32_t>> Characters(std::string_view row, int& badColumn) {
  // The payload bits of a lead byte, picked by how many bytes follow it: 7 bits for none, then 5,
  // 4 and 3.
  static constexpr std::array<unsigned char, 4> leadBits{0x7F, 0x1F, 0x0F, 0x07};
  std::vector<char32_t> chars;
  std::size_t i = 0;
  while (i < row.size()) {
    // Set before each character is decoded, so that a failure leaves the 1-based column of the bad
    // one: after two good characters it is 3. It counts characters, not bytes.
    badColumn = static_cast<int>(chars.size()) + 1;
    const auto lead = static_cast<unsigned char>(row[i]);
    const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    // Refuses a stray continuation byte as a lead, and a sequence the row ends in the middle of;
    // without the length test the loop below would read past the row.
    if (extra < 0 || row.size() - i <= static_cast<std::size_t>(extra)) return std::nullopt;
    char32_t c = lead & leadBits[static_cast<std::size_t>(extra)];
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(row[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      // Each continuation byte adds six bits. For the bytes C3 A9 the lead gives 3, and (3 << 6) |
      // 0x29 is 0xE9.
      c = (c << 6) | (next & 0x3F);
    }
    // Control characters are refused as not being text. A tab gets through here, but it can never
    // be in the legend, because the words of a wall line are split at tabs.
    if (c < 32 && c != U'\t') return std::nullopt;
    chars.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return chars;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The lines are views into the text, which must outlive them. A line break at the very end adds no
// empty line, and a "\r" before the break is cut, so both kinds of line ending read alike.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A line between a layer's rows that is no row: blank, or "#" alone or
// followed by a blank.
bool IsComment(std::string_view line) {
  line = TrimRight(line);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  // A "#" with another character right after it is not taken for a comment, since "#" may be a
  // wall character and such a line may be a row.
  return line.empty() || line == "#" || line.starts_with("# ") || line.starts_with("#\t");
}

// A row's 69 characters: what follows them, from a "#" on after blanks, is a
// comment.
std::string_view RowText(std::string_view line) {
  line = TrimRight(line);
  std::size_t bytes = 0;
  for (int chars = 0; chars < FieldColumns && bytes < line.size(); ++chars) {
    // Steps over one whole character: its first byte, then every continuation byte (10xxxxxx).
    // Counting bytes instead would cut a row of non-ASCII walls too early.
    ++bytes;
    while (bytes < line.size() && (static_cast<unsigned char>(line[bytes]) & 0xC0) == 0x80) ++bytes;
  }
  std::string_view rest = line.substr(bytes);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  // When something other than a comment follows the 69 characters, the whole line is returned, so
  // that the caller counts too many characters and reports it rather than dropping the rest
  // unseen.
  return rest.starts_with("#") ? TrimRight(line.substr(0, bytes)) : line;
}

// A line that reads as a row: 69 characters of the map, comment aside.
bool IsRow(std::string_view line, const std::map<char32_t, std::uint8_t>& legend) {
  // The legend is the one built so far, so a line whose characters get their wall lines further
  // down is no row yet. The bad column is not needed here.
  int bad = 0;
  const auto chars = Characters(RowText(line), bad);
  return chars && chars->size() == FieldColumns &&
         std::all_of(chars->begin(), chars->end(), [&](char32_t c) { return legend.contains(c); });
}

}  // namespace

ParsedMap ParseMap(std::string_view text) {
  ParsedMap result;
  // Each fault is noted and the reading goes on with the next line, so that
  // one run tells them all, up to MostMapErrors.
  const auto note = [&](int line, int column, std::string what) {
    if (result.errors.size() < MostMapErrors) {
      result.errors.push_back({line, column, std::move(what)});
    } else if (result.errors.size() == MostMapErrors) {
      result.errors.push_back({0, 0, "more errors after these " + std::to_string(MostMapErrors) + " are not told"});
    }
  };
  const auto fail = [&](int line, int column, std::string what) {
    note(line, column, std::move(what));
    return result;
  };
  if (text.size() > MaxInputBytes) return fail(0, 0, "the map is too large (" + std::to_string(text.size()) + " bytes)");
  if (text.find('\0') != std::string_view::npos) return fail(0, 0, "a binary file, not a map");

  std::map<char32_t, std::uint8_t> legend{{Empty, EmptyCell}};
  std::array<std::optional<std::array<std::uint8_t, LayerCells>>, FieldLayers> layers;
  Level level;
  int starts = 0;
  const auto lines = Lines(text);
  if (!lines.empty() && lines[0].starts_with("# ")) result.name = std::string(TrimRight(lines[0].substr(2)));
  std::size_t lastRowLine = std::string_view::npos - 1;  // the last row of the latest layer
  // Past the rows that follow line i: one fault told for the lot of them.
  const auto skipRows = [&](std::size_t& i) {
    while (i + 1 < lines.size() && IsRow(lines[i + 1], legend)) ++i;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int lineNo = static_cast<int>(i) + 1;
    const auto words = Words(lines[i]);
    if (words.empty()) continue;
    // A comment, unless it is a row of a layer of "#" walls that came one
    // line too many.
    if (words[0].front() == '#' && !(lastRowLine + 1 == i && IsRow(lines[i], legend))) continue;
    const std::string_view keyword = words[0];
    if (keyword == "wall") {
      int bad = 0;
      const auto chars = words.size() == 3 ? Characters(words[1], bad) : std::nullopt;
      const int colour = words.size() == 3 ? Integer(words[2]).value_or(0) : 0;
      if (!chars || chars->size() != 1) {
        note(lineNo, 0, "a wall line is: wall CHARACTER COLOUR");
      } else if (colour < 1 || colour > 255) {
        note(lineNo, 0, "a wall colour is a palette index 1..255");
      } else if ((*chars)[0] == Empty) {
        note(lineNo, 0, "\".\" is the empty cell");
      } else if (legend.contains((*chars)[0])) {
        note(lineNo, 0, "the character " + std::string(words[1]) + " has a wall line already");
      } else {
        legend[(*chars)[0]] = static_cast<std::uint8_t>(colour);
      }
    } else if (keyword == "start") {
      // A faulty start line still counts as one of the three.
      if (starts == PlayerSlots) {
        note(lineNo, 0, "more than three start lines");
        continue;
      }
      const int worm = starts++;
      if (words.size() != 6) {
        note(lineNo, 0, "a start line is: start COLUMN ROW LAYER STEPX STEPY");
        continue;
      }
      std::array<int, 5> v{};
      bool numbers = true;
      for (std::size_t k = 0; k < 5 && numbers; ++k) {
        const auto n = Integer(words[k + 1]);
        numbers = n && *n >= -32768 && *n <= 32767;
        if (numbers) v[k] = *n;
        else note(lineNo, 0, "\"" + std::string(words[k + 1]) + "\" is not a number");
      }
      if (numbers) level.starts[static_cast<std::size_t>(worm)] = {v[0], v[1], v[2], v[3], v[4]};
    } else if (keyword == "layer") {
      const auto z = words.size() >= 2 ? Integer(words[1]) : std::nullopt;
      const bool numbered = z && *z >= 0 && *z < FieldLayers;
      // A faulty layer line's rows are still read (into a layer of no use),
      // so they are not told as rows outside a layer.
      std::optional<std::array<std::uint8_t, LayerCells>> unused;
      auto& layer = numbered ? layers[static_cast<std::size_t>(*z)] : unused;
      if (!numbered) note(lineNo, 0, "a layer is numbered 0..4");
      else if (layer) note(lineNo, 0, "layer " + std::to_string(*z) + " is given twice");
      const bool usable = numbered && !layer;
      auto& target = usable ? layer : unused;
      if (words.size() == 4 && words[2] == "as") {
        const auto from = Integer(words[3]);
        if (!from || *from < 0 || *from >= FieldLayers || !layers[static_cast<std::size_t>(*from)])
          note(lineNo, 0, "layer " + std::string(words[3]) + " is not given before this line");
        else if (usable)
          target = layers[static_cast<std::size_t>(*from)];
      } else if (words.size() == 4 && words[2] == "fill") {
        const auto colour = Integer(words[3]);
        if (!colour || *colour < 0 || *colour > 255) {
          note(lineNo, 0, "a fill colour is a palette index 0..255");
        } else if (usable) {
          target.emplace();
          target->fill(static_cast<std::uint8_t>(*colour));
        }
      } else if (words.size() == 2) {
        std::array<std::uint8_t, LayerCells> cells{};
        std::size_t rowLine = i;
        bool whole = true;
        for (int r = 0; r < FieldRows; ++r) {
          // Blank lines and comment lines between the rows are skipped.
          do ++rowLine;
          while (rowLine < lines.size() && IsComment(lines[rowLine]));
          if (rowLine >= lines.size())
            return fail(static_cast<int>(lines.size()) + 1, 0,
                        "the map ends after " + std::to_string(r) + " of the layer's 16 rows");
          const int rowNo = static_cast<int>(rowLine) + 1;
          int bad = 0;
          const auto chars = Characters(RowText(lines[rowLine]), bad);
          if (!chars) {
            note(rowNo, bad, "a byte that is not text");
            whole = false;
            continue;
          }
          if (chars->size() != FieldColumns) {
            note(rowNo, 0, "the row has " + std::to_string(chars->size()) + " characters, not 69");
            whole = false;
            continue;
          }
          for (int c = 0; c < FieldColumns; ++c) {
            const auto found = legend.find((*chars)[static_cast<std::size_t>(c)]);
            if (found == legend.end()) {
              std::string ch;
              AppendUtf8(ch, (*chars)[static_cast<std::size_t>(c)]);
              note(rowNo, c + 1, "the character \"" + ch + "\" has no wall line");
              whole = false;
              break;
            }
            cells[static_cast<std::size_t>(r * FieldColumns + c)] = found->second;
          }
        }
        if (usable && whole) target = cells;
        i = rowLine;
        lastRowLine = rowLine;
      } else {
        note(lineNo, 0, "a layer line is: layer N, layer N as M or layer N fill COLOUR");
      }
    } else if (lastRowLine + 1 == i && IsRow(lines[i], legend)) {
      note(lineNo, 0, "the layer has more than 16 rows");
      skipRows(i);
    } else if (IsRow(lines[i], legend)) {
      note(lineNo, 0, "a row outside a layer: a layer begins with a line \"layer N\"");
      skipRows(i);
    } else {
      note(lineNo, 1, "unknown line \"" + std::string(keyword) + "\"");
    }
  }
  if (starts != PlayerSlots) note(0, 0, "three start lines needed, " + std::to_string(starts) + " given");
  if (!result.errors.empty()) return result;
  for (std::size_t z = 0; z < layers.size(); ++z)
    if (layers[z]) std::copy(layers[z]->begin(), layers[z]->end(), level.cells.begin() + static_cast<std::ptrdiff_t>(z * LayerCells));
  result.level = level;
  return result;
}

std::string ShowLevel(const Level& level, std::string_view title) {
  // The characters walls are shown in, in order of their colour's first use.
  static constexpr std::u32string_view Marks =
      U"#=%+*@&$oxXO0123456789ABCDEFGHIJKLMNPQRSTUVWYZabcdefghijklmnpqrstuvwyz!?<>^~:;|/-_()[]{}'\",`\\";
  // The map finds a colour's character, while the order vector keeps first use, which the map,
  // sorted by colour, would lose.
  std::map<std::uint8_t, char32_t> mark;
  std::vector<std::uint8_t> order;
  for (const auto v : level.cells)
    if (v != EmptyCell && !mark.contains(v)) {
      const std::size_t n = mark.size();
      // Marks holds 93 different characters, without the "." of the empty cell. The 94th colour
      // gets 0xC0 and later ones the characters after it, so no two colours share a mark, which
      // ParseMap would refuse.
      mark[v] = n < Marks.size() ? Marks[n] : static_cast<char32_t>(0xC0 + (n - Marks.size()));
      order.push_back(v);
    }
  std::string out = "# " + std::string(title) + "\n";
  for (const auto v : order) {
    out += "wall ";
    AppendUtf8(out, mark[v]);
    out += ' ';
    out += std::to_string(v) + "\n";
  }
  for (const auto& s : level.starts)
    out += "start " + std::to_string(s.column) + " " + std::to_string(s.row) + " " + std::to_string(s.layer) + " " +
           std::to_string(s.stepX) + " " + std::to_string(s.stepY) + "\n";
  const auto layerBegin = [&](int z) { return level.cells.begin() + z * LayerCells; };
  for (int z = 0; z < FieldLayers; ++z) {
    const auto begin = layerBegin(z), end = begin + LayerCells;
    // An empty layer is left out of the map.
    if (std::all_of(begin, end, [](std::uint8_t v) { return v == EmptyCell; })) continue;
    int same = -1;
    // The earliest equal layer is never an empty one, as this layer is not, so it has been written
    // above and "as" can name it.
    for (int earlier = 0; earlier < z && same < 0; ++earlier)
      if (std::equal(begin, end, layerBegin(earlier))) same = earlier;
    if (same >= 0) {
      out += "layer " + std::to_string(z) + " as " + std::to_string(same) + "\n";
    } else if (std::all_of(begin, end, [&](std::uint8_t v) { return v == *begin; })) {
      out += "layer " + std::to_string(z) + " fill " + std::to_string(*begin) + "\n";
    } else {
      out += "layer " + std::to_string(z) + "\n";
      // Level::At counts columns and rows from 1.
      for (int r = 1; r <= FieldRows; ++r) {
        for (int c = 1; c <= FieldColumns; ++c) {
          const auto v = level.At(c, r, z);
          AppendUtf8(out, v == EmptyCell ? Empty : mark[v]);
        }
        out += "\n";
      }
    }
  }
  return out;
}
