// The "TAUKO" box a backend draws over the game's picture while the game is
// paused: its own pixels, never the game's screen. It tells a player the
// keys: each playing player's six steering keys as they are bound now, and
// the keys of the window and of play; in a watched replay, the keys its
// watcher has instead.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/machine/graphics.h"
#include "platform/machine/pause_keys.h"

// The columns' words, over the keys: up, down, left, right, layer up, layer
// down (UTF-8; the box shows them in code page 437).
inline constexpr std::array<std::string_view, 6> SteeringWords{"YLÖS", "ALAS", "VAS", "OIK", "T.YLÖS", "T.ALAS"};

// The other keys the box lists, each with what it does (UTF-8).
struct KeyHelp {
  std::string_view key, action;
};
inline constexpr std::array<KeyHelp, 6> OtherKeys{{
    {"Pause", "TAUKO JA JATKO"},
    {"F3", "NÄKYMÄ YLHÄÄLTÄ TAI SIVULTA"},
    {"F11", "KOKO NÄYTTÖ"},
    {"PrintScreen", "KUVA RUUDUSTA (PNG)"},
    {"s", "TALLENNUS KIERROKSEN JÄLKEEN"},
    {"Esc", "PELI LOPPUU"},
}};
// The keys of a watched replay: the players' keys are the replay's own.
inline constexpr std::array<KeyHelp, 7> ReplayKeys{{
    {"Pause", "TAUKO JA JATKO"},
    {"Space", "TAUKO JA JATKO"},
    {"+", "NOPEUS KAKSINKERTAISEKSI"},
    {"-", "NOPEUS PUOLEEN"},
    {"F11", "KOKO NÄYTTÖ"},
    {"PrintScreen", "KUVA RUUDUSTA (PNG)"},
    {"Esc", "UUSINTA LOPPUU"},
}};

// Where the steering keys come from: the game sets a source on the running
// machine; without one the box shows player 1 with no keys.
void SetPauseKeysSource(PauseKeys (*source)());
PauseKeys CurrentPauseKeys();

struct PauseOverlay {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width x height palette indexes, rows from the top
  std::vector<std::uint32_t> argb;   // the same in the palette's colours
};

// The box in the game's look: a bevelled box of the palette's ramp 16 to 26,
// the word at three times the 8 x 8 font's size and the keys in it at its
// own size, in the given palette's colours.
PauseOverlay DrawPauseOverlay(const PauseKeys& keys, const Palette& palette);
// The same box for a watched replay: no steering keys, the replay's keys.
PauseOverlay DrawReplayPauseOverlay(const Palette& palette);
// The box for the running machine: its keys (a watched replay's, or the
// players') and its palette now.
PauseOverlay MakePauseOverlay();
