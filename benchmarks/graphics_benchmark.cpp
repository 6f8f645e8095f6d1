// The drawing cost of a whole field screen: every cell of five layers drawn
// with six lines, as the slanted view does, then the status bar's texts and a
// stroked title.
#include <benchmark/benchmark.h>

#include "platform/machine/graphics.h"

namespace {

constexpr int Columns = 69, Rows = 16, Layers = 5;

// One cell of the slanted view: a parallelogram, its two long sides drawn
// twice to give it weight.
void DrawCell(int column, int row, int layer) {
  const int x = 20 + column * 11 + row * 2;
  const int y = 10 + layer * 110 + row * 6;
  Line(x, y, x + 10, y);
  Line(x + 10, y, x + 12, y + 5);
  Line(x + 12, y + 5, x + 2, y + 5);
  Line(x + 2, y + 5, x, y);
  Line(x, y + 1, x + 10, y + 1);
  Line(x + 2, y + 4, x + 12, y + 4);
}

void FieldScreen(benchmark::State& state) {
  ResetGraphics();
  for (auto _ : state) {
    ClearDevice();
    for (int layer = 0; layer < Layers; ++layer)
      for (int row = 0; row < Rows; ++row)
        for (int column = 0; column < Columns; ++column) {
          SetColor(16 + (column + row + layer) % 11);
          DrawCell(column, row, layer);
        }
    SetTextStyle(DefaultFont, HorizDir, 1);
    SetColor(15);
    for (int line = 0; line < 4; ++line) OutTextXY(8, 560 + 9 * line, "Pelaaja 1  Pisteet 000123  El\x84m\x84t 3  Taso 12");
    SetTextStyle(TriplexFont, HorizDir, 8);
    OutTextXY(153, 1, "Kiemurakilpa");
    benchmark::DoNotOptimize(ScreenPixels().data());
  }
  state.SetItemsProcessed(state.iterations() * Columns * Rows * Layers);
}
BENCHMARK(FieldScreen)->Unit(benchmark::kMillisecond);

void FarOffLine(benchmark::State& state) {
  ResetGraphics();
  for (auto _ : state) {
    Line(-5000, -5000, 5000, 5000);
    benchmark::DoNotOptimize(ScreenPixels().data());
  }
}
BENCHMARK(FarOffLine);

}  // namespace
