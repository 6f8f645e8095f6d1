#include "playfield/intro.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <string>
#include <string_view>

#include "platform/machine/cp437.h"
#include "platform/machine/graphics.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/timer.h"

namespace {

// ---- The model: the frame and the name, in model units (y downwards). ----

constexpr int MaxPoints = 100;
constexpr int MaxEdges = 100;
constexpr int GridUnit = 25;  // letter strokes end on this grid
constexpr int LetterGap = 50;
constexpr int FrameWidth = 700, FrameHeight = 325;
constexpr int RowCentre = 350;

// A letter stroke in grid steps, inside a box 2 steps wide and 4 high.
struct Stroke {
  int x1, y1, x2, y2;
};

constexpr std::array<Stroke, 3> LetterK{{{0, 0, 0, 4}, {2, 0, 0, 2}, {0, 2, 2, 4}}};
constexpr std::array<Stroke, 1> LetterI{{{0, 0, 0, 4}}};
constexpr std::array<Stroke, 4> LetterE{{{0, 0, 0, 4}, {0, 0, 2, 0}, {0, 2, 2, 2}, {0, 4, 2, 4}}};
constexpr std::array<Stroke, 4> LetterM{{{0, 4, 0, 0}, {0, 0, 1, 2}, {1, 2, 2, 0}, {2, 0, 2, 4}}};
constexpr std::array<Stroke, 3> LetterU{{{0, 0, 0, 4}, {0, 4, 2, 4}, {2, 4, 2, 0}}};
constexpr std::array<Stroke, 5> LetterR{{{0, 4, 0, 0}, {0, 0, 2, 0}, {2, 0, 2, 2}, {2, 2, 0, 2}, {0, 2, 2, 4}}};
constexpr std::array<Stroke, 5> LetterA{{{0, 4, 0, 1}, {0, 1, 1, 0}, {1, 0, 2, 1}, {2, 1, 2, 4}, {0, 2, 2, 2}}};
constexpr std::array<Stroke, 2> LetterL{{{0, 0, 0, 4}, {0, 4, 2, 4}}};
constexpr std::array<Stroke, 4> LetterP{{{0, 4, 0, 0}, {0, 0, 2, 0}, {2, 0, 2, 2}, {2, 2, 0, 2}}};

constexpr std::span<const Stroke> StrokesOf(char letter) {
  switch (letter) {
    case 'K': return LetterK;
    case 'I': return LetterI;
    case 'E': return LetterE;
    case 'M': return LetterM;
    case 'U': return LetterU;
    case 'R': return LetterR;
    case 'A': return LetterA;
    case 'L': return LetterL;
    case 'P': return LetterP;
    default: return {};
  }
}

// Model units; a letter drawn as one vertical stroke has no width.
constexpr int LetterWidth(char letter) {
  int steps = 0;
  for (const auto& s : StrokesOf(letter)) steps = std::max({steps, s.x1, s.x2});
  return steps * GridUnit;
}

constexpr int RowWidth(std::string_view row) {
  int width = LetterGap * (static_cast<int>(row.size()) - 1);
  for (const char c : row) width += LetterWidth(c);
  return width;
}

struct NameRow {
  std::string_view letters;
  int top;
};
constexpr std::array<NameRow, 2> NameRows{{{"KIEMURA", 50}, {"KILPA", 175}}};

struct ModelPoint {
  double x = 0, y = 0;
};
struct ModelEdge {
  int from = 0, to = 0;  // point indexes
};

struct Model {
  std::array<ModelPoint, MaxPoints> points{};
  std::array<ModelEdge, MaxEdges> edges{};
  int pointCount = 0;
  int edgeCount = 0;

