// Build step: turns the two fonts the game draws with into compiled-in tables.
//
//   kiemura_fontgen <console font .psf.gz> <Hershey .jhf> <output .cpp>
//
// The 8 x 8 bitmap glyphs come from a PSF console font with a Unicode table:
// each code page 437 byte is mapped to its Unicode character and that
// character's glyph is looked up. The stroked glyphs come from a Hershey font
// in JHF form holding ASCII 32..126 in order; the Finnish letters and the
// cursor block are built here from those strokes.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine/cp437_table.h"

namespace {

[[noreturn]] void Fail(const std::string& why) { throw std::runtime_error(why); }

// ---------------------------------------------------------------- bitmap font

std::vector<unsigned char> ReadGzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) Fail("cannot open " + path);
  std::vector<unsigned char> data;
  std::array<unsigned char, 4096> chunk{};
  for (;;) {
    const int n = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()));
    if (n < 0) {
      gzclose(file);
      Fail("cannot decompress " + path);
    }
    if (n == 0) break;
    data.insert(data.end(), chunk.begin(), chunk.begin() + n);
  }
  gzclose(file);
  return data;
}

using Bitmap = std::array<std::uint8_t, 8>;

// Our own glyphs for the few code page 437 characters the console font lacks.
std::optional<Bitmap> OwnBitmap(char32_t c) {
  switch (c) {
    case U'►': return Bitmap{0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00};
    case U'◄': return Bitmap{0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00};
    case U'₧': return Bitmap{0xC0, 0xA0, 0xC4, 0x8F, 0x84, 0x85, 0x82, 0x00};
    case U'⌐': return Bitmap{0x00, 0x00, 0x00, 0xFC, 0xC0, 0xC0, 0x00, 0x00};
    case U'∞': return Bitmap{0x00, 0x00, 0x6C, 0x92, 0x92, 0x6C, 0x00, 0x00};
    case U'∩': return Bitmap{0x00, 0x38, 0x6C, 0xC6, 0xC6, 0xC6, 0xC6, 0x00};
    case U'≡': return Bitmap{0x00, 0xFE, 0x00, 0xFE, 0x00, 0xFE, 0x00, 0x00};
    default: return std::nullopt;
  }
}

// A version 1 PSF font: 4-byte header, the glyphs, then for each glyph its
// Unicode characters as 16-bit values ended by 0xFFFF (0xFFFE starts sequences
// of combining characters, which we skip).
std::array<Bitmap, 256> BitmapGlyphs(const std::vector<unsigned char>& psf, const std::string& path) {
  if (psf.size() < 4 || psf[0] != 0x36 || psf[1] != 0x04) Fail(path + " is not a version 1 PSF font");
  const int mode = psf[2];
  const std::size_t height = psf[3];
  if (height != 8) Fail(path + " has glyphs " + std::to_string(height) + " rows high, not 8");
  if ((mode & 0x02) == 0) Fail(path + " has no Unicode table");
  const std::size_t glyphCount = (mode & 0x01) ? 512 : 256;
  std::size_t pos = 4 + glyphCount * height;
  if (psf.size() < pos) Fail(path + " is cut short");

  std::map<char32_t, std::size_t> glyphOf;
  for (std::size_t glyph = 0; glyph < glyphCount; ++glyph) {
    bool inSequence = false;
    for (;;) {
      if (pos + 2 > psf.size()) Fail(path + ": the Unicode table is cut short");
      const char32_t value = psf[pos] | (psf[pos + 1] << 8);
      pos += 2;
      if (value == 0xFFFF) break;
      if (value == 0xFFFE) inSequence = true;
      if (!inSequence) glyphOf.emplace(value, glyph);  // the first glyph of a character wins
    }
  }

  std::array<Bitmap, 256> out{};
  std::string missing;
  for (std::size_t byte = 1; byte < 256; ++byte) {
    const auto found = glyphOf.find(Cp437Unicode[byte]);
    if (found == glyphOf.end()) {
      if (const auto own = OwnBitmap(Cp437Unicode[byte])) {
        out[byte] = *own;
        continue;
      }
      char hex[8];
      std::snprintf(hex, sizeof hex, " %02zX", byte);
      missing += hex;
      continue;
    }
    const auto* rows = psf.data() + 4 + found->second * height;
    std::copy(rows, rows + 8, out[byte].begin());
  }
  if (!missing.empty()) Fail(path + " has no glyph for the code page 437 bytes" + missing);
  return out;  // byte 0 stays blank
}

