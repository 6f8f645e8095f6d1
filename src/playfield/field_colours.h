// The palette entries the field is drawn in, shared by the whole field screen
// and the painting during play.
#pragma once

#include "playfield/bevel_box.h"

inline constexpr int FieldBaseColour = 255;  // every empty cell
// The layers' frames are shaded in these; the guide grid is light grey.
inline constexpr int White = 15, LightGrey = 7, DarkGrey = 8;
// The status bar: its face is the fill inside its bevelled frame.
inline constexpr int StatusBarFace = BevelFillColour, StatusBarText = 0;
