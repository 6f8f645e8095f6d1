// What every harness shares: a scratch game directory for the process, a
// fresh game on a fresh headless screen, the invariant check and the steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The game directory of this process, removed when it ends. No bundled
// levels unless UseBundledLevels() is called.
const std::filesystem::path& ScratchDir();
void UseBundledLevels(bool on);
void WriteScratchFile(std::string_view name, std::string_view bytes);
std::string ReadScratchFile(std::string_view name);

// A zeroed game state on a fresh headless screen running the given script,
// which must be taken.
void StartFresh(std::string_view script = "");

// Ends the run with a report when an invariant does not hold.
void Require(bool holds, std::string_view what, const char* file = __builtin_FILE(), int line = __builtin_LINE());

// FNV-1a of the input, for choices that stay the same for the same input.
std::uint32_t InputHash(const std::uint8_t* data, std::size_t size);

// A key script of `steps` steps of stepMs milliseconds, each with a key
// picked by a small generator from the seed: a steering key of any player
// (as KeyBindings holds them now), F1, F3, or none.
std::string SteeringScript(std::uint32_t seed, int steps, int stepMs = 1);

// Values that must hold whenever a step has run: heads on the field and in
// the layers in play, steps and layers in range, food number in range.
void CheckPlayState();
// Runs up to `steps` steps of an attempt, checking after each; stops at the
// attempt's end or the script's. Then the end-of-attempt box, when one is due.
void PlaySteps(int steps);
