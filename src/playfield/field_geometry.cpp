#include "playfield/field_geometry.h"

void FillCell(int, int, int) {}
void DrawCellMark(std::int16_t, std::int16_t, std::int16_t, std::int16_t) {}