// --------------------------------------------------------------- stroked font

// Points in half units of the Hershey grid, so that the added marks can sit
// between its whole-unit points.
struct Point {
  int x = 0, y = 0;
  bool penUp = false;
};
struct Glyph {
  int left = 0, right = 0;
  std::vector<Point> points;
  bool solid = false;
};

// JHF: a glyph is a number (5 columns), the vertex count (3 columns) and that
// many pairs of characters, each an offset from 'R'; the first pair is the
// left and right bound, " R" lifts the pen. A glyph may run over several lines.
std::vector<Glyph> ReadJhf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot open " + path);
  std::vector<Glyph> glyphs;
  std::string line, record;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (record.empty() && line.empty()) continue;
    record += line;
    if (record.size() < 8) Fail(path + ":" + std::to_string(lineNumber) + ": glyph header cut short");
    int count = 0;
    try {
      count = std::stoi(record.substr(5, 3));
    } catch (const std::exception&) {
      Fail(path + ":" + std::to_string(lineNumber) + ": no vertex count");
    }
    if (count < 1) Fail(path + ":" + std::to_string(lineNumber) + ": no bounds");
    const std::size_t needed = 8 + 2 * static_cast<std::size_t>(count);
    if (record.size() < needed) continue;  // the glyph goes on in the next line
    Glyph glyph;
    glyph.left = 2 * (record[8] - 'R');
    glyph.right = 2 * (record[9] - 'R');
    bool penUp = true;
    for (std::size_t i = 10; i < needed; i += 2) {
      if (record[i] == ' ' && record[i + 1] == 'R') {
        penUp = true;
        continue;
      }
      glyph.points.push_back({2 * (record[i] - 'R'), 2 * (record[i + 1] - 'R'), penUp});
      penUp = false;
    }
    // A glyph whose bounds leave it no advance (the data's J) would overprint
    // the next letter: it takes its ink's extent and the usual two units aside.
    if (glyph.right <= glyph.left && !glyph.points.empty()) {
      const auto [low, high] = std::minmax_element(glyph.points.begin(), glyph.points.end(),
                                                   [](const Point& a, const Point& b) { return a.x < b.x; });
      glyph.left = low->x - 4;
      glyph.right = high->x + 4;
    }
    glyphs.push_back(std::move(glyph));
    record.clear();
  }
  if (!record.empty()) Fail(path + ": the last glyph is cut short");
  if (glyphs.size() < 95) Fail(path + " holds " + std::to_string(glyphs.size()) + " glyphs, not the 95 of ASCII 32..126");
  glyphs.resize(95);
  return glyphs;
}

// Half-unit heights of the Hershey roman grid.
constexpr int CapLine = -24;
constexpr int XHeight = -10;

struct Ink {
  int left, right, top;
};
Ink InkOf(const Glyph& g) {
  Ink ink{127, -127, 127};
  for (const Point& p : g.points) {
    ink.left = std::min(ink.left, p.x);
    ink.right = std::max(ink.right, p.x);
    ink.top = std::min(ink.top, p.y);
  }
  return ink;
}

// A dot two units square, drawn like the dot of the font's own i.
void AddDot(Glyph& g, int cx, int cy) {
  const int l = cx - 2, r = cx + 2, t = cy - 2, b = cy + 2;
  const std::array<Point, 9> dot{{{l, t, true}, {l, b}, {r, b}, {r, t}, {l, t}, {cx, t, true}, {cx, b}, {l, cy, true}, {r, cy}}};
  g.points.insert(g.points.end(), dot.begin(), dot.end());
}

void AddDiaeresis(Glyph& g, int cy) {
  const Ink ink = InkOf(g);
  const int cx = (ink.left + ink.right) / 2;
  AddDot(g, cx - 6, cy);
  AddDot(g, cx + 6, cy);
}

// A ring of two concentric circles, heavy like the font's strokes.
void AddRing(Glyph& g, int cy) {
  const Ink ink = InkOf(g);
  const int cx = (ink.left + ink.right) / 2;
  for (const double radius : {5.0, 3.0}) {
    for (int step = 0; step <= 12; ++step) {
      const double angle = step * std::acos(-1.0) / 6.0;
      g.points.push_back({cx + static_cast<int>(std::lround(radius * std::cos(angle))),
                          cy + static_cast<int>(std::lround(radius * std::sin(angle))), step == 0});
    }
  }
}