  // Letters share the points where their strokes meet.
  constexpr int Point(int x, int y) {
    for (int i = 0; i < pointCount; ++i)
      if (points[static_cast<std::size_t>(i)].x == x && points[static_cast<std::size_t>(i)].y == y) return i;
    points[static_cast<std::size_t>(pointCount)] = {static_cast<double>(x), static_cast<double>(y)};
    return pointCount++;
  }
  constexpr void Edge(int x1, int y1, int x2, int y2) {
    const int from = Point(x1, y1);
    const int to = Point(x2, y2);
    edges[static_cast<std::size_t>(edgeCount++)] = {from, to};
  }
};

constexpr Model BuildModel() {
  Model m;
  m.Edge(0, 0, FrameWidth, 0);
  m.Edge(FrameWidth, 0, FrameWidth, FrameHeight);
  m.Edge(FrameWidth, FrameHeight, 0, FrameHeight);
  m.Edge(0, FrameHeight, 0, 0);
  for (const auto& row : NameRows) {
    int left = RowCentre - RowWidth(row.letters) / 2;
    for (const char c : row.letters) {
      for (const auto& s : StrokesOf(c))
        m.Edge(left + s.x1 * GridUnit, row.top + s.y1 * GridUnit, left + s.x2 * GridUnit, row.top + s.y2 * GridUnit);
      left += LetterWidth(c) + LetterGap;
    }
  }
  // The middle of the frame becomes the centre of the rotation.
  for (int i = 0; i < m.pointCount; ++i) {
    m.points[static_cast<std::size_t>(i)].x -= 350;
    m.points[static_cast<std::size_t>(i)].y -= 163;
  }
  return m;
}

constexpr Model Logo = BuildModel();
static_assert(RowWidth(NameRows[0].letters) % (2 * GridUnit) == 0 && RowWidth(NameRows[1].letters) % (2 * GridUnit) == 0,
              "each row must be centred on the letter grid");

// ---- Drawing. ----

// Whole degrees 0..544: the largest angle drawn is 540.
constexpr int TableSize = 545;
struct Tables {
  std::array<double, TableSize> sine{}, cosine{};
};

Tables BuildTables() {
  Tables t;
  for (int k = 0; k < TableSize; ++k) {
    const double radians = k * std::numbers::pi / 180.0;
    t.sine[static_cast<std::size_t>(k)] = std::sin(radians);
    t.cosine[static_cast<std::size_t>(k)] = std::cos(radians);
  }
  return t;
}

struct ScreenPoint {
  int x = 0, y = 0;
};

// The plane of the logo sits at depth 50; the picture is scaled by 1 / Divisor
// about the screen centre, without perspective.
ScreenPoint Project(const ModelPoint& p, const IntroMotion& m, const Tables& t) {
  const auto S = [&](int k) { return t.sine[static_cast<std::size_t>(k)]; };
  const auto C = [&](int k) { return t.cosine[static_cast<std::size_t>(k)]; };
  const double u = p.x * C(m.Turn) + p.y * S(m.Turn);
  const double v = p.y * C(m.Turn) - p.x * S(m.Turn);
  const double w = 50 * C(m.Tip) - v * S(m.Tip);
  const double v2 = v * C(m.Tip) + 50 * S(m.Tip);
  const double u2 = u * C(m.Swing) - w * S(m.Swing);
  return {400 + static_cast<int>(std::trunc(u2 / m.Divisor)), 300 + static_cast<int>(std::trunc(v2 / m.Divisor))};
}

struct ScreenLine {
  ScreenPoint from, to;
};

}  // namespace

void IntroMotion::Advance() {
  if (Divisor <= 0.21 || Tumbling)
    Tumbling = true;
  else
    Divisor -= 0.3;
  if (Tumbling && Divisor < 1) Divisor += 0.005;
  if (Tumbling) {
    Turn += 3;
    Tip += 3;
    Swing += 3;
  }
}

void PlayIntro() {
  const Tables tables = BuildTables();
  const std::string credit = Cp437("Kiemurakilpa - matopeli 1-3 pelaajalle yhdellä näppäimistöllä");
  std::array<ScreenLine, MaxEdges> drawn{};
  bool anyDrawn = false;
  std::array<ScreenPoint, MaxPoints> projected{};
  IntroMotion motion;

  for (;;) {
    for (int i = 0; i < Logo.pointCount; ++i)
      projected[static_cast<std::size_t>(i)] = Project(Logo.points[static_cast<std::size_t>(i)], motion, tables);
    // Each edge is erased where it was and drawn where it is now, one after
    // the other; the screen is never cleared.
    for (int e = 0; e < Logo.edgeCount; ++e) {
      auto& line = drawn[static_cast<std::size_t>(e)];
      if (anyDrawn) {
        SetColor(0);
        Line(line.from.x, line.from.y, line.to.x, line.to.y);
      }
      const auto& edge = Logo.edges[static_cast<std::size_t>(e)];
      line = {projected[static_cast<std::size_t>(edge.from)], projected[static_cast<std::size_t>(edge.to)]};
      SetColor(15);
      Line(line.from.x, line.from.y, line.to.x, line.to.y);
    }
    anyDrawn = true;
    // Written on every frame, over any line that crossed it.
    SetColor(12);
    OutTextXY(20, 580, credit);
    Delay(IntroFrameMilliseconds);

    motion.Advance();
    if (motion.Finished() || KeyPressed()) break;
  }

  // Keys that cut the intro short go no further; those pressed while the last
  // picture is held reach the main menu.
  while (KeyPressed()) ReadKey();
  Delay(IntroHoldMilliseconds);
}
