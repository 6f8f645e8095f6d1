// The one game state of the whole program: every setting, the values of the
// running game and attempt, the three worms and the level grid. Fixed arrays
// only; players, cheat codes, columns and rows are counted from 1.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

// An array indexed 1..N.
template <typename T, int N>
class OneBased {
 public:
  static constexpr int Size = N;

  constexpr T& operator[](int i) {
    assert(i >= 1 && i <= N);
    return items_[static_cast<std::size_t>(i - 1)];
  }
  constexpr const T& operator[](int i) const {
    assert(i >= 1 && i <= N);
    return items_[static_cast<std::size_t>(i - 1)];
  }
  constexpr void Fill(const T& value) { items_.fill(value); }
  constexpr auto begin() { return items_.begin(); }
  constexpr auto end() { return items_.end(); }
  constexpr auto begin() const { return items_.begin(); }
  constexpr auto end() const { return items_.end(); }
  friend constexpr bool operator==(const OneBased&, const OneBased&) = default;

 private:
  std::array<T, N> items_{};
};

// A text of at most N bytes, kept in place.
template <std::size_t N>
class ShortText {
 public:
  constexpr ShortText() = default;
  constexpr ShortText(std::string_view text) { *this = text; }
  constexpr ShortText& operator=(std::string_view text) {
    length_ = std::min(text.size(), N);
    std::copy_n(text.begin(), length_, chars_.begin());
    return *this;
  }
  constexpr std::string_view View() const { return {chars_.data(), length_}; }
  constexpr operator std::string_view() const { return View(); }
  constexpr std::size_t Length() const { return length_; }
  friend constexpr bool operator==(const ShortText& a, std::string_view b) { return a.View() == b; }

 private:
  std::array<char, N> chars_{};
  std::size_t length_ = 0;
};

inline constexpr int PlayerSlots = 3;
inline constexpr int FieldColumns = 69;
inline constexpr int FieldRows = 16;
inline constexpr int FieldLayers = 5;
inline constexpr int FieldCells = FieldColumns * FieldRows * FieldLayers;  // 5520
inline constexpr int RingLength = 701;       // ring entries in use, 0..700
inline constexpr int RingEntries = 801;      // entries kept, 0..800
inline constexpr int KeyQueueSlots = 501;    // slots 0..500
inline constexpr int CheatCodeCount = 5;
inline constexpr int CheatCodeLetters = 5;

inline constexpr std::uint8_t EmptyCell = 0;
inline constexpr std::uint8_t FoodCell = 255;
inline constexpr std::uint8_t QueueEnd = 32;  // a blank ends a key queue
inline constexpr std::int16_t EndlessGrowthSetting = 50;  // the highest Growth: the worms grow without end

template <typename T>
using PerPlayer = OneBased<T, PlayerSlots>;

// Field[column 1..69][row 1..16][layer 0..4]
using FieldGrid = OneBased<OneBased<std::array<std::uint8_t, FieldLayers>, FieldRows>, FieldColumns>;
using RingArray = std::array<std::uint8_t, RingEntries>;
using KeyQueueArray = std::array<std::uint8_t, KeyQueueSlots>;

// Steering key slots of KeyBindings.
inline constexpr int KeyLeft = 0, KeyRight = 1, KeyUp = 2, KeyDown = 3, KeyLayerUp = 4, KeyLayerDown = 5;
// The slots in the key editor's column order, the order every list of a
// player's keys shows them in: up, down, left, right, layer up, layer down.
inline constexpr std::array<int, 6> KeyColumnSlots{KeyUp, KeyDown, KeyLeft, KeyRight, KeyLayerUp, KeyLayerDown};

struct GameState {
  // Settings stored in setup.cfg.
  std::int16_t GameMode = 0;  // 1..3 normal game with 1..3 players, 4..6 siege
  std::int16_t Growth = 0;    // 1..EndlessGrowthSetting
  std::int16_t Speed = 0;     // 0..100, a step waits Speed x 15 ms
  OneBased<std::array<std::int16_t, 3>, 5> ColourSettings{};  // [colour 1..5][red, green, blue]
  std::array<PerPlayer<std::uint8_t>, 6> KeyBindings{};       // [key slot 0..5][player]
  std::int16_t LevelSet = 0;  // 1..5 sets a..e, 6 own levels

  // Settings for this run only.
  bool WrapAtEdges = false;
  bool LayerJump = false;
  bool TopView = false;
  bool GridVisible = false;
  std::int16_t LayerCount = 0;            // 1..5 layers in play
  std::int16_t ScoreRefreshInterval = 0;  // 1..5000
  std::uint16_t TickDelay = 0;            // ms, Speed x 15

  // Game values.
  std::int16_t PlayerCount = 0;
  bool SiegeMode = false;
  bool EndlessGrowth = false;
  std::int16_t LevelNumber = 0;
  ShortText<255> LevelText;
  ShortText<255> LevelSetLetter;
  PerPlayer<std::int16_t> Lives{};
  PerPlayer<std::int32_t> Score{};
  // Survival steps of a siege game. 32 bits, where the other counters have 16,
  // so a long siege neither wraps the counter nor spoils the result.
  PerPlayer<std::int32_t> SurvivalTicks{};
  PerPlayer<std::int16_t> PlayerOut{};
  bool GameOver = false;
  std::int16_t SavesLeft = 0;
  bool GameLoaded = false;
  bool CheatUsed = false;
  bool NoLifeLoss = false;
  bool DeathsCancelled = false;
  bool NoGrowth = false;
  PerPlayer<ShortText<50>> CounterText{};

  // Attempt values.
  FieldGrid Field{};
  PerPlayer<RingArray> Column{};  // the worm ring: cell of every entry
  PerPlayer<RingArray> Row{};
  PerPlayer<RingArray> Layer{};
  std::int16_t HeadIndex = 0;  // 0..700, shared by all worms
  PerPlayer<std::int16_t> WormLength{};
  PerPlayer<std::int16_t> PendingGrowth{};
  PerPlayer<std::int16_t> TailIndex{};
  PerPlayer<std::int16_t> DirX{};
  PerPlayer<std::int16_t> DirY{};
  PerPlayer<std::int16_t> CurrentLayer{};
  std::int16_t FoodNumber = 0;  // 1..10
  PerPlayer<std::int16_t> PlayerDied{};
  bool SomeoneDied = false;
  bool LevelCleared = false;
  bool LevelsMissing = false;
  bool QuitRequested = false;
  std::int16_t ScoreRefreshCounter = 0;
  PerPlayer<KeyQueueArray> KeyQueue{};
  OneBased<std::int16_t, CheatCodeCount> CheatProgress{};
  OneBased<bool, CheatCodeCount> CheatStarted{};

  // Fixed table, filled at start-up.
  OneBased<OneBased<std::uint8_t, CheatCodeLetters>, CheatCodeCount> CheatCodes{};
};

// The one instance.
extern GameState Game;
