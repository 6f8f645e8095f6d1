// What the page's script (page_library.js) offers the backend. Only the
// browser backend includes this.
#pragma once

#include <cstdint>

// The events the page hands over, each two bytes: a kind and a byte.
namespace PageEvent {
inline constexpr std::uint8_t Byte = 1;        // a byte for the game's key buffer
inline constexpr std::uint8_t KeyDown = 2;     // a key went down (its bytes follow); 1: a repeat
inline constexpr std::uint8_t Pause = 3;       // the Pause key
inline constexpr std::uint8_t FocusLost = 4;   // the page lost the focus or was hidden
inline constexpr std::uint8_t FocusBack = 5;
inline constexpr std::uint8_t PrintScreen = 6;  // the key or the page's button
}  // namespace PageEvent

extern "C" {
// Rows of palette indexes to the canvas: rows[y] != 0 for each row to draw,
// colours as 256 x RGB bytes.
void kiemura_present(const std::uint8_t* pixels, const std::uint8_t* colours, const std::uint8_t* rows);
// The pause box over the picture (show) or the picture without it.
void kiemura_overlay(const std::uint32_t* argb, int width, int height, int show);
// Copies the waiting events into the buffer; their count in bytes.
int kiemura_take_events(std::uint8_t* into, int capacity);
// Sleeps until the time runs out (negative: no end) or an event comes.
void kiemura_wait(double milliseconds);
// Offers bytes to the player as a file to download.
void kiemura_download(const char* name, const std::uint8_t* bytes, int size, const char* type);
// A net game's news for the player (the input delay, a stall's seat, a drop).
void kiemura_net_news(const char* line);
// What a net game's session says of itself, for the page's title.
void kiemura_net_title(const char* line);
// Something came for the game outside its events (a net game's message):
// its wait ends soon after.
void kiemura_wake();
// A watched replay's speed, as a power of two, for the page to show.
void kiemura_replay_speed(int shift);
}

extern "C" {
// The run has ended: the page offers to start again (watched: a replay's
// watching ended, and the game starts again by itself).
void kiemura_ended(int watched);
}