std::array<Glyph, 256> StrokedGlyphs(const std::vector<Glyph>& ascii) {
  std::array<Glyph, 256> out{};
  for (std::size_t i = 0; i < ascii.size(); ++i) out[32 + i] = ascii[i];
  const auto accented = [&](unsigned char byte, char base, auto mark) {
    out[byte] = out[static_cast<unsigned char>(base)];
    mark(out[byte], base >= 'a' ? XHeight : CapLine);
  };
  // Diaeresis dots stand three units over the letter, the ring two and a half.
  const auto dots = [](Glyph& g, int top) { AddDiaeresis(g, top - 8); };
  const auto ring = [](Glyph& g, int top) { AddRing(g, top - 10); };
  accented(0x84, 'a', dots);  // ä
  accented(0x94, 'o', dots);  // ö
  accented(0x81, 'u', dots);  // ü
  accented(0x8E, 'A', dots);  // Ä
  accented(0x99, 'O', dots);  // Ö
  accented(0x9A, 'U', dots);  // Ü
  accented(0x86, 'a', ring);  // å
  accented(0x8F, 'A', ring);  // Å
  // The block 0xFE, which the name entry uses as its cursor: a filled square
  // between the base line and the x height.
  Glyph block;
  block.left = -16;
  block.right = 16;
  block.solid = true;
  block.points = {{-10, -6, true}, {10, -6}, {10, 14}, {-10, 14}, {-10, -6}};
  out[0xFE] = block;
  return out;
}

// ------------------------------------------------------------------- output

std::string Hex(unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", value);
  return buf;
}

std::string Source(const std::array<Bitmap, 256>& bitmaps, const std::array<Glyph, 256>& stroked) {
  std::ostringstream out;
  out << "// Generated by tools/fontgen from Debian's console font and Hershey font data.\n"
         "// Do not edit: the build writes it anew.\n"
         "#include \"platform/machine/font_tables.h\"\n\n"
         "const std::array<std::array<std::uint8_t, 8>, 256> DefaultFontGlyphs{{\n";
  for (std::size_t byte = 0; byte < 256; ++byte) {
    out << "    {{";
    for (std::size_t row = 0; row < 8; ++row) out << (row ? ", " : "") << Hex(bitmaps[byte][row]);
    out << "}},  // " << Hex(static_cast<unsigned>(byte)) << "\n";
  }
  out << "}};\n\n";

  std::vector<Point> points;
  std::ostringstream glyphs;
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const Glyph& g = stroked[byte];
    for (const Point& p : g.points) {
      if (p.x < -127 || p.x > 127 || p.y < -127 || p.y > 127) Fail("a stroked glyph point is out of range");
    }
    glyphs << "    {" << g.left << ", " << g.right << ", " << points.size() << ", " << g.points.size() << ", "
           << (g.solid ? "true" : "false") << "},  // " << Hex(static_cast<unsigned>(byte)) << "\n";
    points.insert(points.end(), g.points.begin(), g.points.end());
  }
  if (points.size() > 65535) Fail("too many stroked glyph points");

  out << "namespace {\nconstexpr std::array<StrokePoint, " << points.size() << "> Points{{\n";
  for (std::size_t i = 0; i < points.size(); ++i) {
    out << (i % 8 == 0 ? "    " : " ") << "{" << points[i].x << ", " << points[i].y << ", "
        << (points[i].penUp ? "true" : "false") << "},";
    if (i % 8 == 7 || i + 1 == points.size()) out << "\n";
  }
  out << "}};\n}  // namespace\n\n"
         "const std::span<const StrokePoint> TriplexPoints{Points};\n\n"
         "const std::array<StrokeGlyph, 256> TriplexGlyphs{{\n"
      << glyphs.str() << "}};\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: " << argv[0] << " <console font .psf.gz> <Hershey .jhf> <output .cpp>\n";
    return 2;
  }
  try {
    const auto bitmaps = BitmapGlyphs(ReadGzip(argv[1]), argv[1]);
    const auto stroked = StrokedGlyphs(ReadJhf(argv[2]));
    const std::string text = Source(bitmaps, stroked);
    // Written to a side file and renamed, so a failed run leaves no half table.
    const std::string temp = std::string(argv[3]) + ".tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << text;
      if (!out.flush()) Fail("cannot write " + temp);
    }
    if (std::rename(temp.c_str(), argv[3]) != 0) Fail(std::string("cannot write ") + argv[3]);
  } catch (const std::exception& e) {
    std::cerr << "fontgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
