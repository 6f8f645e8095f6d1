// The settings and setup.cfg.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/game_state.h"

inline constexpr std::string_view SettingsFile = "setup.cfg";

// The range of a stored setting, and the value a file that gives none in it
// takes instead: setup.cfg and the saves are read against these.
struct SettingRange {
  int first, last;
  std::int16_t fallback;
  std::int16_t Checked(std::optional<std::int32_t> value) const {
    return value && *value >= first && *value <= last ? static_cast<std::int16_t>(*value) : fallback;
  }
};
inline constexpr SettingRange GameModeSetting{1, 6, 1};
inline constexpr SettingRange GrowthSetting{1, EndlessGrowthSetting, 20};
inline constexpr SettingRange SpeedSetting{0, 100, 50};
inline constexpr SettingRange LevelSetSetting{1, 6, 1};

void InitSettings();
void SaveSettings();
void DefaultKeyBindings();
void DefaultColours();
// The step's wait from the speed: TickDelay = Speed x 15 ms, an unsigned
// 16-bit product. At start-up, and when a game starts or is loaded.
void UpdateTickDelay();

// The settings a finished normal game needs to enter the top ten, each on its
// own for the settings menus, which mark a value that fails its check.
bool SpeedQualifiesForTopTen();   // Speed at most 50
bool GrowthQualifiesForTopTen();  // Growth at least 20; endless growth counts
bool LayersQualifyForTopTen();    // every layer in play
bool SettingsQualifyForTopTen();  // all three
